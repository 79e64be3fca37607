// Which file URIs name the application's own files, and the names files
// are read by, over real files and links in a folder of the test's own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/webext/app_folder.h"

namespace {

namespace fs = std::filesystem;
using tav::appfolder::fileUriInside;
using tav::appfolder::Links;
using tav::appfolder::ownFileUri;

class AppFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string made = (fs::temp_directory_path() / "tavrine-appfolder-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(made.data()));
    root_ = fs::canonical(made);
    www_ = (root_ / "app" / "www").string();
    for (const char* dir : {"app/www/sub", "app/www2", "app/other"})
      fs::create_directories(root_ / dir);
    for (const char* file :
         {"app/www/page.html", "app/www/sub/deep.html", "app/www/my page.html", "app/www/a#b.html",
          "app/www2/page.html", "app/outside.html", "app/other/x.html"})
      std::ofstream(root_ / file) << "x";
    link("page.html", "app/www/inner.html");
    link("../outside.html", "app/www/out.html");
    link("sub", "app/www/dir");
    link("../other", "app/www/outdir");
    link("missing.html", "app/www/dangling.html");
    link("www/page.html", "app/in-from-outside.html");
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  void link(const char* target, const char* name) { fs::create_symlink(target, root_ / name); }
  std::string uri(const std::string& rel) const { return "file://" + (root_ / rel).string(); }

  fs::path root_;
  std::string www_;
};

TEST_F(AppFolderTest, AdmitsFilesInsideTheFolderAndOnlyOwnNamesAfterTheRead) {
  struct Case {
    std::string uri;
    bool resolved;  // admitted before the read
    bool own;       // admitted after the read
  };
  const Case cases[] = {
      {uri("app/www/page.html"), true, true},
      {uri("app/www/sub/deep.html"), true, true},
      {uri("app/www/page.html") + "?n=1#top", true, true},
      {uri("app/www/my%20page.html"), true, true},
      {uri("app/www/a%23b.html"), true, true},
      {uri("app/www/inner.html"), true, false},     // a link to a file inside
      {uri("app/www/dir/deep.html"), true, false},  // through a linked folder
      {uri("app/in-from-outside.html"), true, false},
      {uri("app/www/out.html"), false, false},  // a link out of www
      {uri("app/www/outdir/x.html"), false, false},
      {uri("app/www/dangling.html"), false, false},
      {uri("app/www/missing.html"), false, false},
      {uri("app/outside.html"), false, false},
      {uri("app/www2/page.html"), false, false},  // a sibling sharing the prefix
      {uri("app/www"), false, false},             // the folder itself
      {"http://localhost/page.html", false, false},
      {"about:blank", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(fileUriInside(c.uri.c_str(), www_, Links::RESOLVED), c.resolved);
    EXPECT_EQ(fileUriInside(c.uri.c_str(), www_, Links::REFUSED), c.own);
  }
  EXPECT_FALSE(fileUriInside(nullptr, www_, Links::RESOLVED));
  EXPECT_FALSE(fileUriInside(uri("app/www/page.html").c_str(), "", Links::RESOLVED));
}

TEST_F(AppFolderTest, OwnNameResolvesEveryLinkOnThePathAndKeepsTheQuery) {
  struct Case {
    std::string uri;
    std::string own;  // empty: the name is kept as it is
  };
  const Case cases[] = {
      {uri("app/www/page.html"), ""},
      {uri("app/www/page.html") + "?n=1", ""},
      {uri("app/www/inner.html"), uri("app/www/page.html")},
      {uri("app/www/inner.html") + "?n=7#end", uri("app/www/page.html") + "?n=7#end"},
      {uri("app/www/dir/deep.html"), uri("app/www/sub/deep.html")},
      {uri("app/www/out.html"), uri("app/outside.html")},
      {uri("app/www/./sub/../inner.html"), uri("app/www/page.html")},
      {uri("app/www/dangling.html"), ""},
      {"http://localhost/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(ownFileUri(c.uri.c_str()), c.own);
  }
  // Names that need escaping come back escaped, and as the files' own.
  link("my page.html", "app/www/spaced.html");
  link("a#b.html", "app/www/hashed.html");
  for (const char* name : {"spaced.html", "hashed.html"}) {
    std::string own = ownFileUri(uri(std::string("app/www/") + name).c_str());
    SCOPED_TRACE(own);
    EXPECT_TRUE(fileUriInside(own.c_str(), www_, Links::REFUSED));
    EXPECT_EQ(ownFileUri(own.c_str()), "");
  }
  EXPECT_EQ(ownFileUri(nullptr), "");
}

// The name a file is read by no longer passes a look after the read once
// a link has replaced the file.
TEST_F(AppFolderTest, AFileReplacedByALinkIsNoLongerItsOwnName) {
  std::string page = uri("app/www/sub/deep.html");
  ASSERT_TRUE(fileUriInside(page.c_str(), www_, Links::REFUSED));
  fs::remove(root_ / "app/www/sub/deep.html");
  link("../page.html", "app/www/sub/deep.html");
  EXPECT_FALSE(fileUriInside(page.c_str(), www_, Links::REFUSED));
  EXPECT_TRUE(fileUriInside(page.c_str(), www_, Links::RESOLVED));
}

}  // namespace
