// Cameras and microphones from a device monitor, in its order (providers
// by rank, each provider's devices as it lists them).
#include <mutex>

#include "platform/linux/capture/capture_gst.h"
#include "text/utf.h"

namespace tav::platform {

bool gstReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = gst_init_check(nullptr, nullptr, nullptr); });
  return ready;
}

std::shared_ptr<CaptureSource> makeCaptureSource(GstDevice* device) {
  auto* source = new CaptureSource{GST_DEVICE(gst_object_ref(device))};
  return std::shared_ptr<CaptureSource>(source, [](CaptureSource* s) {
    gst_object_unref(s->device);
    delete s;
  });
}

std::vector<CaptureDevice> listCaptureDevices(DeviceKind kind) {
  std::vector<CaptureDevice> out;
  if (!gstReady()) return out;
  Handle<GstDeviceMonitor, gst_object_unref> monitor(gst_device_monitor_new());
  bool video = kind == DeviceKind::VIDEO;
  gst_device_monitor_add_filter(monitor.get(), video ? "Video/Source" : "Audio/Source", nullptr);
  // Probing lists what is there now; the monitor is never started.
  GList* devices = gst_device_monitor_get_devices(monitor.get());
  for (GList* l = devices; l; l = l->next) {
    GstDevice* device = GST_DEVICE(l->data);
    CaptureDevice d;
    GCharPtr name(gst_device_get_display_name(device));
    d.name = text::utf8ToUtf16(name ? name.get() : "");
    if (video) {
      CapsPtr caps(gst_device_get_caps(device));
      d.formats = nativeFormatsOf(caps.get());
    }
    d.source = makeCaptureSource(device);
    out.push_back(std::move(d));
  }
  g_list_free_full(devices, gst_object_unref);
  return out;
}

}  // namespace tav::platform
