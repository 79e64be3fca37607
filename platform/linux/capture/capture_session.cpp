// The one running capture pipeline and its control thread. The thread
// takes the pipeline to PLAYING and then reads its bus until the pipeline
// ends: a stop request (an application message on the bus), the end of
// the stream or an error. A recording that writes a file is ended by an
// end-of-stream event so that the muxer writes its movie box; the thread
// waits for it without a time limit. The UI thread publishes the stop
// request and reads the two times; everything else belongs to the thread
// until it has been joined.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/linux/capture/capture_pipeline.h"
#include "platform/log.h"
#include "platform/thread_name.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

constexpr const char* STOP_MESSAGE = "tavrine-capture-stop";

// 100-nanosecond units of a clock that never jumps.
int64_t now100ns() { return g_get_monotonic_time() * 10; }

struct Session {
  std::thread control;
  ElementPtr pipeline;
  Handle<GstBus, gst_object_unref> bus;
  Fd file;
  std::u16string path;
  PipelineKind kind = PIPELINE_VIDEO_PREVIEW;
  std::atomic<bool> stopRequested{false};
  std::atomic<int64_t> startTime{0};  // when the sources started; 0: not yet
  std::atomic<int64_t> endTime{0};    // when the pipeline ended by itself; 0: it did not
  bool failed = false;                // an error ended it; the control thread's until joined
  bool fileMade = false;              // of the pipeline stopped last
};
Session session;

// A recording's log lines name its file.
std::string logPath() { return session.file ? text::utf16ToUtf8(session.path) : std::string(); }

void logError(GstMessage* message) {
  if (!loggingEnabled()) return;
  GError* raw = nullptr;
  gst_message_parse_error(message, &raw, nullptr);
  Handle<GError, g_error_free> error(raw);
  std::string why = GST_MESSAGE_SRC(message) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : "";
  why += why.empty() ? "" : ": ";
  why += error ? error->message : "error";
  logFailure(session.file ? "Capture recording" : "Capture pipeline", logPath(), why);
}

void runControl() {
  setThreadName("Media Session Control");
  GstElement* pipeline = session.pipeline.get();
  GstBus* bus = session.bus.get();
  bool writesFile = static_cast<bool>(session.file);
  if (!session.stopRequested.load() &&
      gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // The bus says why, when an element posted its error.
    Handle<GstMessage, gst_message_unref> error(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR));
    if (error)
      logError(error.get());
    else
      logFailure(writesFile ? "Capture recording" : "Capture pipeline", logPath(),
                 "the pipeline cannot start");
    session.failed = true;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return;
  }
  bool ending = false;
  for (bool running = true; running;) {
    Handle<GstMessage, gst_message_unref> message(gst_bus_timed_pop(bus, GST_CLOCK_TIME_NONE));
    if (!message) break;
    switch (GST_MESSAGE_TYPE(message.get())) {
      case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message.get()) == GST_OBJECT(pipeline)) {
          GstState state;
          gst_message_parse_state_changed(message.get(), nullptr, &state, nullptr);
          int64_t none = 0;
          if (state == GST_STATE_PLAYING)
            session.startTime.compare_exchange_strong(none, now100ns());
        }
        break;
      case GST_MESSAGE_APPLICATION:
        if (!gst_message_has_name(message.get(), STOP_MESSAGE)) break;
        // Only a file with recorded media needs its end written.
        if (writesFile && session.startTime.load() != 0 && !ending) {
          ending = true;
          gst_element_send_event(pipeline, gst_event_new_eos());
        } else if (!ending) {
          running = false;
        }
        break;
      case GST_MESSAGE_ERROR:
        logError(message.get());
        session.failed = true;
        if (!session.stopRequested.load()) session.endTime.store(now100ns());
        running = false;
        break;
      case GST_MESSAGE_EOS:
        if (!session.stopRequested.load()) session.endTime.store(now100ns());
        running = false;
        break;
      default: break;
    }
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
}

}  // namespace

bool startPipeline(const PipelineRequest& request) {
  if (session.control.joinable()) return false;
  session.fileMade = false;
  BuiltPipeline built = buildPipeline(request);
  if (!built.pipeline) return false;
  session.bus.reset(gst_element_get_bus(built.pipeline.get()));
  session.pipeline = std::move(built.pipeline);
  session.file = std::move(built.file);
  session.path = request.outputPath;
  session.kind = request.kind;
  session.stopRequested.store(false);
  session.failed = false;
  session.fileMade = false;
  session.startTime.store(0);
  session.endTime.store(0);
  session.control = std::thread(runControl);
  return true;
}

int64_t stopPipeline() {
  session.fileMade = false;
  if (!session.control.joinable()) return 0;
  int64_t stoppedAt = now100ns();
  session.stopRequested.store(true);
  gst_bus_post(session.bus.get(),
               gst_message_new_application(nullptr, gst_structure_new_empty(STOP_MESSAGE)));
  session.control.join();
  int64_t start = session.startTime.load();
  int64_t end = session.endTime.load();
  if (end == 0 || end > stoppedAt) end = stoppedAt;
  int64_t elapsed = start != 0 && end > start ? end - start : 0;
  // A recording whose sources never started holds no media: no file stays.
  bool empty = session.file && start == 0;
  if (empty) logFailure("Capture recording", logPath(), "stopped before the sources started");
  // One that an error ended stays as far as it was written, but is not
  // a finished recording.
  session.fileMade = session.file && start != 0 && !session.failed;
  session.pipeline.reset();
  session.bus.reset();
  session.file.reset();
  if (empty) ::unlink(text::utf16ToUtf8(session.path).c_str());
  if (session.kind == PIPELINE_PHOTO_PREVIEW) frameGrabberShutDown();
  dropPreviewFrame();
  return elapsed;
}

bool pipelineHeld() { return session.control.joinable(); }

bool recordingFileMade() { return session.fileMade; }

// The capture window scales the kept frames to its size itself.
void resizePreview(int, int) {}

}  // namespace tav::platform
