#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/app_identity.h"

namespace tav::platform {
namespace {

TEST(AppIdentity, ValidIdentifiers) {
  for (const char* id : {"tavrine", "demo-app", "org.example.notes", "a1", "x2-3.y"})
    EXPECT_TRUE(isValidAppId(id)) << id;
  std::string longest(64, 'a');
  EXPECT_TRUE(isValidAppId(longest));
  for (const char* id :
       {"", "a", "Tavrine", "demo app", "-demo", "demo-", ".demo", "demo/app", "..", "caf\xc3\xa9"})
    EXPECT_FALSE(isValidAppId(id)) << id;
  EXPECT_FALSE(isValidAppId(longest + "a"));
}

#ifdef TAVRINE_FAULT_INJECTION
void setTestId(const char* id) {
#ifdef _WIN32
  _putenv_s("TAVRINE_TEST_APP_ID", id ? id : "");
#else
  if (id)
    setenv("TAVRINE_TEST_APP_ID", id, 1);
  else
    unsetenv("TAVRINE_TEST_APP_ID");
#endif
}

// The host's own identifier keeps the folders earlier releases made; any
// other one is the folder's name, so two applications never meet.
TEST(AppIdentity, FoldersFollowTheIdentifier) {
  struct {
    const char* id;
    std::u16string folder;
    std::u16string settings;
  } cases[] = {
      {"tavrine", u"Tavrine", u"Halvo/Tavrine"},
      {"demo-app", u"demo-app", u"demo-app"},
      {"org.example.notes", u"org.example.notes", u"org.example.notes"},
  };
  for (auto& c : cases) {
    setTestId(c.id);
    EXPECT_EQ(appId(), c.id);
    EXPECT_EQ(appFolderName(), c.folder) << c.id;
    EXPECT_EQ(appSettingsPath(), c.settings) << c.id;
  }
  // An identifier no build could have is not taken.
  setTestId("../other");
  std::string fromBuild = appId();
  EXPECT_NE(fromBuild, "../other");
  EXPECT_TRUE(isValidAppId(fromBuild));
  setTestId(nullptr);
  EXPECT_EQ(appId(), fromBuild);
}
#endif

// Run last in this file: the identifier adopted stays for the process.
TEST(AppIdentity, TheHostAdoptsAManifestsIdentifier) {
  EXPECT_FALSE(adoptAppId("../other"));
  EXPECT_FALSE(adoptAppId("Notes"));
  if (appId() != "tavrine") GTEST_SKIP() << "a build made for one application";
  EXPECT_TRUE(adoptAppId("org.example.notes"));
  EXPECT_EQ(appId(), "org.example.notes");
  EXPECT_EQ(appFolderName(), u"org.example.notes");
  EXPECT_EQ(appSettingsPath(), u"org.example.notes");
}

}  // namespace
}  // namespace tav::platform
