// The File service in process, as the host runs it: every service
// registered, page calls through the bridge dispatch, statements collected
// by a stand-in host. On Linux the per-user folders point into a temporary
// home; the Windows flavour keeps its data in the test prefix, so each
// test works in a folder of its own under the persistent root.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "platform/files.h"
#include "platform/main_loop.h"
#include "platform/utf.h"
#include "services/file/file_paths.h"

namespace tav::filetest {

namespace fs = std::filesystem;

inline std::mutex g_lock;
inline std::vector<std::u16string> g_statements;

inline void collect(std::u16string s) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_statements.push_back(std::move(s));
}
inline void collectNow(std::u16string_view s) { collect(std::u16string(s)); }
inline void* noWindow() { return nullptr; }
inline bool notFullScreen() { return false; }
inline void noEnter(bool) {}
inline void noLeave() {}
inline const HostInterface kCollectingHost = {collect,       collectNow, noWindow,
                                              notFullScreen, noEnter,    noLeave};

// Registered once per test program: the services start in a temporary
// home and close at the end.
class ServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
#ifndef _WIN32
    char pattern[] = "/tmp/tavrine-file-unit-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    home_ = pattern;
    for (const char* sub : {"config", "data", "cache", "tmp"}) fs::create_directories(home_ / sub);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home_ / "tmp").c_str(), 1);
    setenv("TMPDIR", (home_ / "tmp").c_str(), 1);
#endif
    platform::mainLoopInit();
    setHost(&kCollectingHost);
    registerServices();
  }
  void TearDown() override {
    closeServices();
    setHost(nullptr);
    resetServiceList();
    std::error_code ignored;
    if (!home_.empty()) fs::remove_all(home_, ignored);
  }

 private:
  fs::path home_;
};

// One test's folder under the persistent root, and the page calls.
class FileSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(file::persistentRoot().empty()) << "the File service has no persistent root";
    folder_ = fs::path(file::persistentRoot()) /
              ("unit-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::lock_guard<std::mutex> hold(g_lock);
    g_statements.clear();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path at(const std::string& relative) const { return folder_ / fs::u8path(relative); }

  // The page's file URL of a path under the test's folder.
  std::string url(const std::string& relative) const {
    std::optional<std::u16string> u = platform::fileUrlFromPath(at(relative).u16string());
    EXPECT_TRUE(u);
    return u ? platform::utf16ToUtf8(*u) : std::string();
  }

  struct Answer {
    HResult hr;
    std::vector<std::string> statements;
  };
  // One call with its arguments as JSON text; the statements it produced.
  Answer call(std::u16string_view action, const std::string& args) {
    ++calls_;
    std::u16string id = u"File" + platform::utf8ToUtf16(std::to_string(calls_));
    HResult hr = dispatchCall(id, u"File", action, platform::utf8ToUtf16(args), nullptr);
    Answer answer{hr, {}};
    std::lock_guard<std::mutex> hold(g_lock);
    for (const std::u16string& s : g_statements)
      if (s.find(u"'" + id + u"'") != std::u16string::npos)
        answer.statements.push_back(platform::utf16ToUtf8(s));
    g_statements.clear();
    return answer;
  }
  // The single statement of a call that must answer, as "error:CODE" for a
  // FileError or "ok:<message>" for a success.
  std::string outcome(std::u16string_view action, const std::string& args) {
    Answer a = call(action, args);
    EXPECT_EQ(a.hr, HR_S_OK);
    if (a.statements.size() != 1) return "statements: " + std::to_string(a.statements.size());
    const std::string& s = a.statements[0];
    if (std::size_t e = s.find("message:FileError."); e != std::string::npos)
      return "error:" + s.substr(e + 18, s.find('}', e) - e - 18);
    std::size_t m = s.find("message:");
    if (s.find("callbackSuccess") == std::string::npos || m == std::string::npos) return s;
    return "ok:" + s.substr(m + 8, s.size() - m - 8 - 3);
  }

  void put(const std::string& relative, const std::string& bytes) const {
    fs::create_directories(at(relative).parent_path());
    std::ofstream out(at(relative), std::ios::binary);
    out << bytes;
  }
  std::string onDisk(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path folder_;
  int calls_ = 0;
};

}  // namespace tav::filetest
