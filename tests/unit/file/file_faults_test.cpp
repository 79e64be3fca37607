// The File service when the system fails part way: writes, reads and
// moves, with the failing call injected through the system-call seam and
// the result checked on real files.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "platform/syscalls.h"
#include "tests/unit/file/file_session.h"

namespace tav::filetest {
namespace {

namespace sys = platform::sys;

// Which call fails, and how. Counted from the moment a plan is installed.
struct Plan {
  int failingOpen = 0;   // the n-th open fails (0: none)
  int failingRead = 0;   // the n-th read fails
  int failingWrite = 0;  // the n-th write fails
  int error = 0;         // errno (GetLastError on Windows) of that call
  // Writes before the failing one take at most this many bytes, so a
  // failure comes part way through the data.
  std::size_t writePiece = 0;
  int renameError = 0;        // every rename fails with this (Linux)
  bool noHoleSearch = false;  // lseek knows no SEEK_DATA or SEEK_HOLE (Linux)
  int shellError = 0;         // every shell file operation answers this (Windows)
};

Plan g_plan;
int g_opens = 0, g_reads = 0, g_writes = 0;

#ifdef _WIN32
// Opens that ask for no access only look a path up; they are not counted.
HANDLE WINAPI plannedCreateFile(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                DWORD disposition, DWORD flags, HANDLE tmpl) {
  if (access != 0 && ++g_opens == g_plan.failingOpen) {
    SetLastError(static_cast<DWORD>(g_plan.error));
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(path, access, share, sa, disposition, flags, tmpl);
}
BOOL WINAPI plannedReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (++g_reads == g_plan.failingRead) {
    SetLastError(static_cast<DWORD>(g_plan.error));
    return FALSE;
  }
  return ::ReadFile(h, buffer, count, done, ov);
}
BOOL WINAPI plannedWriteFile(HANDLE h, LPCVOID bytes, DWORD count, LPDWORD done, LPOVERLAPPED ov) {
  if (++g_writes == g_plan.failingWrite) {
    SetLastError(static_cast<DWORD>(g_plan.error));
    return FALSE;
  }
  if (g_plan.writePiece && count > g_plan.writePiece) count = static_cast<DWORD>(g_plan.writePiece);
  return ::WriteFile(h, bytes, count, done, ov);
}
int WINAPI plannedShellOperation(LPSHFILEOPSTRUCTW op) {
  return g_plan.shellError ? g_plan.shellError : ::SHFileOperationW(op);
}
#else
int plannedOpen(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  auto mode = static_cast<mode_t>(va_arg(rest, int));  // sys::open always passes one
  va_end(rest);
  if (++g_opens == g_plan.failingOpen) {
    errno = g_plan.error;
    return -1;
  }
  return ::open(path, flags, mode);
}
ssize_t plannedRead(int fd, void* buffer, size_t count) {
  if (++g_reads == g_plan.failingRead) {
    errno = g_plan.error;
    return -1;
  }
  return ::read(fd, buffer, count);
}
ssize_t plannedWrite(int fd, const void* bytes, size_t count) {
  if (++g_writes == g_plan.failingWrite) {
    errno = g_plan.error;
    return -1;
  }
  if (g_plan.writePiece && count > g_plan.writePiece) count = g_plan.writePiece;
  return ::write(fd, bytes, count);
}
int plannedRename(const char* from, const char* to) {
  if (g_plan.renameError) {
    errno = g_plan.renameError;
    return -1;
  }
  return ::rename(from, to);
}
off_t plannedLseek(int fd, off_t offset, int whence) {
  if (g_plan.noHoleSearch && (whence == SEEK_DATA || whence == SEEK_HOLE)) {
    errno = EINVAL;
    return -1;
  }
  return ::lseek(fd, offset, whence);
}
#endif

// Installs a plan for one scope; the system's calls come back however the
// scope ends.
class Faults {
 public:
  explicit Faults(const Plan& plan) {
    g_plan = plan;
    g_opens = g_reads = g_writes = 0;
    sys::Calls& calls = sys::calls();
#ifdef _WIN32
    calls.createFileW = plannedCreateFile;
    calls.readFile = plannedReadFile;
    calls.writeFile = plannedWriteFile;
    calls.shFileOperationW = plannedShellOperation;
#else
    calls.open = plannedOpen;
    calls.read = plannedRead;
    calls.write = plannedWrite;
    calls.rename = plannedRename;
    calls.lseek = plannedLseek;
#endif
  }
  ~Faults() { sys::calls() = sys::systemCalls(); }
  Faults(const Faults&) = delete;
  Faults& operator=(const Faults&) = delete;
};

#ifdef _WIN32
constexpr int NO_SPACE = ERROR_DISK_FULL;
constexpr int IO_ERROR = ERROR_WRITE_FAULT;
constexpr int READ_ERROR = ERROR_READ_FAULT;
constexpr int DENIED = ERROR_ACCESS_DENIED;
#else
constexpr int NO_SPACE = ENOSPC;
constexpr int IO_ERROR = EIO;
constexpr int READ_ERROR = EIO;
constexpr int DENIED = EACCES;
#endif

std::string quotedJson(const std::string& text) { return "\"" + text + "\""; }

using FileFaults = FileSession;

TEST_F(FileFaults, AWriteThatFailsKeepsWhatWasWrittenAndAnswersAbort) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file yet
    const char* data;
    int position;
    Plan plan;
    const char* answer;
    const char* after;  // nullptr: no file
  };
  const Case cases[] = {
      {"the disk fills after the first piece",
       nullptr,
       "hello world",
       0,
       {.failingWrite = 2, .error = NO_SPACE, .writePiece = 4},
       "error:ABORT_ERR",
       "hell"},
      {"the first write fails: the old bytes stay",
       "0123456789",
       "abc",
       2,
       {.failingWrite = 1, .error = IO_ERROR},
       "error:ABORT_ERR",
       "0123456789"},
      {"a failure mid-file over old content",
       "0123456789",
       "abcdef",
       2,
       {.failingWrite = 3, .error = NO_SPACE, .writePiece = 2},
       "error:ABORT_ERR",
       "01abcd6789"},
      {"the file cannot be opened: no file is made",
       nullptr,
       "x",
       0,
       {.failingOpen = 1, .error = DENIED},
       "error:INVALID_MODIFICATION_ERR",
       nullptr},
      {"short writes that all succeed", nullptr, "hello", 0, {.writePiece = 2}, "ok:5", "hello"},
#ifndef _WIN32
      {"an interrupted write is resumed",
       nullptr,
       "hello",
       0,
       {.failingWrite = 2, .error = EINTR, .writePiece = 2},
       "ok:5",
       "hello"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("f.txt"));
    if (c.before) put("f.txt", c.before);
    std::string args = "[" + quotedJson(url("f.txt")) + "," + quotedJson(c.data) + "," +
                       std::to_string(c.position) + "]";
    std::string answer;
    {
      Faults faults(c.plan);
      answer = outcome(u"write", args);
    }
    EXPECT_EQ(answer, c.answer);
    if (c.after) {
      EXPECT_EQ(onDisk("f.txt"), c.after);
    } else {
      EXPECT_FALSE(fs::exists(at("f.txt")));
    }
  }
}

TEST_F(FileFaults, AReadThatFailsPartWayAnswersOnlyTheError) {
  // Larger than the pieces both reads take, so the failing read is not
  // the first one.
  const std::string content(3 << 20, 'a');
  put("big.txt", content);
  const std::string textArgs = "[" + quotedJson(url("big.txt")) + ",\"UTF-8\"]";
  const std::string dataArgs = "[" + quotedJson(url("big.txt")) + "]";
  for (auto [action, args] :
       {std::pair{u"readAsText", textArgs}, std::pair{u"readAsDataURL", dataArgs}}) {
    SCOPED_TRACE(text::utf16ToUtf8(action));
    Faults faults({.failingRead = 2, .error = READ_ERROR});
    EXPECT_EQ(outcome(action, args), "error:ABORT_ERR");
    EXPECT_EQ(g_reads, 2);
  }
#ifndef _WIN32
  // An interrupted read is taken again and the whole text arrives.
  Faults faults({.failingRead = 2, .error = EINTR});
  EXPECT_EQ(outcome(u"readAsText", textArgs), "ok:'" + content + "'");
#endif
  EXPECT_EQ(onDisk("big.txt"), content);
}

#ifdef _WIN32

TEST_F(FileFaults, AFailedShellMoveLeavesTheSource) {
  put("from/a.txt", "alpha");
  fs::create_directories(at("to"));
  std::string args = "[" + quotedJson(url("from/a.txt")) + "," + quotedJson(url("to")) +
                     ",\"b.txt\"]";
  {
    Faults faults({.shellError = 0x7C});
    EXPECT_EQ(outcome(u"moveTo", args), "error:INVALID_MODIFICATION_ERR");
  }
  EXPECT_EQ(onDisk("from/a.txt"), "alpha");
  EXPECT_FALSE(fs::exists(at("to/b.txt")));
}

#else

TEST_F(FileFaults, MovesThatFailOrCrossVolumes) {
  struct Case {
    const char* what;
    bool folder;  // move the folder "from" (two files and a link), else the file from/a.txt
    Plan plan;
    const char* answer;
  };
  const Case cases[] = {
      {"the rename is refused", true, {.renameError = EACCES}, "error:INVALID_MODIFICATION_ERR"},
      {"a file to another volume", false, {.renameError = EXDEV}, nullptr},
      {"a folder to another volume", true, {.renameError = EXDEV}, nullptr},
      {"the disk fills during the copy of a file",
       false,
       {.failingWrite = 2, .error = ENOSPC, .writePiece = 2, .renameError = EXDEV},
       "error:INVALID_MODIFICATION_ERR"},
      {"the disk fills during the copy of a folder",
       true,
       {.failingWrite = 2, .error = ENOSPC, .renameError = EXDEV},
       "error:INVALID_MODIFICATION_ERR"},
      {"a file of the folder cannot be made",
       true,
       {.failingOpen = 4, .error = EACCES, .renameError = EXDEV},
       "error:INVALID_MODIFICATION_ERR"},
      {"a file of the folder cannot be read",
       true,
       {.failingRead = 2, .error = EIO, .renameError = EXDEV},
       "error:INVALID_MODIFICATION_ERR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("from"));
    fs::remove_all(at("to"));
    put("from/a.txt", "alpha");
    put("from/sub/b.txt", "bravo");
    fs::create_symlink("a.txt", at("from/link"));
    fs::create_directories(at("to"));
    const std::string source = c.folder ? "from" : "from/a.txt";
    const std::string args = "[" + quotedJson(url(source)) + "," + quotedJson(url("to")) +
                             ",\"moved\"]";
    std::string answer;
    {
      Faults faults(c.plan);
      answer = outcome(u"moveTo", args);
    }
    if (c.answer) {
      EXPECT_EQ(answer, c.answer);
      // The source is whole and no half of it sits at the destination.
      EXPECT_EQ(onDisk("from/a.txt"), "alpha");
      EXPECT_EQ(onDisk("from/sub/b.txt"), "bravo");
      EXPECT_EQ(fs::read_symlink(at("from/link")), "a.txt");
      EXPECT_FALSE(fs::exists(fs::symlink_status(at("to/moved"))));
      continue;
    }
    EXPECT_EQ(answer.rfind("ok:{isFile:", 0), 0u) << answer;
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(source))));
    if (c.folder) {
      EXPECT_EQ(onDisk("to/moved/a.txt"), "alpha");
      EXPECT_EQ(onDisk("to/moved/sub/b.txt"), "bravo");
      ASSERT_TRUE(fs::is_symlink(at("to/moved/link")));
      EXPECT_EQ(fs::read_symlink(at("to/moved/link")), "a.txt");
    } else {
      EXPECT_EQ(onDisk("to/moved"), "alpha");
    }
  }
}

std::uint64_t allocated(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// A move to another volume copies; the copy keeps holes as holes, also
// where the file system cannot say where they are (the zeros it reads are
// then left unwritten).
TEST_F(FileFaults, AMoveToAnotherVolumeKeepsASparseFileSparse) {
  struct Case {
    const char* what;
    std::int64_t size;
    Plan plan;
  };
  const Case cases[] = {
      {"a terabyte of holes", std::int64_t{1} << 40, {.renameError = EXDEV}},
      {"no hole search", std::int64_t{64} << 20, {.renameError = EXDEV, .noHoleSearch = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("to"));
    fs::create_directories(at("to"));
    put("sparse.bin", "");
    fs::resize_file(at("sparse.bin"), static_cast<std::uintmax_t>(c.size));
    {
      std::fstream f(at("sparse.bin"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(c.size / 2);
      f << "middle";
    }
    const std::string args = "[" + quotedJson(url("sparse.bin")) + "," + quotedJson(url("to")) +
                             ",\"moved.bin\"]";
    std::string answer;
    {
      Faults faults(c.plan);
      answer = outcome(u"moveTo", args);
    }
    EXPECT_EQ(answer.rfind("ok:{isFile:true", 0), 0u) << answer;
    EXPECT_FALSE(fs::exists(at("sparse.bin")));
    EXPECT_EQ(fs::file_size(at("to/moved.bin")), static_cast<std::uintmax_t>(c.size));
    EXPECT_LT(allocated(at("to/moved.bin")), std::uint64_t{1} << 20);
    std::ifstream in(at("to/moved.bin"), std::ios::binary);
    std::string middle(8, '?');
    in.seekg(c.size / 2 - 1);
    in.read(middle.data(), 8);
    EXPECT_EQ(middle, std::string("\0middle\0", 8));
  }
}

#endif

}  // namespace
}  // namespace tav::filetest
