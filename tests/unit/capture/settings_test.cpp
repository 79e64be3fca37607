// The remembered choices in the real settings store: a key file under a
// private XDG_CONFIG_HOME on Linux, the registry of the build's own Wine
// prefix on Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/settings.h"
#include "services/capture/capture_choice.h"
#include "services/capture/capture_settings.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "tests/unit/support/private_home.h"
#endif

namespace tav::capture {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
// GLib reads XDG_CONFIG_HOME once per process, so the home is made
// before the first test and only the store inside it changes.
class ConfigHome : public ::testing::Environment {
 public:
  void SetUp() override {
    home = test::makePrivateHome("tavrine-capture-settings");
    ASSERT_FALSE(home.empty());
    folder = home / "config";
  }
  void TearDown() override { fs::remove_all(home); }
  static inline fs::path home, folder;  // folder: XDG_CONFIG_HOME
};
const auto* const CONFIG_HOME = ::testing::AddGlobalTestEnvironment(new ConfigHome);
#endif

// No store at all, as on a first run.
void removeStore() {
#ifdef _WIN32
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Halvo\\Tavrine");
#else
  fs::remove_all(ConfigHome::folder / "Halvo");
#endif
}

std::u16string stored(std::u16string_view name) {
  platform::SettingsHandle store = platform::settingsOpen(nullptr);
  if (!store) return u"<no store>";
  return platform::settingsRead(*store, name, 1000).value_or(u"<missing>");
}

void put(std::u16string_view name, std::u16string_view value) {
  platform::SettingsHandle store = platform::settingsOpen(nullptr);
  ASSERT_TRUE(store);
  ASSERT_TRUE(platform::settingsWrite(*store, name, value));
}

class CaptureSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    removeStore();
    for (auto& f : captureSettings().fields) f.clear();
  }
  void TearDown() override { removeStore(); }
};

TEST(SettingMatches, CandidateMustBeALeadingPartOfTheStoredText) {
  struct {
    std::u16string_view candidate, stored;
    bool want;
  } cases[] = {
      {u"USB Cam", u"USB Cam", true},
      {u"USB Cam", u"USB Cam 2", true},   // the stored text may go on
      {u"USB Cam 2", u"USB Cam", false},  // but the candidate may not
      {u"usb cam", u"USB Cam", false},    // case counts
      {u"", u"anything", true},
      {u"", u"", true},
      {u"X", u"", false},  // an empty setting is no choice
      {u"\u00e9t\u00e9", u"\u00e9t\u00e9 cam", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settingMatches(c.candidate, c.stored), c.want)
        << std::string(c.candidate.begin(), c.candidate.end());
}

TEST_F(CaptureSettingsTest, ValueNamesInLoadOrder) {
  const std::u16string_view want[] = {u"DefaultVideoCaptureDevice", u"DefaultAudioCaptureDevice",
                                      u"DefaultVideoEncoder", u"DefaultVideoResolution",
                                      u"DefaultPhotoResolution"};
  for (std::size_t i = 0; i < SETTING_FIELD_COUNT; ++i)
    EXPECT_EQ(captureSettingName(static_cast<CaptureSettingField>(i)), want[i]);
}

TEST_F(CaptureSettingsTest, StoredChoicesReadBackAtTheNextStart) {
  EXPECT_TRUE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u"USB Cam 2"));
  EXPECT_TRUE(storeCaptureSetting(SETTING_PHOTO_RESOLUTION, u"640 x 480 @ 30 fps YUY2"));
  EXPECT_EQ(stored(u"DefaultVideoCaptureDevice"), u"USB Cam 2");
  EXPECT_EQ(stored(u"DefaultPhotoResolution"), u"640 x 480 @ 30 fps YUY2");

  for (auto& f : captureSettings().fields) f = u"stale";
  loadCaptureSettings();
  EXPECT_EQ(captureSetting(SETTING_VIDEO_DEVICE), u"USB Cam 2");
  EXPECT_EQ(captureSetting(SETTING_PHOTO_RESOLUTION), u"640 x 480 @ 30 fps YUY2");
  EXPECT_EQ(captureSetting(SETTING_AUDIO_DEVICE), u"");  // missing values read as empty
  EXPECT_EQ(captureSetting(SETTING_VIDEO_ENCODER), u"");
}

TEST_F(CaptureSettingsTest, FirstRunReadsNothingAndCreatesTheStore) {
  captureSettings().fields[SETTING_VIDEO_DEVICE] = u"stale";
  loadCaptureSettings();
  for (const auto& f : captureSettings().fields) EXPECT_EQ(f, u"");
  bool existed = false;
  EXPECT_TRUE(platform::settingsOpen(&existed));
  EXPECT_TRUE(existed);
}

TEST_F(CaptureSettingsTest, LeadingPartOfTheStoredTextChangesNothing) {
  ASSERT_TRUE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u"USB Cam 2"));
  // Changed behind the record's back: a store that wrote would undo it.
  put(u"DefaultVideoCaptureDevice", u"marker");
  EXPECT_FALSE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u"USB Cam"));
  EXPECT_FALSE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u"USB Cam 2"));
  EXPECT_FALSE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u""));
  EXPECT_EQ(captureSetting(SETTING_VIDEO_DEVICE), u"USB Cam 2");
  EXPECT_EQ(stored(u"DefaultVideoCaptureDevice"), u"marker");
  // A longer name is a change.
  EXPECT_TRUE(storeCaptureSetting(SETTING_VIDEO_DEVICE, u"USB Cam 2 HD"));
  EXPECT_EQ(stored(u"DefaultVideoCaptureDevice"), u"USB Cam 2 HD");
}

TEST_F(CaptureSettingsTest, TextsAreCutTo80CharactersAnd80ReadBackWhole) {
  std::u16string eighty(80, u'a');
  EXPECT_TRUE(storeCaptureSetting(SETTING_VIDEO_ENCODER, eighty + u"bcd"));
  EXPECT_EQ(captureSetting(SETTING_VIDEO_ENCODER), eighty);
  EXPECT_EQ(stored(u"DefaultVideoEncoder"), eighty);
  // The same 80 leading characters with a different tail: no change.
  EXPECT_FALSE(storeCaptureSetting(SETTING_VIDEO_ENCODER, eighty + u"xyz"));

  captureSettings().fields[SETTING_VIDEO_ENCODER].clear();
  loadCaptureSettings();
  EXPECT_EQ(captureSetting(SETTING_VIDEO_ENCODER), eighty);

  // A value of 81 characters written by someone else is not read.
  put(u"DefaultVideoEncoder", eighty + u"b");
  loadCaptureSettings();
  EXPECT_EQ(captureSetting(SETTING_VIDEO_ENCODER), u"");
}

TEST_F(CaptureSettingsTest, DialogStoresTheResolutionOfItsMode) {
  DialogTexts texts{u"Cam", u"Mic", u"Enc", u"640 x 480 @ 30 fps NV12"};
  EXPECT_TRUE(storeDialogChoices(MODE_VIDEO, texts));
  EXPECT_EQ(captureSetting(SETTING_VIDEO_RESOLUTION), u"640 x 480 @ 30 fps NV12");
  EXPECT_EQ(captureSetting(SETTING_PHOTO_RESOLUTION), u"");
  EXPECT_EQ(stored(u"DefaultAudioCaptureDevice"), u"Mic");
  EXPECT_EQ(stored(u"DefaultVideoEncoder"), u"Enc");
  // Same texts again: nothing changes.
  EXPECT_FALSE(storeDialogChoices(MODE_VIDEO, texts));
  // In photo mode the resolution goes to the photo setting; it alone changed.
  EXPECT_TRUE(storeDialogChoices(MODE_PHOTO, texts));
  EXPECT_EQ(captureSetting(SETTING_PHOTO_RESOLUTION), u"640 x 480 @ 30 fps NV12");
  // Empty lists give empty texts, which change nothing.
  EXPECT_FALSE(storeDialogChoices(MODE_PHOTO, DialogTexts{}));
  EXPECT_EQ(captureSetting(SETTING_VIDEO_DEVICE), u"Cam");
}

}  // namespace
}  // namespace tav::capture
