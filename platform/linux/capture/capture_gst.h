// What the GStreamer capture files share: start-up, owning handles and
// the device object behind CaptureSource.
#pragma once
#include <gst/gst.h>

#include <string>

#include "platform/capture.h"
#include "platform/handle.h"

namespace tav::platform {

// Starts GStreamer once per process; false when it cannot start.
bool gstReady();

using GstObjectPtr = Handle<GstObject, gst_object_unref>;
using ElementPtr = Handle<GstElement, gst_object_unref>;
using CapsPtr = Handle<GstCaps, gst_caps_unref>;
using GCharPtr = Handle<gchar, g_free>;

struct CaptureSource {
  GstDevice* device = nullptr;  // one reference, dropped with the source
};

std::shared_ptr<CaptureSource> makeCaptureSource(GstDevice* device);

// The native formats of a camera's caps, in the order the caps list them.
std::vector<NativeFormat> nativeFormatsOf(const GstCaps* caps);

}  // namespace tav::platform
