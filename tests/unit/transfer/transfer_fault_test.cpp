// Downloads and uploads whose system calls or connection fail part way,
// driven through the page's dispatch against a real server: the answer the
// page gets, what is left on disk, and the reason the log gives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/status.h"
#include "platform/syscalls.h"
#ifndef _WIN32
#include "platform/linux/http/curl_calls.h"
#include "platform/linux/modules.h"
#endif
#include "tests/unit/support/http_test_server.h"
#include "tests/unit/support/service_session.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;
namespace sys = platform::sys;
using platform::Operation;

// Failures are logged (TAVRINE_LOG=1, read once per process): set before
// the first test runs.
#ifdef _WIN32
const bool LOGGING = _putenv("TAVRINE_LOG=1") == 0;
#else
const bool LOGGING = setenv("TAVRINE_LOG", "1", 1) == 0;
#endif

// The transfers' bounds for one test (test builds read them at every
// transfer), back to the defaults after it.
struct ShortBounds {
  explicit ShortBounds(const char* bounds) { set(bounds); }
  ~ShortBounds() { set(""); }
  ShortBounds(const ShortBounds&) = delete;
  ShortBounds& operator=(const ShortBounds&) = delete;
  static void set(const char* bounds) {
#ifdef _WIN32
    _putenv_s("TAVRINE_TEST_HTTP_TIMEOUTS", bounds);
#else
    if (*bounds)
      setenv("TAVRINE_TEST_HTTP_TIMEOUTS", bounds, 1);
    else
      unsetenv("TAVRINE_TEST_HTTP_TIMEOUTS");
#endif
  }
};

// Larger than the 1 MiB transfer buffer, so bytes reach the disk before
// the failure, and not a multiple of it.
constexpr std::size_t BODY = 3 * 1048576 + 77;
const std::string OLD = "the file that was there before";

// The system's bytes-left counter for the writes of a failing disk.
std::size_t g_room = 0;

#ifdef _WIN32
BOOL WINAPI writeUntilFull(HANDLE h, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED ov) {
  if (g_room == 0) {
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, g_room));
  g_room -= piece;
  return sys::systemCalls().writeFile(h, bytes, piece, written, ov);
}
std::size_t g_readable = 0;
BOOL WINAPI readUntilBroken(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED ov) {
  if (g_readable == 0) {
    if (read) *read = 0;
    SetLastError(ERROR_CRC);
    return FALSE;
  }
  DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, g_readable));
  g_readable -= piece;
  return sys::systemCalls().readFile(h, buffer, piece, read, ov);
}
// A write that reports success without taking a byte.
BOOL WINAPI writeNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED) {
  if (written) *written = 0;
  return TRUE;
}
BOOL WINAPI moveOntoFullDisk(LPCWSTR, LPCWSTR, DWORD) {
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}
int g_reads = 0;
BOOL WINAPI readThenReset(HINTERNET h, LPVOID buffer, DWORD count, LPDWORD read) {
  if (++g_reads == 1) return sys::systemCalls().internetReadFile(h, buffer, count, read);
  SetLastError(ERROR_INTERNET_CONNECTION_RESET);
  return FALSE;
}
#else
ssize_t writeUntilFull(int fd, const void* bytes, size_t count) {
  if (g_room == 0) {
    errno = ENOSPC;
    return -1;
  }
  std::size_t piece = std::min(count, g_room);
  g_room -= piece;
  return sys::systemCalls().write(fd, bytes, piece);
}
std::size_t g_readable = 0;
ssize_t readUntilBroken(int fd, void* buffer, size_t count) {
  if (g_readable == 0) {
    errno = EIO;
    return -1;
  }
  std::size_t piece = std::min(count, g_readable);
  g_readable -= piece;
  return sys::systemCalls().read(fd, buffer, piece);
}
// A write that reports success without taking a byte.
ssize_t writeNothing(int, const void*, size_t) { return 0; }
int flushOntoFullDisk(int) {
  errno = ENOSPC;
  return -1;
}
int renameOntoFullDisk(const char*, const char*) {
  errno = ENOSPC;
  return -1;
}
// libcurl's calls are the HTTP module's, reached through its table.
const platform::modules::Http* httpModule() { return platform::modules::http(); }
// The whole transfer runs, then the library reports the connection lost.
CURLcode performThenLose(CURL* session) {
  httpModule()->curlSystemCalls().perform(session);
  return CURLE_RECV_ERROR;
}
#endif

// Whether the log has the download's line for the file `name` of the
// test's folder: "tavrine: FileTransfer download <path>: <reason>".
bool logged(const std::string& log, const std::string& name, const std::string& reason) {
  const std::string head = "tavrine: FileTransfer download ";
  const std::string tail = (fs::path::preferred_separator == '/' ? "/" : "\\") + name + ": " +
                           reason;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(log.data() + start, end - start);
    if (line.starts_with(head) && line.ends_with(tail)) return true;
  }
  return false;
}

class TransferFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.listening());
    ASSERT_FALSE(persistentRootUrl().empty());
    folderUrl_ = persistentRootUrl() + "/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::path(localPath(folderUrl_));
    ASSERT_FALSE(folder_.empty());
    std::error_code ec;
    fs::remove_all(folder_, ec);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    sys::calls() = sys::systemCalls();
#ifndef _WIN32
    if (const platform::modules::Http* http = httpModule())
      http->curlCalls() = http->curlSystemCalls();
#endif
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::string url(const std::string& name) const { return folderUrl_ + "/" + name; }
  // A file URL as the transfer errors give it back: the conversion to a
  // path has set its tenth character to ':' on Windows.
  static std::string reported(std::string fileUrl) {
#ifdef _WIN32
    if (fileUrl.size() > 9) fileUrl[9] = ':';
#endif
    return fileUrl;
  }
  void make(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the file holds exactly `bytes`; told by sizes, not contents,
  // which run to megabytes.
  ::testing::AssertionResult holds(const std::string& name, const std::string& bytes) {
    std::string content = read(name);
    if (content == bytes) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " holds " << content.size()
                                         << " other bytes than the " << bytes.size() << " expected";
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::u16string upload(const std::string& source, const std::string& server) {
    CallOutcome out = call(u"FileTransfer", u"upload",
                           "[\"" + source + "\",\"" + server + "\",null,null,null,null,null,null]");
    EXPECT_EQ(out.hr, HR_S_OK);
    EXPECT_EQ(out.statements.size(), 1u);
    std::u16string failure = errorMessage(out);
    return failure.empty() ? successMessage(out) : failure;
  }
  std::u16string download(const std::string& source, const std::string& target) {
    CallOutcome out = call(u"FileTransfer", u"download", "[\"" + source + "\",\"" + target + "\"]");
    EXPECT_EQ(out.hr, HR_S_OK);
    EXPECT_EQ(out.statements.size(), 1u);
    std::u16string failure = errorMessage(out);
    return failure.empty() ? successMessage(out) : failure;
  }
  static std::u16string transferError(int code, const std::string& source,
                                      const std::string& target, int status = 0) {
    return utf16("{code:" + std::to_string(code) + ",source:'" + source + "',target:'" + target +
                 "',http_status:" + std::to_string(status) + "}");
  }

  // A failing download onto an existing file and onto a new name: the
  // answer, the existing file unchanged, nothing under the new name, and
  // no piece of the answer beside them.
  void expectTargetsKept(const std::string& source, int code) {
    make("kept.bin", OLD);
    for (const char* name : {"kept.bin", "new.bin"})
      EXPECT_EQ(download(source, url(name)), transferError(code, source, reported(url(name))));
    EXPECT_TRUE(holds("kept.bin", OLD));
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bin"});
  }

  HttpTestServer server_;
  std::string folderUrl_;
  fs::path folder_;
};

TEST_F(TransferFaultTest, FullDiskDuringDownloadLeavesTheTargetAsItWas) {
  struct Fault {
    const char* what;
    void (*apply)();
    Operation operation;  // the call the log names, and its error
    int code;
  };
  const Fault faults[] = {
#ifdef _WIN32
      {"a write fails part way",
       [] {
         g_room = 1048576 + 4096 + 1;
         sys::calls().writeFile = writeUntilFull;
       },
       Operation::WRITE, ERROR_DISK_FULL},
      {"a write takes nothing", [] { sys::calls().writeFile = writeNothing; }, Operation::WRITE,
       ERROR_DISK_FULL},
      {"the move over the target fails", [] { sys::calls().moveFileExW = moveOntoFullDisk; },
       Operation::MOVE, ERROR_DISK_FULL},
#else
      {"a write fails part way",
       [] {
         g_room = 1048576 + 4096 + 1;
         sys::calls().write = writeUntilFull;
       },
       Operation::WRITE, ENOSPC},
      {"a write takes nothing", [] { sys::calls().write = writeNothing; }, Operation::WRITE,
       ENOSPC},
      {"the flush reports the disk full", [] { sys::calls().fsync = flushOntoFullDisk; },
       Operation::FLUSH, ENOSPC},
      {"the rename over the target fails", [] { sys::calls().rename = renameOntoFullDisk; },
       Operation::MOVE, ENOSPC},
#endif
  };
  const std::string source = server_.url("/bytes/" + std::to_string(BODY));
  ASSERT_TRUE(LOGGING);
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    fault.apply();
    testing::internal::CaptureStderr();
    expectTargetsKept(source, 1);
    std::string log = testing::internal::GetCapturedStderr();
    // Each failed download says which call failed on its file, and why.
    const platform::Status cause(fault.operation, fault.code);
    const std::string reason = std::string(platform::operationName(cause.operation())) +
                               " failed: " + cause.description();
    for (const char* name : {"kept.bin", "new.bin"}) EXPECT_TRUE(logged(log, name, reason)) << log;
    // With room again the same download replaces the file whole.
    sys::calls() = sys::systemCalls();
    testing::internal::CaptureStderr();
    EXPECT_NE(download(source, url("kept.bin")).find(u"isFile:true"), std::u16string::npos);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(holds("kept.bin", testBytes(BODY)));
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bin"});
  }
}

TEST_F(TransferFaultTest, ConnectionDroppedMidDownload) {
  // Half of the announced body arrives, more than one buffer of it.
  expectTargetsKept(server_.url("/cut/1572864"), 3);
}

TEST_F(TransferFaultTest, TransferFailureReportedByTheHttpLibrary) {
#ifdef _WIN32
  g_reads = 0;
  sys::calls().internetReadFile = readThenReset;
#else
  ASSERT_NE(httpModule(), nullptr);
  httpModule()->curlCalls().perform = performThenLose;
#endif
  expectTargetsKept(server_.url("/bytes/" + std::to_string(BODY)), 3);
}

TEST_F(TransferFaultTest, ConnectionDroppedMidUpload) {
  const std::string content = testBytes(BODY);
  make("up.bin", content);
  const std::string source = url("up.bin");
  // The server reads 64 KiB of the body and closes without an answer.
  // Wine tells that only once the send bound has run out.
  ShortBounds bounds("10000,2000,2000");
  const std::string cut = server_.url("/cut/65536");
  EXPECT_EQ(upload(source, cut), transferError(3, reported(source), cut));
  EXPECT_EQ(server_.bodyBytesRead(), 65536u);
  EXPECT_TRUE(holds("up.bin", content));
  // The same upload to a server that reads it all goes through.
  EXPECT_EQ(upload(source, server_.url("/ok")),
            utf16("{responseCode:200,response:'ok',bytesSent:" + std::to_string(BODY) + "}"));
  EXPECT_GT(server_.bodyBytesRead(), BODY);
}

TEST_F(TransferFaultTest, UploadWhoseFileCannotBeReadToTheEnd) {
  make("up.bin", testBytes(BODY));
  const std::string source = url("up.bin");
  const std::string server = server_.url("/ok");
  g_readable = 1048576 + 512;
#ifdef _WIN32
  sys::calls().readFile = readUntilBroken;
#else
  sys::calls().read = readUntilBroken;
#endif
  EXPECT_EQ(upload(source, server), transferError(3, reported(source), server));
  // The server never got a whole body to take for the file.
  EXPECT_LT(server_.bodyBytesRead(), BODY);
}

}  // namespace
}  // namespace tav::test
