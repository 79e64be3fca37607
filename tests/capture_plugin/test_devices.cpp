// A GStreamer plugin for tests only: a device provider whose cameras and
// microphones are test sources, described by the environment variable
// TAVRINE_TEST_DEVICES, one line each, in the order they are listed:
//
//   camera: USB Cam = video/x-raw,format=YUY2,width=640,height=480,framerate=30/1
//   microphone: Test Mic
//   live: no          every source runs as fast as it can (default: in real time)
//   buffers: 30       every source ends after that many buffers (default: never)
//
// A camera's caps are any caps text; it delivers raw video through
// videotestsrc, or JPEG when its first structure is image/jpeg. A
// microphone delivers audiotestsrc's sine, in its caps when given. The
// provider hides the system's own providers, so no real device shows up.
// Loaded from the build through GST_PLUGIN_PATH; never installed.
#include <gst/gst.h>

#define PACKAGE "tavrine"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Line {
  std::string key, value;
};

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::vector<Line> descriptionLines() {
  std::vector<Line> out;
  const char* text = g_getenv("TAVRINE_TEST_DEVICES");
  if (!text) return out;
  std::string all(text);
  size_t at = 0;
  while (at <= all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    out.push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
  }
  return out;
}

}  // namespace

extern "C" {

typedef struct {
  GstDevice parent;
  gboolean video;
  gboolean live;
  gint buffers;
  gboolean jpeg;
} TavTestDevice;
typedef struct {
  GstDeviceClass parent_class;
} TavTestDeviceClass;

G_DEFINE_TYPE(TavTestDevice, tav_test_device, GST_TYPE_DEVICE)

static GstElement* tav_test_device_create_element(GstDevice* device, const gchar* name) {
  TavTestDevice* self = reinterpret_cast<TavTestDevice*>(device);
  GstCaps* caps = gst_device_get_caps(device);
  gchar* capsText = gst_caps_to_string(caps);
  gst_caps_unref(caps);
  gchar* description;
  if (self->video)
    description = g_strdup_printf(
        "videotestsrc is-live=%s num-buffers=%d %s ! capsfilter caps=\"%s\"",
        self->live ? "true" : "false", self->buffers, self->jpeg ? "! jpegenc" : "", capsText);
  else
    description = g_strdup_printf(
        "audiotestsrc is-live=%s num-buffers=%d samplesperbuffer=960 ! capsfilter caps=\"%s\"",
        self->live ? "true" : "false", self->buffers, capsText);
  g_free(capsText);
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description_full(description, TRUE, nullptr,
                                                        GST_PARSE_FLAG_NONE, &error);
  g_free(description);
  if (error) {
    g_warning("test device: %s", error->message);
    g_error_free(error);
  }
  if (bin && name) gst_object_set_name(GST_OBJECT(bin), name);
  return bin;
}

static void tav_test_device_class_init(TavTestDeviceClass* klass) {
  GST_DEVICE_CLASS(klass)->create_element = tav_test_device_create_element;
}
static void tav_test_device_init(TavTestDevice*) {}

typedef struct {
  GstDeviceProvider parent;
} TavTestProvider;
typedef struct {
  GstDeviceProviderClass parent_class;
} TavTestProviderClass;

G_DEFINE_TYPE(TavTestProvider, tav_test_provider, GST_TYPE_DEVICE_PROVIDER)

static GList* tav_test_provider_probe(GstDeviceProvider*) {
  std::vector<Line> lines = descriptionLines();
  gboolean live = TRUE;
  gint buffers = -1;
  for (const Line& l : lines) {
    if (l.key == "live") live = l.value != "no";
    if (l.key == "buffers") buffers = std::atoi(l.value.c_str());
  }
  GList* devices = nullptr;
  for (const Line& l : lines) {
    bool video = l.key == "camera";
    if (!video && l.key != "microphone") continue;
    size_t eq = l.value.find('=');
    std::string name = trim(l.value.substr(0, eq));
    std::string capsText = eq == std::string::npos ? std::string() : trim(l.value.substr(eq + 1));
    if (capsText.empty())
      capsText = video ? "video/x-raw,format=I420,width=320,height=240,framerate=30/1"
                       : "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=1";
    GstCaps* caps = gst_caps_from_string(capsText.c_str());
    if (!caps) {
      g_warning("test device %s: caps do not parse: %s", name.c_str(), capsText.c_str());
      continue;
    }
    auto* device = static_cast<TavTestDevice*>(
        g_object_new(tav_test_device_get_type(), "display-name", name.c_str(), "caps", caps,
                     "device-class", video ? "Video/Source" : "Audio/Source", nullptr));
    device->video = video;
    device->live = live;
    device->buffers = buffers;
    device->jpeg = gst_structure_has_name(gst_caps_get_structure(caps, 0), "image/jpeg");
    gst_caps_unref(caps);
    devices = g_list_append(devices, gst_object_ref_sink(device));
  }
  return devices;
}

static void tav_test_provider_class_init(TavTestProviderClass* klass) {
  GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
  provider->probe = tav_test_provider_probe;
  gst_device_provider_class_set_static_metadata(provider, "Tavrine test devices",
                                                "Source/Video/Audio",
                                                "Test cameras and microphones", "Tavrine");
}

static void tav_test_provider_init(TavTestProvider* self) {
  static const char* const SYSTEM_PROVIDERS[] = {
      "v4l2deviceprovider",     "pulsedeviceprovider",   "alsadeviceprovider",
      "pipewiredeviceprovider", "uvch264deviceprovider", "decklinkdeviceprovider",
      "osxaudiodeviceprovider", "jackdeviceprovider",    "libcameraprovider",
  };
  for (const char* name : SYSTEM_PROVIDERS)
    gst_device_provider_hide_provider(GST_DEVICE_PROVIDER(self), name);
}

static gboolean plugin_init(GstPlugin* plugin) {
  return gst_device_provider_register(plugin, "tavrinetestdeviceprovider", GST_RANK_PRIMARY + 100,
                                      tav_test_provider_get_type());
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, tavrinetestdevices,
                  "Test cameras and microphones", plugin_init, "1.0", "LGPL", "tavrine",
                  "https://example.invalid/tavrine")

}  // extern "C"
