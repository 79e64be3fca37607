// removeDatabase when the application-data folder cannot be found: the
// entry goes, the file stays. The folder follows the environment on Linux,
// which only an in-process test can change between two calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "services/storage/storage_service.h"
#include "tests/unit/support/private_home.h"

namespace {

using namespace tav;

std::vector<std::u16string> g_statements;

void keep(std::u16string s) { g_statements.push_back(std::move(s)); }
void runNow(std::u16string_view s) { g_statements.emplace_back(s); }
void* noWindow() { return nullptr; }
bool notFullScreen() { return false; }
void noEnter(bool) {}
void noLeave() {}
const HostInterface HOST = {keep, runNow, noWindow, notFullScreen, noEnter, noLeave};

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

HResult exec(std::u16string_view action, const std::string& args, ResultSlot* result = nullptr) {
  return storageService.exec(u"Storage1", action, ascii(args), result);
}

// The one statement the last call produced.
std::u16string lastStatement() {
  EXPECT_EQ(g_statements.size(), 1u);
  std::u16string s = g_statements.empty() ? std::u16string() : g_statements.back();
  g_statements.clear();
  return s;
}

bool contains(const std::u16string& text, std::u16string_view part) {
  return text.find(part) != std::u16string::npos;
}

// A private home whose data folder (XDG_DATA_HOME) can be hidden: with
// neither it nor HOME set there is no data folder.
struct Environment {
  std::filesystem::path home = test::makePrivateHome("tavrine-storage-unit");
  std::string folder = home.empty() ? std::string() : (home / "data").string();
  ~Environment() {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  void hideDataFolder() {
    setenv("XDG_DATA_HOME", "", 1);
    setenv("HOME", "", 1);
  }
  void restoreDataFolder() {
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
  }
};

TEST(StorageRemoveDatabase, WithoutDataFolderTheEntryGoesAndTheFileStays) {
  Environment env;
  ASSERT_FALSE(env.folder.empty());
  setHost(&HOST);

  ResultSlot handle;
  ASSERT_EQ(exec(u"openDatabase", R"j(["kept","1","kept",0])j", &handle), HR_S_OK);
  ASSERT_TRUE(handle);
  std::string h = std::to_string(*handle);
  ASSERT_EQ(exec(u"executeSql", "[" + h + R"j(,"CREATE TABLE t(a)",[],"q1"])j"), HR_S_OK);
  EXPECT_TRUE(contains(lastStatement(), u"{id:'q1',data:''}"));

  env.hideDataFolder();
  // openDatabase needs the folder; removeDatabase goes on without it.
  ResultSlot none;
  EXPECT_EQ(exec(u"openDatabase", R"j(["other","1","other",0])j", &none), HR_E_FAIL);
  EXPECT_FALSE(none);
  EXPECT_EQ(exec(u"removeDatabase", R"j(["kept"])j"), HR_S_OK);
  env.restoreDataFolder();

  std::filesystem::path file = std::filesystem::path(env.folder) / "Tavrine" / "db" / "kept";
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  // The handle named the entry that went.
  ASSERT_EQ(exec(u"executeSql", "[" + h + R"j(,"SELECT 1 AS v",[],"q2"])j"), HR_S_OK);
  EXPECT_TRUE(contains(lastStatement(),
                       u"message:{code:SQLError.DATABASE_ERR,message:\"Database error\"}"));

  // Opened again, the kept file still holds the table.
  ResultSlot again;
  ASSERT_EQ(exec(u"openDatabase", R"j(["kept","1","kept",0])j", &again), HR_S_OK);
  ASSERT_TRUE(again);
  ASSERT_EQ(exec(u"executeSql",
                 "[" + std::to_string(*again) + R"j(,"SELECT count(*) AS n FROM t",[],"q3"])j"),
            HR_S_OK);
  EXPECT_TRUE(contains(lastStatement(), u"{id:'q3',data:[{\"n\":0}]}"));

  storageService.close();
  // After the close no handle names an entry, and the file is still there.
  ASSERT_EQ(exec(u"executeSql", "[" + std::to_string(*again) + R"j(,"SELECT 1 AS v",[],"q4"])j"),
            HR_S_OK);
  EXPECT_TRUE(contains(lastStatement(), u"SQLError.DATABASE_ERR"));
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
  setHost(nullptr);
}

}  // namespace
