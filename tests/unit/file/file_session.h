// The File service in process, as the host runs it: the services started
// by tests/unit/support/service_session.cpp (a private home on Linux, the
// test prefix on Windows), page calls through the bridge dispatch. Each
// test works in a folder of its own under the persistent root.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bridge/service_registry.h"
#include "platform/files.h"
#include "services/file/file_paths.h"
#include "text/utf.h"
#include "tools/exec/console_host.h"

namespace tav::filetest {

namespace fs = std::filesystem;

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
    console::takeStatements();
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
    return u ? text::utf16ToUtf8(*u) : std::string();
  }

  struct Answer {
    HResult hr;
    std::vector<std::string> statements;
  };
  // One call with its arguments as JSON text; the statements it produced.
  Answer call(std::u16string_view action, const std::string& args) {
    ++calls_;
    std::u16string id = u"File" + text::utf8ToUtf16(std::to_string(calls_));
    HResult hr = dispatchCall(id, u"File", action, text::utf8ToUtf16(args), nullptr);
    console::deliverPosted();
    Answer answer{hr, {}};
    for (const std::u16string& s : console::takeStatements())
      if (s.find(u"'" + id + u"'") != std::u16string::npos)
        answer.statements.push_back(text::utf16ToUtf8(s));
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
