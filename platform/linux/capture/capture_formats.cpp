// A camera's caps as a list of native formats. Every structure of the caps
// gives one entry per listed pixel format, size, frame rate and interlace
// mode, in that nesting and in the caps' order. A range is not a list:
// a size range gives the usual sizes that fit in it (or its largest size
// when none does), a frame-rate range the usual rates inside it, highest
// first (or its upper bound when none is inside). Structures with other
// caps features than system memory are left out: they repeat a format
// for another kind of buffer. The pixel formats are named as the subtype
// table does (see docs/capture.md for the map).
#include <gst/video/video.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/linux/capture/capture_gst.h"

namespace tav::platform {

namespace {

// The default 0/1 is a valid fraction, and ratesOf also uses it for a structure without a readable
// frame rate.
struct Fraction {
  int numerator = 0, denominator = 1;
};

// Tried as pairs and kept in this order, so a size range yields its fits from the largest area
// down.
constexpr std::array<std::pair<int, int>, 10> USUAL_SIZES{{
    {1920, 1080},
    {1280, 960},
    {1280, 720},
    {1024, 768},
    {800, 600},
    {640, 480},
    {640, 360},
    {352, 288},
    {320, 240},
    {160, 120},
}};
// Highest first, which ratesOf relies on because it does not sort: 30000/1001 is about 29.97 and
// so stands between 30 and 25.
constexpr std::array<Fraction, 9> USUAL_RATES{{
    {60, 1},
    {50, 1},
    {30, 1},
    {30000, 1001},
    {25, 1},
    {24, 1},
    {15, 1},
    {10, 1},
    {5, 1},
}};

// Raw pixel formats by meaning: the RGB names stand for their depth and
// alpha, whatever the byte order (the pipeline converts as needed).
struct RawName {
  const char* gst;
  const char* subtype;
};
// Several caps names share one subtype, so the subtype alone cannot select a camera format again.
// BGRx and RGBx both become RGB32; the exact name survives only in platformFormat.
constexpr RawName RAW_NAMES[] = {
    {"BGRx", "RGB32"},   {"RGBx", "RGB32"},   {"xRGB", "RGB32"},   {"xBGR", "RGB32"},
    {"BGRA", "ARGB32"},  {"RGBA", "ARGB32"},  {"ARGB", "ARGB32"},  {"ABGR", "ARGB32"},
    {"BGR", "RGB24"},    {"RGB", "RGB24"},    {"RGB15", "RGB555"}, {"BGR15", "RGB555"},
    {"RGB16", "RGB565"}, {"BGR16", "RGB565"}, {"RGB8P", "RGB8"},   {"VUYA", "AYUV"},
    {"AYUV", "AYUV"},    {"YUY2", "YUY2"},    {"YVYU", "YVYU"},    {"YUV9", "YVU9"},
    {"YVU9", "YVU9"},    {"UYVY", "UYVY"},    {"NV12", "NV12"},    {"YV12", "YV12"},
    {"I420", "I420"},    {"Y210", "Y210"},    {"Y410", "Y410"},    {"P010_10LE", "P010"},
    {"P016_LE", "P016"}, {"v210", "v210"},
};

// The match is exact and case-sensitive. A null format, which nativeFormatsOf passes when a raw
// structure names none, gives the same answer as an unlisted name. The returned pointer is to a
// string literal, so nobody frees it.
const char* rawSubtype(const char* format) {
  if (!format) return "<unknown>";
  for (const RawName& n : RAW_NAMES)
    if (std::strcmp(n.gst, format) == 0) return n.subtype;
  return "<unknown>";
}

const char* compressedSubtype(const GstStructure* s) {
  const char* media = gst_structure_get_name(s);
  int version = 0;
  if (std::strcmp(media, "image/jpeg") == 0) return "MJPG";
  if (std::strcmp(media, "video/x-h264") == 0) return "H264";
  if (std::strcmp(media, "video/x-dv") == 0) return "DVSD";
  // An mpegversion that is missing or is not a single int falls through to the final return;
  // version 2 is read but has no name here.
  if (std::strcmp(media, "video/mpeg") == 0 && gst_structure_get_int(s, "mpegversion", &version))
    return version == 1 ? "MPG1" : version == 4 ? "MP4V" : "<unknown>";
  if (std::strcmp(media, "video/x-wmv") == 0) {
    const char* format = gst_structure_get_string(s, "format");
    // Tested before wmvversion, so a structure with format WVC1 and wmvversion 3 is reported as
    // WVC1, not WMV3.
    if (format && std::strcmp(format, "WVC1") == 0) return "WVC1";
    if (gst_structure_get_int(s, "wmvversion", &version) && version >= 1 && version <= 3)
      return version == 1 ? "WMV1" : version == 2 ? "WMV2" : "WMV3";
  }
  return "<unknown>";
}

// The values of a field that is one value or a list of them.
template <typename T, typename Read>
std::vector<T> listed(const GValue* v, Read read) {
  // Stays empty for a missing field or one whose values the reader rejects, ranges included; the
  // callers then supply their own default.
  std::vector<T> out;
  if (!v) return out;
  if (GST_VALUE_HOLDS_LIST(v)) {
    for (guint i = 0; i < gst_value_list_get_size(v); ++i) {
      T item;
      // An item of another type is skipped without ending the list, and item is used only after
      // the reader has filled it.
      if (read(gst_value_list_get_value(v, i), item)) out.push_back(item);
    }
  } else {
    T item;
    if (read(v, item)) out.push_back(item);
  }
  return out;
}

bool readInt(const GValue* v, int& out) {
  if (!G_VALUE_HOLDS_INT(v)) return false;
  out = g_value_get_int(v);
  return true;
}
bool readString(const GValue* v, std::string& out) {
  if (!G_VALUE_HOLDS_STRING(v)) return false;
  out = g_value_get_string(v);
  return true;
}
bool readFraction(const GValue* v, Fraction& out) {
  if (!GST_VALUE_HOLDS_FRACTION(v)) return false;
  out = {gst_value_get_fraction_numerator(v), gst_value_get_fraction_denominator(v)};
  return true;
}

// Whether a caps field allows the value, be it a single number, a list or a range. A missing field
// sets no limit, so it accepts any value.
bool intFits(const GValue* v, int value) {
  if (!v) return true;
  GValue probe = G_VALUE_INIT;
  g_value_init(&probe, G_TYPE_INT);
  g_value_set_int(&probe, value);
  // With a null destination the intersection is only tested, not stored. A range of 160 to 1280
  // meets a probe of 1280 but not one of 1920.
  bool fits = gst_value_intersect(nullptr, v, &probe);
  g_value_unset(&probe);
  return fits;
}

// The upper bound of a range, otherwise the largest listed int, or 0 when none can be read. The
// argument must not be null; sizesOf checks that first.
int intMax(const GValue* v) {
  if (GST_VALUE_HOLDS_INT_RANGE(v)) return gst_value_get_int_range_max(v);
  int best = 0;
  for (int x : listed<int>(v, readInt)) best = std::max(best, x);
  return best;
}

std::vector<std::pair<int, int>> sizesOf(const GstStructure* s) {
  const GValue* w = gst_structure_get_value(s, "width");
  const GValue* h = gst_structure_get_value(s, "height");
  std::vector<std::pair<int, int>> out;
  // One ranged side is enough to use the table. Width 160 to 1920 with height fixed at 480 gives
  // only 640x480, as no other usual size has that height.
  bool ranged = (w && GST_VALUE_HOLDS_INT_RANGE(w)) || (h && GST_VALUE_HOLDS_INT_RANGE(h));
  if (ranged) {
    for (auto [uw, uh] : USUAL_SIZES)
      if (intFits(w, uw) && intFits(h, uh)) out.emplace_back(uw, uh);
    // Each side falls back on its own: width 16 to 100 with height 90 fits no usual size and gives
    // 100x90. A missing side becomes 0.
    if (out.empty()) out.emplace_back(w ? intMax(w) : 0, h ? intMax(h) : 0);
    return out;
  }
  std::vector<int> ws = listed<int>(w, readInt), hs = listed<int>(h, readInt);
  // A 0 stands for an unreadable side and keeps the loops below running, so the structure still
  // gets an entry.
  if (ws.empty()) ws.push_back(0);
  if (hs.empty()) hs.push_back(0);
  // Each width is paired with each height: widths 640, 320 and heights 480, 240 give 640x480,
  // 640x240, 320x480, 320x240.
  for (int x : ws)
    for (int y : hs) out.emplace_back(x, y);
  return out;
}

std::vector<Fraction> ratesOf(const GstStructure* s) {
  const GValue* v = gst_structure_get_value(s, "framerate");
  if (v && GST_VALUE_HOLDS_FRACTION_RANGE(v)) {
    std::vector<Fraction> out;
    for (Fraction f : USUAL_RATES) {
      GValue probe = G_VALUE_INIT;
      g_value_init(&probe, GST_TYPE_FRACTION);
      gst_value_set_fraction(&probe, f.numerator, f.denominator);
      // Compared as fractions, so 30000/1001 is not rounded. A range of 0/1 to 30/1 keeps 30 and
      // the rates after it in the table.
      if (gst_value_intersect(nullptr, v, &probe)) out.push_back(f);
      g_value_unset(&probe);
    }
    // A range of 90/1 to 120/1 holds no usual rate and gives 120/1.
    if (out.empty()) {
      Fraction top;
      readFraction(gst_value_get_fraction_range_max(v), top);
      out.push_back(top);
    }
    return out;
  }
  std::vector<Fraction> out = listed<Fraction>(v, readFraction);
  if (out.empty()) out.push_back({0, 1});
  return out;
}

// Bytes per row of the first plane, as GStreamer lays it out by default: 1280 for YUY2 at width
// 640, but 640 for NV12, whose first plane is luma only. Unknown formats and sizes of 0 give 0.
int32_t strideOf(const char* format, int width, int height) {
  GstVideoFormat f = format ? gst_video_format_from_string(format) : GST_VIDEO_FORMAT_UNKNOWN;
  GstVideoInfo info;
  if (f == GST_VIDEO_FORMAT_UNKNOWN || width <= 0 || height <= 0 ||
      !gst_video_info_set_format(&info, f, width, height))
    return 0;
  return GST_VIDEO_INFO_PLANE_STRIDE(&info, 0);
}

// Caps text with one value per field, which capture_graph.cpp parses again to hold the camera to
// this format. A null format or interlace leaves that field out.
std::string capsText(const char* media, const char* format, int width, int height, Fraction rate,
                     const char* interlace) {
  CapsPtr caps(gst_caps_new_empty_simple(media));
  if (format) gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, format, nullptr);
  gst_caps_set_simple(caps.get(), "width", G_TYPE_INT, width, "height", G_TYPE_INT, height,
                      "framerate", GST_TYPE_FRACTION, rate.numerator, rate.denominator, nullptr);
  if (interlace)
    gst_caps_set_simple(caps.get(), "interlace-mode", G_TYPE_STRING, interlace, nullptr);
  GCharPtr text(gst_caps_to_string(caps.get()));
  return text.get();
}

}  // namespace

// Null, ANY and empty caps give an empty list. Otherwise the entries of a structure multiply: 2
// formats, 3 sizes, 2 rates and 1 mode make 12, with the mode changing fastest.
std::vector<NativeFormat> nativeFormatsOf(const GstCaps* caps) {
  std::vector<NativeFormat> out;
  if (!caps || gst_caps_is_any(caps)) return out;
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    GstCapsFeatures* features = gst_caps_get_features(caps, i);
    if (features && !gst_caps_features_is_equal(features, GST_CAPS_FEATURES_MEMORY_SYSTEM_MEMORY))
      continue;
    const GstStructure* s = gst_caps_get_structure(caps, i);
    const char* media = gst_structure_get_name(s);
    bool raw = std::strcmp(media, "video/x-raw") == 0;
    std::vector<std::string> formats;
    if (raw) formats = listed<std::string>(gst_structure_get_value(s, "format"), readString);
    // One empty name keeps the loop running once for compressed media and for raw video without a
    // readable format; it becomes a null fmt below.
    if (formats.empty()) formats.emplace_back();
    std::vector<std::string> modes = listed<std::string>(
        gst_structure_get_value(s, "interlace-mode"), readString);
    // Remembered before the default goes in, so that an assumed "progressive" never reaches the
    // caps text as a demand the camera did not state.
    bool modeGiven = !modes.empty();
    if (!modeGiven) modes.emplace_back("progressive");
    std::vector<std::pair<int, int>> sizes = sizesOf(s);
    std::vector<Fraction> rates = ratesOf(s);
    for (const std::string& format : formats) {
      const char* fmt = raw && !format.empty() ? format.c_str() : nullptr;
      for (auto [width, height] : sizes)
        for (Fraction rate : rates)
          for (const std::string& mode : modes) {
            NativeFormat f;
            f.width = static_cast<uint32_t>(width);
            f.height = static_cast<uint32_t>(height);
            f.rateNumerator = static_cast<uint32_t>(rate.numerator);
            f.rateDenominator = static_cast<uint32_t>(rate.denominator);
            f.subtype = raw ? rawSubtype(fmt) : compressedSubtype(s);
            // Any mode but "progressive" counts, "mixed" included; a recording then gets a
            // deinterlacer.
            f.interlaced = mode != "progressive";
            f.defaultStride = raw ? strideOf(fmt, width, height) : 0;
            f.platformFormat = capsText(media, fmt, width, height, rate,
                                        modeGiven ? mode.c_str() : nullptr);
            out.push_back(std::move(f));
          }
    }
  }
  return out;
}

}  // namespace tav::platform
