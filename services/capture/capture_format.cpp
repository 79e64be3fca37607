#include "services/capture/capture_format.h"

#include "bridge/results.h"

namespace tav::capture {

namespace {

// The media-type identifiers share their last 12 bytes; the first 32 bits
// carry a four-character code or, for the RGB formats, a Direct3D format
// number.
constexpr VideoSubtype mediaType(std::uint32_t data1) {
  return {data1, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

constexpr std::uint32_t fourCC(const char (&c)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24;
}

struct SubtypeEntry {
  std::u16string_view name;
  std::uint32_t data1;
};

// Looked up in this order.
constexpr SubtypeEntry kSubtypes[] = {
    {u"RGB32", 22},
    {u"ARGB32", 21},
    {u"RGB24", 20},
    {u"RGB555", 24},
    {u"RGB565", 23},
    {u"RGB8", 41},
    {u"AI44", fourCC("AI44")},
    {u"AYUV", fourCC("AYUV")},
    {u"YUY2", fourCC("YUY2")},
    {u"YVYU", fourCC("YVYU")},
    {u"YVU9", fourCC("YVU9")},
    {u"UYVY", fourCC("UYVY")},
    {u"NV11", fourCC("NV11")},
    {u"NV12", fourCC("NV12")},
    {u"YV12", fourCC("YV12")},
    {u"I420", fourCC("I420")},
    {u"IYUV", fourCC("IYUV")},
    {u"Y210", fourCC("Y210")},
    {u"Y216", fourCC("Y216")},
    {u"Y410", fourCC("Y410")},
    {u"Y416", fourCC("Y416")},
    {u"Y41P", fourCC("Y41P")},
    {u"Y41T", fourCC("Y41T")},
    {u"Y42T", fourCC("Y42T")},
    {u"P210", fourCC("P210")},
    {u"P216", fourCC("P216")},
    {u"P010", fourCC("P010")},
    {u"P016", fourCC("P016")},
    {u"v210", fourCC("v210")},
    {u"v216", fourCC("v216")},
    {u"v410", fourCC("v410")},
    {u"MP43", fourCC("MP43")},
    {u"MP4S", fourCC("MP4S")},
    {u"M4S2", fourCC("M4S2")},
    {u"MP4V", fourCC("MP4V")},
    {u"WMV1", fourCC("WMV1")},
    {u"WMV2", fourCC("WMV2")},
    {u"WMV3", fourCC("WMV3")},
    {u"WVC1", fourCC("WVC1")},
    {u"MSS1", fourCC("MSS1")},
    {u"MSS2", fourCC("MSS2")},
    {u"MPG1", fourCC("MPG1")},
    {u"DVSL", fourCC("dvsl")},
    {u"DVSD", fourCC("dvsd")},
    {u"DVHD", fourCC("dvhd")},
    {u"DV25", fourCC("dv25")},
    {u"DV50", fourCC("dv50")},
    {u"DVH1", fourCC("dvh1")},
    {u"DVC", fourCC("dvc ")},
    {u"H264", fourCC("H264")},
    {u"MJPG", fourCC("MJPG")},
};
static_assert(std::size(kSubtypes) == 51);

}  // namespace

VideoSubtype subtypeFromFourCC(std::string_view code) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4 && i < code.size(); ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (8 * i);
  return mediaType(v);
}

std::optional<VideoSubtype> subtypeNamed(std::u16string_view name) {
  for (const SubtypeEntry& e : kSubtypes)
    if (e.name == name) return mediaType(e.data1);
  return std::nullopt;
}

std::u16string_view subtypeName(const VideoSubtype& subtype) {
  for (const SubtypeEntry& e : kSubtypes)
    if (mediaType(e.data1) == subtype) return e.name;
  return u"<unknown>";
}

std::u16string describeFormat(const CaptureFormat& f) {
  // The platform prints these as signed 32-bit numbers (%d).
  auto asInt = [](std::uint32_t v) { return static_cast<long long>(static_cast<std::int32_t>(v)); };
  std::uint32_t rate = f.rateDenominator ? f.rateNumerator / f.rateDenominator : 0;
  std::u16string out;
  appendDecimal(out, asInt(f.width));
  out += u" x ";
  appendDecimal(out, asInt(f.height));
  out += u" @ ";
  appendDecimal(out, asInt(rate));
  out += u" fps ";
  out += subtypeName(f.subtype);
  return out;
}

}  // namespace tav::capture
