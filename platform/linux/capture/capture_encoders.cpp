// H.264 and AAC encoders: the element factories that are encoders and can
// produce the format, hardware ones first (their class says "Hardware"),
// then by rank, ties by factory name. Factories of every rank count: a
// usable encoder may carry no rank (libav's AAC encoder has none).
#include <algorithm>
#include <cstring>

#include "platform/linux/capture/capture_gst.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

bool isHardware(GstElementFactory* factory) {
  const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
  return klass && std::strstr(klass, "Hardware");
}

}  // namespace

std::vector<EncoderInfo> listEncoders(EncoderKind kind) {
  std::vector<EncoderInfo> out;
  if (!gstReady()) return out;
  bool video = kind == EncoderKind::H264;
  GList* all = gst_element_factory_list_get_elements(
      video ? GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER : GST_ELEMENT_FACTORY_TYPE_AUDIO_ENCODER,
      GST_RANK_NONE);
  CapsPtr wanted(gst_caps_from_string(video ? "video/x-h264" : "audio/mpeg, mpegversion=(int)4"));
  GList* encoders = gst_element_factory_list_filter(all, wanted.get(), GST_PAD_SRC, FALSE);
  gst_plugin_feature_list_free(all);
  std::vector<GstElementFactory*> sorted;
  for (GList* l = encoders; l; l = l->next) sorted.push_back(GST_ELEMENT_FACTORY(l->data));
  std::stable_sort(sorted.begin(), sorted.end(), [](GstElementFactory* a, GstElementFactory* b) {
    bool ha = isHardware(a), hb = isHardware(b);
    if (ha != hb) return ha;
    return gst_plugin_feature_rank_compare_func(a, b) < 0;
  });
  for (GstElementFactory* f : sorted) {
    EncoderInfo e;
    const char* longName = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_LONGNAME);
    e.name = text::utf8ToUtf16(longName ? longName : GST_OBJECT_NAME(f));
    e.id = GST_OBJECT_NAME(f);
    e.hardware = isHardware(f);
    out.push_back(std::move(e));
  }
  gst_plugin_feature_list_free(encoders);
  return out;
}

}  // namespace tav::platform
