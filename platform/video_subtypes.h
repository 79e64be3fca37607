// The table of video subtype names that names a camera format in the
// settings ("YUY2", "NV12", "MJPG"): 16-byte identifiers laid out like the
// Windows GUID, so a Media Foundation subtype copies into one unchanged
// (std::bit_cast). The Windows backend names its formats with it and the
// capture service maps the names back.
#pragma once
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tav::platform {

struct VideoSubtype {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::array<std::uint8_t, 8> data4;
  friend bool operator==(const VideoSubtype&, const VideoSubtype&) = default;
};
static_assert(sizeof(VideoSubtype) == 16 && std::is_trivially_copyable_v<VideoSubtype>);

// The media-type identifiers share their last 12 bytes; the first 32 bits
// carry a four-character code or, for the RGB formats, a Direct3D format
// number.
constexpr VideoSubtype subtypeOf(std::uint32_t data1) {
  return {data1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

constexpr std::uint32_t subtypeCode(const char (&c)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24;
}

struct SubtypeName {
  std::u16string_view name;
  std::uint32_t data1;
};

// The 51 names, looked up in this order.
inline constexpr SubtypeName SUBTYPE_NAMES[] = {
    {u"RGB32", 22},
    {u"ARGB32", 21},
    {u"RGB24", 20},
    {u"RGB555", 24},
    {u"RGB565", 23},
    {u"RGB8", 41},
    {u"AI44", subtypeCode("AI44")},
    {u"AYUV", subtypeCode("AYUV")},
    {u"YUY2", subtypeCode("YUY2")},
    {u"YVYU", subtypeCode("YVYU")},
    {u"YVU9", subtypeCode("YVU9")},
    {u"UYVY", subtypeCode("UYVY")},
    {u"NV11", subtypeCode("NV11")},
    {u"NV12", subtypeCode("NV12")},
    {u"YV12", subtypeCode("YV12")},
    {u"I420", subtypeCode("I420")},
    {u"IYUV", subtypeCode("IYUV")},
    {u"Y210", subtypeCode("Y210")},
    {u"Y216", subtypeCode("Y216")},
    {u"Y410", subtypeCode("Y410")},
    {u"Y416", subtypeCode("Y416")},
    {u"Y41P", subtypeCode("Y41P")},
    {u"Y41T", subtypeCode("Y41T")},
    {u"Y42T", subtypeCode("Y42T")},
    {u"P210", subtypeCode("P210")},
    {u"P216", subtypeCode("P216")},
    {u"P010", subtypeCode("P010")},
    {u"P016", subtypeCode("P016")},
    {u"v210", subtypeCode("v210")},
    {u"v216", subtypeCode("v216")},
    {u"v410", subtypeCode("v410")},
    {u"MP43", subtypeCode("MP43")},
    {u"MP4S", subtypeCode("MP4S")},
    {u"M4S2", subtypeCode("M4S2")},
    {u"MP4V", subtypeCode("MP4V")},
    {u"WMV1", subtypeCode("WMV1")},
    {u"WMV2", subtypeCode("WMV2")},
    {u"WMV3", subtypeCode("WMV3")},
    {u"WVC1", subtypeCode("WVC1")},
    {u"MSS1", subtypeCode("MSS1")},
    {u"MSS2", subtypeCode("MSS2")},
    {u"MPG1", subtypeCode("MPG1")},
    {u"DVSL", subtypeCode("dvsl")},
    {u"DVSD", subtypeCode("dvsd")},
    {u"DVHD", subtypeCode("dvhd")},
    {u"DV25", subtypeCode("dv25")},
    {u"DV50", subtypeCode("dv50")},
    {u"DVH1", subtypeCode("dvh1")},
    {u"DVC", subtypeCode("dvc ")},
    {u"H264", subtypeCode("H264")},
    {u"MJPG", subtypeCode("MJPG")},
};
static_assert(std::size(SUBTYPE_NAMES) == 51);

// The table's name of the identifier, or nothing.
constexpr std::optional<std::u16string_view> subtypeTableName(const VideoSubtype& subtype) {
  for (const SubtypeName& e : SUBTYPE_NAMES)
    if (subtypeOf(e.data1) == subtype) return e.name;
  return std::nullopt;
}

// The identifier of a name of the table, or nothing.
constexpr std::optional<VideoSubtype> subtypeTableId(std::u16string_view name) {
  for (const SubtypeName& e : SUBTYPE_NAMES)
    if (e.name == name) return subtypeOf(e.data1);
  return std::nullopt;
}

}  // namespace tav::platform
