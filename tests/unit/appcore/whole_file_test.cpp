/*
 * Checks against a real disk that whole files are written and read back byte for byte, that
 * failure shows as a false or empty result, and that a relative path resolves against the current
 * folder. Each test has a scratch folder to itself, and onDisk reads it with the standard library,
 * so a write is not judged by readWholeFile alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/folders.h"
#include "platform/whole_file.h"

namespace tav::platform {
namespace {

namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tavrine-wholefile-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same seed and test name may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::u16string path(const char* name) const { return (dir_ / name).u16string(); }
  std::string onDisk(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path dir_;
};

TEST_F(WholeFile, WritesAndReadsBytesExactly) {
  // The length 3 keeps the zero byte. A stream in text mode on Windows would alter \r\n or stop at
  // 0x1A.
  std::string bytes = std::string("a\0b", 3) + std::string(5000, '\xE9') + "\r\n\x1A end";
  ASSERT_TRUE(writeWholeFile(path("f.bin"), bytes));
  EXPECT_EQ(onDisk("f.bin"), bytes);
  EXPECT_EQ(readWholeFile(path("f.bin")), bytes);
}

TEST_F(WholeFile, WritingReplacesALongerFile) {
  ASSERT_TRUE(writeWholeFile(path("f"), std::string(1000, 'x')));
  ASSERT_TRUE(writeWholeFile(path("f"), "short"));
  EXPECT_EQ(onDisk("f"), "short");
  ASSERT_TRUE(writeWholeFile(path("f"), ""));
  EXPECT_TRUE(fs::exists(dir_ / "f"));
  EXPECT_EQ(fs::file_size(dir_ / "f"), 0u);
  EXPECT_EQ(readWholeFile(path("f")), "");
}

TEST_F(WholeFile, MissingThingsGiveNothing) {
  EXPECT_FALSE(readWholeFile(path("missing")));
  EXPECT_FALSE(writeWholeFile(path("no-such-folder/f"), "x"));
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
  // A folder is no file.
  fs::create_directories(dir_ / "sub");
  EXPECT_FALSE(readWholeFile(path("sub")));
  EXPECT_FALSE(writeWholeFile(path("sub"), "x"));
}

TEST_F(WholeFile, PathsRelativeToTheCurrentFolder) {
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  std::optional<std::u16string> p = absolutePathFromCurrent(u"www/js/app.js");
  // Restored before the assertion, which returns on failure and would leave the process inside a
  // folder that TearDown removes.
  fs::current_path(before);
  ASSERT_TRUE(p);
  EXPECT_EQ(fs::path(*p), dir_ / "www" / "js" / "app.js");
  EXPECT_TRUE(fs::path(*p).is_absolute());
#ifdef _WIN32
  EXPECT_EQ(p->find(u'/'), std::u16string::npos);
#endif
}

}  // namespace
}  // namespace tav::platform
