// The parts of the capture pipeline, shared by the files that build and
// run it: the graph of a request, the preview sink and the frame grabber.
#pragma once
#include "platform/linux/capture/capture_gst.h"

namespace tav::platform {

// The pipeline of a request, or null when it has no device the kind needs
// or an element the kind cannot do without is missing. `file` is the open
// MP4 file when the recording writes one (it has the encoders it needs).
struct BuiltPipeline {
  ElementPtr pipeline;
  Fd file;
};
BuiltPipeline buildPipeline(const PipelineRequest& request);

// The end of the preview branch (its sink pad takes any raw video).
GstElement* makePreviewSink(const PipelineRequest& request);
// The end of the frame grabber branch of a photo preview.
GstElement* makeFrameGrabber(const PipelineRequest& request);
// Forgets the latest preview frame; after a pipeline has stopped.
void dropPreviewFrame();
// A photo preview has ended: a pending photo request is cleared.
void frameGrabberShutDown();

}  // namespace tav::platform
