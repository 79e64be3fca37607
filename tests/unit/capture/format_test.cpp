/*
 * Checks the text that describes a capture format and the table that links subtype names with
 * 16-byte identifiers. Names are looked up to get identifiers and identifiers are turned back into
 * names, so both directions must agree. On Windows the same names are also compared with the Media
 * Foundation constants, paired by position with NAMES.
 */
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>

#include "services/capture/capture_format.h"

#ifdef _WIN32
#include <initguid.h>
#include <windows.h>
#include <mfapi.h>
#endif

namespace tav::capture {
namespace {

// The table's names in its lookup order.
const char16_t* const NAMES[] = {
    u"RGB32", u"ARGB32", u"RGB24", u"RGB555", u"RGB565", u"RGB8", u"AI44", u"AYUV", u"YUY2",
    u"YVYU",  u"YVU9",   u"UYVY",  u"NV11",   u"NV12",   u"YV12", u"I420", u"IYUV", u"Y210",
    u"Y216",  u"Y410",   u"Y416",  u"Y41P",   u"Y41T",   u"Y42T", u"P210", u"P216", u"P010",
    u"P016",  u"v210",   u"v216",  u"v410",   u"MP43",   u"MP4S", u"M4S2", u"MP4V", u"WMV1",
    u"WMV2",  u"WMV3",   u"WVC1",  u"MSS1",   u"MSS2",   u"MPG1", u"DVSL", u"DVSD", u"DVHD",
    u"DV25",  u"DV50",   u"DVH1",  u"DVC",    u"H264",   u"MJPG"};
// Guards the count when a name is added or dropped; the platform list below must then change at
// the same position.
static_assert(std::size(NAMES) == 51);

// A name the table lacks falls back to a made-up code, which lets the "HEVC" row reach the
// "<unknown>" text without an error in the helper.
CaptureFormat format(std::uint32_t w, std::uint32_t h, std::uint32_t num, std::uint32_t den,
                     std::u16string_view subtype) {
  return {w, h, num, den, subtypeNamed(subtype).value_or(subtypeFromFourCC("????")), true};
}

// The rate is an integer quotient: 30000 / 1001 gives 29 and 15 / 2 gives 7. A zero denominator
// must yield 0 instead of a division.
TEST(FormatDescription, Texts) {
  struct {
    CaptureFormat f;
    const char16_t* want;
  } cases[] = {
      {format(1280, 720, 30, 1, u"YUY2"), u"1280 x 720 @ 30 fps YUY2"},
      {format(640, 480, 30000, 1001, u"NV12"), u"640 x 480 @ 29 fps NV12"},  // truncated
      {format(320, 240, 15, 2, u"MJPG"), u"320 x 240 @ 7 fps MJPG"},
      {format(1920, 1080, 60, 1, u"RGB24"), u"1920 x 1080 @ 60 fps RGB24"},
      {format(160, 120, 5, 0, u"I420"), u"160 x 120 @ 0 fps I420"},  // no denominator
      {format(176, 144, 25, 1, u"DVC"), u"176 x 144 @ 25 fps DVC"},
      {format(800, 600, 20, 1, u"HEVC"), u"800 x 600 @ 20 fps <unknown>"},
  };
  for (const auto& c : cases) EXPECT_EQ(describeFormat(c.f), c.want);
}

TEST(SubtypeTable, EveryNameHasItsOwnIdentifier) {
  std::set<std::uint32_t> seen;
  for (const char16_t* name : NAMES) {
    // The assertion has to stop the test on a missing name, because the identifier is dereferenced
    // right after it.
    std::optional<VideoSubtype> id = subtypeNamed(name);
    ASSERT_TRUE(id) << std::u16string(name).size();
    EXPECT_EQ(subtypeName(*id), name);
    // Stricter than distinct identifiers: the first 32-bit words alone must already differ, so two
    // names sharing one fail even if later bytes differ.
    EXPECT_TRUE(seen.insert(id->data1).second);
  }
  EXPECT_FALSE(subtypeNamed(u"yuy2"));  // names compare with case
  EXPECT_FALSE(subtypeNamed(u"<unknown>"));
  // The four-character codes keep their case: "v210" and "DVSD" are built
  // on "v210" and "dvsd".
  EXPECT_EQ(subtypeNamed(u"v210"), subtypeFromFourCC("v210"));
  EXPECT_EQ(subtypeNamed(u"DVSD"), subtypeFromFourCC("dvsd"));
  EXPECT_EQ(subtypeNamed(u"DVC"), subtypeFromFourCC("dvc "));
  // The upper-case code is a different identifier from the "dvsd" one behind the name DVSD, so it
  // finds no entry.
  EXPECT_EQ(subtypeName(subtypeFromFourCC("DVSD")), u"<unknown>");
  // Only the whole 16 bytes identify: another GUID with YUY2's first word is unknown.
  VideoSubtype other = *subtypeNamed(u"YUY2");
  // Flips one bit in the last of the 16 bytes and leaves data1 alone, so a lookup comparing only
  // the first word would still answer YUY2.
  other.data4[7] ^= 1;
  EXPECT_EQ(subtypeName(other), u"<unknown>");
}

#ifdef _WIN32
// The identifiers are those of the platform's media types.
TEST(SubtypeTable, MatchesThePlatformIdentifiers) {
  // Must keep the order of NAMES, since entries are matched by index. The size assertion catches a
  // missing entry at compile time; a swapped pair shows only when the test runs.
  const GUID* const platform[] = {
      &MFVideoFormat_RGB32,  &MFVideoFormat_ARGB32, &MFVideoFormat_RGB24, &MFVideoFormat_RGB555,
      &MFVideoFormat_RGB565, &MFVideoFormat_RGB8,   &MFVideoFormat_AI44,  &MFVideoFormat_AYUV,
      &MFVideoFormat_YUY2,   &MFVideoFormat_YVYU,   &MFVideoFormat_YVU9,  &MFVideoFormat_UYVY,
      &MFVideoFormat_NV11,   &MFVideoFormat_NV12,   &MFVideoFormat_YV12,  &MFVideoFormat_I420,
      &MFVideoFormat_IYUV,   &MFVideoFormat_Y210,   &MFVideoFormat_Y216,  &MFVideoFormat_Y410,
      &MFVideoFormat_Y416,   &MFVideoFormat_Y41P,   &MFVideoFormat_Y41T,  &MFVideoFormat_Y42T,
      &MFVideoFormat_P210,   &MFVideoFormat_P216,   &MFVideoFormat_P010,  &MFVideoFormat_P016,
      &MFVideoFormat_v210,   &MFVideoFormat_v216,   &MFVideoFormat_v410,  &MFVideoFormat_MP43,
      &MFVideoFormat_MP4S,   &MFVideoFormat_M4S2,   &MFVideoFormat_MP4V,  &MFVideoFormat_WMV1,
      &MFVideoFormat_WMV2,   &MFVideoFormat_WMV3,   &MFVideoFormat_WVC1,  &MFVideoFormat_MSS1,
      &MFVideoFormat_MSS2,   &MFVideoFormat_MPG1,   &MFVideoFormat_DVSL,  &MFVideoFormat_DVSD,
      &MFVideoFormat_DVHD,   &MFVideoFormat_DV25,   &MFVideoFormat_DV50,  &MFVideoFormat_DVH1,
      &MFVideoFormat_DVC,    &MFVideoFormat_H264,   &MFVideoFormat_MJPG};
  static_assert(std::size(platform) == std::size(NAMES));
  for (std::size_t i = 0; i < std::size(NAMES); ++i) {
    // The bit_cast reinterprets the GUID bytes unchanged, so VideoSubtype has to keep the size and
    // field layout of GUID for these lookups to succeed.
    EXPECT_EQ(subtypeName(std::bit_cast<VideoSubtype>(*platform[i])), NAMES[i]) << i;
  }
}
#endif

}  // namespace
}  // namespace tav::capture
