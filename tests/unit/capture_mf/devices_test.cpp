// Device and encoder lists of the Media Foundation backend, from the
// tests' synthetic cameras and from encoder lists the tests hand out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/capture_mf/mf_fixture.h"
#include "text/utf.h"

namespace tav::test {
namespace {

using platform::CaptureDevice;
using platform::DeviceKind;
using platform::EncoderInfo;
using platform::EncoderKind;

class DeviceListTest : public MediaTest {};

TEST_F(DeviceListTest, CamerasComeInOrderWithEachNativeType) {
  // A subtype outside the name table: a four-character code no table entry has.
  GUID odd = MFVideoFormat_NV12;
  // Subtype GUIDs made from a four-character code differ only in Data1, so this is still a
  // well-formed subtype. The listing must keep it and name it "<unknown>" instead of dropping it.
  odd.Data1 = MAKEFOURCC('Q', 'Q', 'Q', 'Q');
  // The sixth value of each type is its stride. 0 stands for a missing attribute, so 640 pixels of
  // RGB32 must come back as -(640 * 4) = -2560, while -1924 and 320 must come back as given.
  offeredCameras().push_back(makeSyntheticCamera(
      L"USB Cam", {
                      {MFVideoFormat_RGB32, 640, 480, 30, 1, 0, MFVideoInterlace_Progressive},
                      {MFVideoFormat_NV12, 320, 240, 15, 2, 0, MFVideoInterlace_Progressive},
                      {MFVideoFormat_YUY2, 1280, 720, 30000, 1001, 0,
                       MFVideoInterlace_FieldInterleavedUpperFirst},
                      {MFVideoFormat_RGB24, 641, 480, 30, 1, -1924, MFVideoInterlace_Progressive},
                      {odd, 160, 120, 5, 1, 320, MFVideoInterlace_Progressive},
                  }));
  // One native type with nothing filled in, which the check further down expects to be listed as
  // RGB24. The accented letter shows that names outside ASCII survive.
  offeredCameras().push_back(makeSyntheticCamera(L"USB Cam 2 \u00e9", {{}}));

  std::vector<CaptureDevice> cameras = platform::listCaptureDevices(DeviceKind::VIDEO);
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0].name, u"USB Cam");
  EXPECT_EQ(cameras[1].name, u"USB Cam 2 \u00e9");
  ASSERT_EQ(cameras[0].formats.size(), 5u);
  struct Expected {
    uint32_t w, h, num, den;
    const char* subtype;
    bool interlaced;
    int32_t stride;
  };
  // Without a stride attribute the stride rule applies: RGB rows are
  // stored bottom-up, the YUV formats top-down.
  const Expected expected[] = {
      {640, 480, 30, 1, "RGB32", false, -2560},     {320, 240, 15, 2, "NV12", false, 320},
      {1280, 720, 30000, 1001, "YUY2", true, 2560}, {641, 480, 30, 1, "RGB24", false, -1924},
      {160, 120, 5, 1, "<unknown>", false, 320},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    const platform::NativeFormat& f = cameras[0].formats[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(f.width, e.w);
    EXPECT_EQ(f.height, e.h);
    EXPECT_EQ(f.rateNumerator, e.num);
    EXPECT_EQ(f.rateDenominator, e.den);
    EXPECT_EQ(f.subtype, e.subtype);
    EXPECT_EQ(f.interlaced, e.interlaced);
    EXPECT_EQ(f.defaultStride, e.stride);
    // The format is identified by the index of its native type as text, "0" to "4" here, so
    // leaving out a type would shift the ones after it.
    EXPECT_EQ(f.platformFormat, std::to_string(i));
  }
  ASSERT_EQ(cameras[1].formats.size(), 1u);
  EXPECT_EQ(cameras[1].formats[0].subtype, "RGB24");
  // Listing opened each camera and shut it down again.
  EXPECT_EQ(cameraCounters().alive.load(), 0);
  // The fixture hands out its cameras only when asked for video capture sources, so none of the
  // two may turn up as a microphone.
  EXPECT_TRUE(platform::listCaptureDevices(DeviceKind::AUDIO).empty());
}

// What the encoder listing asked for, pass by pass.
struct EnumCall {
  GUID category;
  UINT32 flags;
  GUID outputSubtype;
};
// In call order, so that index 0 is the first pass. It has to be cleared before a listing whose
// passes are counted.
std::vector<EnumCall> g_calls;
// Activation objects handed out by the pass with these flags.
UINT32 g_answeringFlags = 0;
std::vector<ComPtr<IMFActivate>> g_transforms;

// Takes the place of MFTEnumEx. Every call is recorded, but only the pass whose flags equal
// g_answeringFlags gets the transforms; the others succeed with a null array and a count of 0,
// which is how a pass that finds nothing looks.
HRESULT WINAPI recordedEnum(GUID category, UINT32 flags, const MFT_REGISTER_TYPE_INFO*,
                            const MFT_REGISTER_TYPE_INFO* output, IMFActivate*** out,
                            UINT32* count) {
  g_calls.push_back({category, flags, output ? output->guidSubtype : GUID_NULL});
  *out = nullptr;
  *count = 0;
  if (flags != g_answeringFlags || g_transforms.empty()) return S_OK;
  // As with MFTEnumEx, the caller releases each item and frees the array with CoTaskMemFree. The
  // AddRef below gives it references of its own, so g_transforms stays valid for the next listing.
  auto** items = static_cast<IMFActivate**>(
      CoTaskMemAlloc(sizeof(IMFActivate*) * g_transforms.size()));
  for (size_t i = 0; i < g_transforms.size(); ++i) {
    items[i] = g_transforms[i].Get();
    items[i]->AddRef();
  }
  *out = items;
  *count = static_cast<UINT32>(g_transforms.size());
  return S_OK;
}

class EncoderListTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    g_calls.clear();
    g_transforms.clear();
    // Real transforms of the machine stand in for encoders: the listing
    // only reads their attributes.
    ASSERT_EQ(MFStartup(MF_VERSION, MFSTARTUP_LITE), S_OK);
    IMFActivate** found = nullptr;
    UINT32 n = 0;
    MFTEnumEx(MFT_CATEGORY_VIDEO_DECODER, MFT_ENUM_FLAG_SYNCMFT, nullptr, nullptr, &found, &n);
    // The enumeration's reference moves into the ComPtr without another AddRef, so only the array
    // itself is left to free.
    for (UINT32 i = 0; i < n; ++i) *g_transforms.emplace_back().GetAddressOf() = found[i];
    CoTaskMemFree(found);
    MFShutdown();
    // A skip in SetUp keeps the test body from running, while TearDown still follows.
    if (g_transforms.size() < 2) GTEST_SKIP() << "fewer than two transforms to hand out";
    g_transforms.resize(2);
    g_transforms[0]->SetString(MFT_FRIENDLY_NAME_Attribute, L"Hardware H.264 Encoder");
    // Only the first transform is marked as hardware. The second was found by a search for
    // synchronous transforms alone and keeps its own flags, so the test can tell the two apart.
    g_transforms[0]->SetUINT32(MF_TRANSFORM_FLAGS_Attribute, MFT_ENUM_FLAG_HARDWARE);
    g_transforms[1]->SetString(MFT_FRIENDLY_NAME_Attribute, L"Software H.264 Encoder");
    platform::media::calls().enumTransforms = recordedEnum;
  }
  void TearDown() override {
    // The activation objects are released before the base class ends COM.
    g_transforms.clear();
    MediaTest::TearDown();
  }
};

TEST_F(EncoderListTest, HardwarePassFirstThenSoftwareOnlyWhenItListsNothing) {
  // The two passes differ only in bit 0x4, MFT_ENUM_FLAG_HARDWARE: 0x47 has it and 0x43 does not.
  // Answering 0x47 means that the first pass finds something, so a second call would be an error.
  g_answeringFlags = 0x47;
  std::vector<EncoderInfo> found = platform::listEncoders(EncoderKind::H264);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].flags, 0x47u);
  EXPECT_EQ(g_calls[0].category, MFT_CATEGORY_VIDEO_ENCODER);
  EXPECT_EQ(g_calls[0].outputSubtype, MFVideoFormat_H264);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, u"Hardware H.264 Encoder");
  EXPECT_TRUE(found[0].hardware);
  EXPECT_EQ(found[1].name, u"Software H.264 Encoder");
  EXPECT_FALSE(found[1].hardware);
  EXPECT_FALSE(found[0].id.empty());
  EXPECT_NE(found[0].id, found[1].id);

  g_calls.clear();
  // Now the 0x47 pass comes back empty, so the listing must go on to 0x43 and return what that one
  // finds.
  g_answeringFlags = 0x43;
  found = platform::listEncoders(EncoderKind::AAC);
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].flags, 0x47u);
  EXPECT_EQ(g_calls[1].flags, 0x43u);
  EXPECT_EQ(g_calls[1].category, MFT_CATEGORY_AUDIO_ENCODER);
  EXPECT_EQ(g_calls[1].outputSubtype, MFAudioFormat_AAC);
  EXPECT_EQ(found.size(), 2u);

  // Neither pass uses the flags 0, so both find nothing and the result must be an empty list.
  g_answeringFlags = 0;
  EXPECT_TRUE(platform::listEncoders(EncoderKind::H264).empty());
}

}  // namespace
}  // namespace tav::test
