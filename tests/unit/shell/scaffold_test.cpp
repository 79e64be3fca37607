/*
 * Checks the creation of a new application folder: the identifier made from a title, the manifest
 * and page texts, and the files written to disk. The text tests work in memory, and the manifest
 * test feeds its output back through parseManifest so that writer and reader cannot drift apart.
 * The folder tests use a fixture that gives each one a temporary directory of its own. They cover
 * both a full write and requests that must be refused without leaving anything behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/common/manifest.h"
#include "shell/common/scaffold.h"

namespace tav::shell {
namespace {

namespace fs = std::filesystem;

TEST(Scaffold, IdentifiersFromTitles) {
  // A run of other characters becomes one dash, and none is kept at either end. The two bytes of é
  // and the space after it give the single dash of caf-bar. A title with nothing usable gives an
  // empty string.
  struct {
    const char* title;
    const char* id;
  } cases[] = {
      {"My Notes", "my-notes"}, {"  Tavrine -- Demo!  ", "tavrine-demo"},
      {"ABC123", "abc123"},     {"Caf\xc3\xa9 Bar", "caf-bar"},
      {"\xc3\x9c", ""},         {"a", "a"},
  };
  for (auto& c : cases) EXPECT_EQ(idFromTitle(c.title), c.id) << c.title;
  EXPECT_EQ(idFromTitle(std::string(70, 'x') + " y").size(), 64u);
  // With the dash and the y this would be 65 characters. Cutting at 64 leaves a dash at the end,
  // which must go as well, so 63 remain.
  EXPECT_EQ(idFromTitle(std::string(63, 'x') + " y"), std::string(63, 'x'));
}

// What the scaffold writes is a manifest the host takes as it is, with
// any title.
TEST(Scaffold, TheManifestReadsBack) {
  // The last title is split into two literals because a hex escape takes every hex digit after it,
  // and the b and e of "ber" would be read as part of \x9c.
  for (const char* title : {"My Notes", "Quote \" and \\ back", "<b>&amp;</b>",
                            "\xc3\x9c"
                            "ber"}) {
    ScaffoldRequest r{"", title, "my-notes", "Jane Doe <jane@example.org>", "2027"};
    ManifestResult m = parseManifest(scaffoldManifest(r));
    ASSERT_TRUE(m.ok) << title << ": " << m.line << ": " << m.error;
    EXPECT_EQ(m.manifest.title, title);
    EXPECT_EQ(m.manifest.id, "my-notes");
    EXPECT_EQ(m.manifest.maintainer, "Jane Doe <jane@example.org>");
    EXPECT_EQ(m.manifest.copyright, "2027 Jane Doe");
    EXPECT_EQ(m.manifest.icon, "icon.png");
  }
}

TEST(Scaffold, TheTitleIsTextInThePage) {
  std::string page = scaffoldPage("<script>alert(1)</script> & \"x\"");
  // The raw tag may not appear anywhere in the page, not just in the title element; the next check
  // then looks for the escaped form.
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("<title>&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot;</title>"),
            std::string::npos);
  // The page library beside it does the bridge's work.
  EXPECT_NE(page.find("<script src=\"tavrine.js\"></script>"), std::string::npos);
}

// Gives each test a fresh directory named after it, so tests do not see each other's files.
class ScaffoldFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tavrine-scaffold-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left under the same name; leftovers would
    // make writeScaffold refuse the folder.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  // Opens in binary mode so that the bytes, including NULs, compare unchanged.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
};

TEST_F(ScaffoldFolder, WritesItsFiles) {
  // Title and id stay empty here: the title is then taken from the folder's last component, and
  // the id is made from that title.
  ScaffoldRequest r;
  r.folder = (root / "notes").string();
  r.maintainer = "Jane Doe <jane@example.org>";
  r.year = "2027";
  // The length 9 is given because the icon data holds a NUL, at which a plain literal would end
  // after four bytes.
  ScaffoldResult made = writeScaffold(r, std::string("\x89PNG\0icon", 9), "var tavrine;");
  ASSERT_TRUE(made.ok) << made.error;
  EXPECT_EQ(made.title, "notes");
  EXPECT_EQ(made.id, "notes");
  // The paths are relative to the new folder, and their order is part of the comparison.
  EXPECT_EQ(made.written, (std::vector<std::string>{"tavrine.json", "www/index.html",
                                                    "www/tavrine.js", "icon.png"}));
  EXPECT_EQ(read(root / "notes/icon.png"), std::string("\x89PNG\0icon", 9));
  EXPECT_TRUE(parseManifest(read(root / "notes/tavrine.json")).ok);
  EXPECT_EQ(read(root / "notes/www/index.html"), scaffoldPage("notes"));
  EXPECT_EQ(read(root / "notes/www/tavrine.js"), "var tavrine;");
}

TEST_F(ScaffoldFolder, RefusesWhatItWouldOverwriteOrCannotName) {
  fs::create_directories(root / "full");
  std::ofstream(root / "full/keep.txt") << "mine";
  fs::create_directories(root / "empty");
  std::ofstream(root / "file") << "x";
  // The rows share one root and run in order, each with its own folder name. An existing folder is
  // accepted when it is empty, as the last row shows.
  struct {
    std::string folder, title, id;
    bool ok;
    std::string error;
  } cases[] = {
      {(root / "full").string(), "", "", false,
       (root / "full").string() + " exists and is not an empty folder"},
      {(root / "file").string(), "", "", false,
       (root / "file").string() + " exists and is not an empty folder"},
      {(root / "x").string(), "\xc3\x9c", "", false,
       "no identifier can be made of the title \"\xc3\x9c\"; give one with --id (2 to 64 "
       "lowercase letters, digits, '.' and '-')"},
      {(root / "y").string(), "", "Bad Id", false,
       "the identifier \"Bad Id\" must be 2 to 64 lowercase letters, digits, '.' and '-', "
       "starting and ending with a letter or digit, and not \"tavrine\""},
      {(root / "z").string(), "", "tavrine", false,
       "the identifier \"tavrine\" must be 2 to 64 lowercase letters, digits, '.' and '-', "
       "starting and ending with a letter or digit, and not \"tavrine\""},
      {(root / "t").string(), "Tab\there", "tab", false,
       "the title \"Tab\there\" holds a control character"},
      {(root / "empty").string(), "Empty Is Fine", "", true, ""},
  };
  for (auto& c : cases) {
    ScaffoldRequest r{c.folder, c.title, c.id, "J <j@x.y>", "2027"};
    ScaffoldResult made = writeScaffold(r, "png", "var tavrine;");
    EXPECT_EQ(made.ok, c.ok) << c.folder;
    EXPECT_EQ(made.error, c.error) << c.folder;
    // A refusal is told apart from a failed write: ok is false and writeFailed stays false.
    EXPECT_FALSE(made.writeFailed);
  }
  EXPECT_EQ(read(root / "full/keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(root / "full/tavrine.json"));
  // Refused requests must not create the folder either, so the title and identifier have to be
  // checked before anything is made on disk.
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(fs::exists(root / "t"));
  EXPECT_TRUE(fs::exists(root / "empty/www/index.html"));
}

}  // namespace
}  // namespace tav::shell
