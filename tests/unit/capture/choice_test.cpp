#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/capture/capture_choice.h"

namespace tav::capture {
namespace {

CaptureFormat fmt(std::uint32_t w, std::uint32_t h, std::uint32_t rate, const char16_t* subtype,
                  bool progressive = true) {
  return {w, h, rate, 1, *subtypeNamed(subtype), progressive};
}

TEST(ChooseByName, LastMatchingElseFirst) {
  using Names = std::vector<std::u16string>;
  struct {
    Names names;
    std::u16string_view stored;
    std::optional<std::size_t> want;
  } cases[] = {
      // A stored name that begins with the whole name of another device.
      {{u"USB Cam", u"USB Cam 2"}, u"USB Cam 2", 1},
      {{u"USB Cam 2", u"USB Cam"}, u"USB Cam 2", 1},
      {{u"USB Cam", u"USB Cam 2"}, u"USB Cam", 0},
      {{u"Front", u"Back"}, u"Side", 0},    // no match: the first
      {{u"Front", u"Back"}, u"", 0},        // no choice: the first
      {{u"Front", u"Front"}, u"Front", 1},  // same names: the last
      {{u"Front", u""}, u"Back", 1},        // an empty name matches anything
      {{}, u"Front", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseByName(c.names, c.stored), c.want);
}

TEST(ChooseFormat, FirstProgressiveMatchElseFormatZero) {
  const std::vector<CaptureFormat> formats = {
      fmt(1920, 1080, 30, u"YUY2", false),  // 0, interlaced
      fmt(640, 480, 30, u"YUY2"),           // 1
      fmt(1280, 720, 30, u"NV12"),          // 2
      fmt(1280, 720, 30, u"NV12"),          // 3, the same description as 2
  };
  struct {
    std::u16string_view preferred;
    std::size_t want;
  } cases[] = {
      {u"1280 x 720 @ 30 fps NV12", 2},  // two with the same description: the first
      {u"640 x 480 @ 30 fps YUY2", 1},
      {u"1920 x 1080 @ 30 fps YUY2", 0},  // only an interlaced match: format 0 anyway
      {u"800 x 600 @ 30 fps YUY2", 0},
      {u"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseFormat(formats, c.preferred), c.want);

  // Format 0 may be interlaced when nothing progressive matches.
  const std::vector<CaptureFormat> interlacedFirst = {fmt(720, 576, 25, u"UYVY", false),
                                                      fmt(720, 576, 25, u"UYVY")};
  EXPECT_EQ(chooseFormat(interlacedFirst, u"720 x 576 @ 25 fps UYVY"), 1u);
  EXPECT_EQ(chooseFormat(interlacedFirst, u"none"), 0u);
  EXPECT_EQ(chooseFormat({}, u"anything"), 0u);
}

TEST(ResolutionList, ProgressiveEntriesWithTheLastMatchSelected) {
  const std::vector<CaptureFormat> formats = {
      fmt(640, 480, 30, u"YUY2"), fmt(1280, 720, 30, u"NV12"), fmt(720, 576, 25, u"UYVY", false),
      fmt(1280, 720, 30, u"NV12")};
  ResolutionList list;
  appendResolutionStream(list, formats, u"1280 x 720 @ 30 fps NV12");
  EXPECT_EQ(list.entries,
            (std::vector<std::u16string>{u"640 x 480 @ 30 fps YUY2", u"1280 x 720 @ 30 fps NV12",
                                         u"1280 x 720 @ 30 fps NV12"}));
  EXPECT_EQ(list.selected, 2u);  // unlike the pipeline, the dialog keeps the last

  ResolutionList none;
  appendResolutionStream(none, formats, u"320 x 240 @ 30 fps YUY2");
  EXPECT_EQ(none.selected, 0u);

  ResolutionList empty;
  appendResolutionStream(empty, std::vector<CaptureFormat>{fmt(720, 576, 25, u"UYVY", false)}, u"");
  EXPECT_TRUE(empty.entries.empty());
  EXPECT_FALSE(empty.selected);

  // A second stream may still move the selection made after the first.
  ResolutionList two;
  appendResolutionStream(two, std::vector<CaptureFormat>{fmt(640, 480, 30, u"YUY2")},
                         u"320 x 240 @ 15 fps MJPG");
  EXPECT_EQ(two.selected, 0u);
  appendResolutionStream(two, std::vector<CaptureFormat>{fmt(320, 240, 15, u"MJPG")},
                         u"320 x 240 @ 15 fps MJPG");
  EXPECT_EQ(two.selected, 1u);
}

TEST(SettingsDialog, ListsEnabledByModeAndDevices) {
  struct {
    CaptureMode mode;
    bool camera, microphone;
    DialogListsEnabled want;
  } cases[] = {
      {MODE_VIDEO, true, true, {true, true, true, true}},
      {MODE_VIDEO, true, false, {true, false, true, true}},
      {MODE_VIDEO, false, true, {false, true, false, false}},
      {MODE_PHOTO, true, true, {true, false, true, false}},
      {MODE_PHOTO, false, false, {false, false, false, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dialogListsEnabled(c.mode, c.camera, c.microphone), c.want)
        << c.mode << c.camera << c.microphone;
}

TEST(SettingsDialog, PlacedAgainstItsOwner) {
  struct {
    int left, top, W, H, w, h;
    DialogPosition want;
  } cases[] = {
      {100, 50, 1024, 768, 525, 195, {100 + 499 * 15 / 16, 50 + 573 / 8}},
      {0, 0, 1024, 768, 525, 195, {467, 71}},
      // An owner smaller than the dialog: both divisions truncate toward zero.
      {10, 20, 400, 100, 525, 195, {10 - 117, 20 - 11}},
      {-8, -8, 525, 195, 525, 195, {-8, -8}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dialogPosition(c.left, c.top, c.W, c.H, c.w, c.h), c.want) << c.W << "x" << c.H;
}

}  // namespace
}  // namespace tav::capture
