// Device listing, native formats and encoder lists, with the cameras and
// microphones of the test device plugin.
#include <algorithm>
#include <string>
#include <vector>

#include "capture_env.h"

namespace {

using namespace tav::platform;
using capture_test::useDevices;

// Checks what listCaptureDevices() and listEncoders() report: device names and order, the native
// formats made from each camera's caps, and the order and names of the encoders. The device tests
// first call useDevices(), which puts a description of the devices into the environment, and then
// list them, so that call has to come before the listing. names() and describe() reduce the
// results to plain strings, which lets whole lists be compared at once, order included.
std::vector<std::u16string> names(const std::vector<CaptureDevice>& devices) {
  std::vector<std::u16string> out;
  out.reserve(devices.size());
  for (const CaptureDevice& d : devices) out.push_back(d.name);
  return out;
}

TEST(CaptureDevices, ListedInTheProvidersOrderByDisplayName) {
  struct Case {
    const char* devices;
    std::vector<std::u16string> cameras, microphones;
  };
  // The second case mixes the two kinds and puts "USB Cam 2" before "USB Cam": each kind keeps the
  // order of the description and is not sorted by name.
  const Case cases[] = {
      {"camera: USB Cam\ncamera: USB Cam 2\nmicrophone: Desk Mic",
       {u"USB Cam", u"USB Cam 2"},
       {u"Desk Mic"}},
      {"camera: USB Cam 2\nmicrophone: Mic Ä\ncamera: USB Cam\nmicrophone: Desk Mic",
       {u"USB Cam 2", u"USB Cam"},
       {u"Mic \u00c4", u"Desk Mic"}},
      {"camera: USB Cam", {u"USB Cam"}, {}},
      {"microphone: Desk Mic", {}, {u"Desk Mic"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devices);
    useDevices(c.devices);
    std::vector<CaptureDevice> cameras = listCaptureDevices(DeviceKind::VIDEO);
    EXPECT_EQ(names(cameras), c.cameras);
    EXPECT_EQ(names(listCaptureDevices(DeviceKind::AUDIO)), c.microphones);
    for (const CaptureDevice& d : cameras) {
      EXPECT_TRUE(d.source);
      EXPECT_FALSE(d.formats.empty());
    }
  }
}

// Gives one line per format, such as "640x480 30/1 YUY2", with " interlaced" added at the end
// where it applies.
std::string describe(const NativeFormat& f) {
  return std::to_string(f.width) + "x" + std::to_string(f.height) + " " +
         std::to_string(f.rateNumerator) + "/" + std::to_string(f.rateDenominator) + " " +
         f.subtype + (f.interlaced ? " interlaced" : "");
}

TEST(CaptureDevices, FormatsExpandListsAndRangesInTheCapsOrder) {
  // Five caps structures, each for one rule: lists, ranges, a compressed format, an interlaced
  // format without a table name, and a rate range too narrow for a usual rate.
  useDevices(
      "camera: USB Cam = video/x-raw,format={YUY2,NV12},width=640,height=480,framerate={30/1,15/2};"
      " video/x-raw,format=I420,width=[100,700],height=[100,500],framerate=[10/1,30/1];"
      " image/jpeg,width=1280,height=720,framerate=30000/1001;"
      " video/x-raw,format=GRAY8,width=320,height=240,framerate=25/1,interlace-mode=interleaved;"
      " video/x-raw,format=UYVY,width=160,height=120,framerate=[1/1,3/1]");
  std::vector<CaptureDevice> cameras = listCaptureDevices(DeviceKind::VIDEO);
  ASSERT_EQ(cameras.size(), 1u);
  std::vector<std::string> got;
  for (const NativeFormat& f : cameras[0].formats) got.push_back(describe(f));
  // The pixel format is the outer loop and the rate the inner one: both YUY2 rates come before the
  // first NV12 entry.
  std::vector<std::string> want = {"640x480 30/1 YUY2", "640x480 15/2 YUY2", "640x480 30/1 NV12",
                                   "640x480 15/2 NV12"};
  // A size range: the usual sizes inside it; a rate range: the usual rates inside it.
  for (const char* size : {"640x480", "640x360", "352x288", "320x240", "160x120"})
    for (const char* rate : {"30/1", "30000/1001", "25/1", "24/1", "15/1", "10/1"})
      want.push_back(std::string(size) + " " + rate + " I420");
  want.push_back("1280x720 30000/1001 MJPG");
  want.push_back("320x240 25/1 <unknown> interlaced");
  want.push_back("160x120 3/1 UYVY");  // no usual rate inside: the upper bound
  EXPECT_EQ(got, want);

  const std::vector<NativeFormat>& f = cameras[0].formats;
  // YUY2 takes 2 bytes per pixel, so 640 * 2 = 1280. For NV12 the stride is that of the luma
  // plane, 1 byte per pixel, so 640.
  EXPECT_EQ(f[0].defaultStride, 1280);
  EXPECT_EQ(f[2].defaultStride, 640);
  // The last three entries are the JPEG, GRAY8 and UYVY ones, so they are counted from the end,
  // past the 4 + 5 * 6 = 34 entries before them.
  const NativeFormat& jpeg = f[f.size() - 3];
  EXPECT_EQ(jpeg.defaultStride, 0);
  // rfind with position 0 tests for a prefix: the platform format starts with the media type.
  EXPECT_EQ(jpeg.platformFormat.rfind("image/jpeg", 0), 0u) << jpeg.platformFormat;
  EXPECT_NE(f[f.size() - 2].platformFormat.find("interleaved"), std::string::npos);
}

TEST(CaptureDevices, PixelFormatsTakeTheTableNames) {
  // The width is 642 for the stride check at the end: 642 * 3 = 1926 is not a multiple of 4 and
  // becomes 1928, while 640 * 3 = 1920 would need no padding.
  useDevices(
      "camera: Many = video/x-raw,format={BGRx,RGBx,BGRA,BGR,RGB,RGB16,RGB15,RGB8P,VUYA,YUY2,YVYU,"
      "UYVY,NV12,YV12,I420,YUV9,P010_10LE,v210,NV21,GRAY8},width=642,height=10,framerate=30/1;"
      " video/x-h264,stream-format=byte-stream,width=640,height=480,framerate=30/1");
  std::vector<CaptureDevice> cameras = listCaptureDevices(DeviceKind::VIDEO);
  ASSERT_EQ(cameras.size(), 1u);
  std::vector<std::string> got;
  for (const NativeFormat& f : cameras[0].formats) got.push_back(f.subtype);
  // Entries stand in caps order, 20 raw formats and then H264. Several formats may share a name,
  // as BGRx and RGBx do, and NV21 and GRAY8 have none.
  std::vector<std::string> want = {"RGB32",     "RGB32",     "ARGB32", "RGB24", "RGB24", "RGB565",
                                   "RGB555",    "RGB8",      "AYUV",   "YUY2",  "YVYU",  "UYVY",
                                   "NV12",      "YV12",      "I420",   "YVU9",  "P010",  "v210",
                                   "<unknown>", "<unknown>", "H264"};
  EXPECT_EQ(got, want);
  // 24-bit rows are padded to a multiple of 4 bytes.
  EXPECT_EQ(cameras[0].formats[3].defaultStride, 1928);
}

TEST(CaptureEncoders, HardwareFirstThenByRankNamedByLongName) {
  for (EncoderKind kind : {EncoderKind::H264, EncoderKind::AAC}) {
    std::vector<EncoderInfo> list = listEncoders(kind);
    ASSERT_FALSE(list.empty());
    auto hardwareEnd = std::find_if(list.begin(), list.end(), [](auto& e) { return !e.hardware; });
    // With the first software encoder found, no hardware one may follow it. If the list holds one
    // sort only, the check passes.
    EXPECT_TRUE(std::none_of(hardwareEnd, list.end(), [](auto& e) { return e.hardware; }));
    // Gives the end of the list for an absent id. Since end compares greater than any position,
    // presence is asserted before two positions are compared.
    auto at = [&](const char* id) {
      return std::find_if(list.begin(), list.end(), [&](auto& e) { return e.id == id; });
    };
    if (kind == EncoderKind::H264) {
      ASSERT_NE(at("x264enc"), list.end());
      EXPECT_EQ(at("x264enc")->name, u"x264 H.264 Encoder");
      ASSERT_NE(at("openh264enc"), list.end());
      EXPECT_LT(at("x264enc"), at("openh264enc"));  // primary before marginal
      // h264parse handles H.264 but does not encode it, and voaacenc belongs to the other kind.
      EXPECT_EQ(at("h264parse"), list.end());
      EXPECT_EQ(at("voaacenc"), list.end());
    } else {
      ASSERT_NE(at("voaacenc"), list.end());
      ASSERT_NE(at("avenc_aac"), list.end());  // no rank, still an encoder
      EXPECT_LT(at("voaacenc"), at("avenc_aac"));
      EXPECT_EQ(at("x264enc"), list.end());
      EXPECT_EQ(at("lamemp3enc"), list.end());
    }
  }
}

}  // namespace
