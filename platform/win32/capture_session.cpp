// The one running media session and its control thread ("Media Session
// Control"). The UI thread builds the topology and starts the thread; the
// thread creates the session, gives it the topology, starts it when the
// topology is ready and reads its events until the session has closed,
// then tears the graph down. stopPipeline asks a started session to stop
// (its stopped event closes it) and any other to close, and waits for the
// thread without a time limit. The session, the renderer's display
// control and the request flags are published under one lock, so the UI
// thread never reads them half-written or after the teardown released
// them.
#include <evr.h>
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log.h"
#include "platform/thread_name.h"
#include "platform/win32/capture_calls.h"
#include "platform/win32/capture_mf.h"
#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

// MR_VIDEO_RENDER_SERVICE, which mingw-w64 keeps in a library of its own.
constexpr GUID VIDEO_RENDER_SERVICE = {
    0x1092a86c, 0xab1a, 0x459a, {0xa3, 0x36, 0x83, 0x1f, 0xbc, 0x4d, 0x11, 0xff}};

struct Session {
  std::thread control;
  bool frameworkStarted = false;
  PipelineKind kind = PIPELINE_VIDEO_PREVIEW;
  std::u16string outputPath;  // the recording's file, when it has a sink
  std::mutex lock;
  // Published by the control thread, under `lock`.
  ComPtr<IMFMediaSession> session;
  ComPtr<IMFVideoDisplayControl> display;
  bool stopRequested = false;
  bool startRequested = false;
  std::atomic<int64_t> startTime{0};  // the sources started; 0: not yet
  std::atomic<int64_t> endTime{0};    // the session ended by itself; 0: it did not
  HRESULT failure = S_OK;             // what ended the session; the control thread's until joined
  bool fileMade = false;              // of the pipeline stopped last
};
Session state;

int64_t systemTime() { return MFGetSystemTime(); }

void logSessionFailure(HRESULT hr) {
  char text[48];
  std::snprintf(text, sizeof text, "the media session failed (0x%08lX)",
                static_cast<unsigned long>(hr));
  bool recording = !state.outputPath.empty();
  logFailure(recording ? "Capture recording" : "Capture pipeline",
             recording ? text::utf16ToUtf8(state.outputPath) : std::string(), text);
}

void shutDownTransform(ComPtr<IMFTransform>& t) {
  if (t) MFShutdownObject(t.Get());
  t.Reset();
}

void closeDevice(std::shared_ptr<CaptureSource>& device, ComPtr<IMFMediaSource>& source) {
  if (device)
    mf::closeSource(*device, source.Get());
  else if (source)
    source->Shutdown();
  source.Reset();
  device.reset();
}

// Everything the graph holds, in the teardown's order.
void releaseGraph(mf::Graph& g) {
  closeDevice(g.audioDevice, g.audioSource);
  closeDevice(g.videoDevice, g.videoSource);
  if (g.aggregate) g.aggregate->Shutdown();
  g.aggregate.Reset();
  shutDownTransform(g.converter);
  shutDownTransform(g.videoEncoder);
  shutDownTransform(g.audioEncoder);
  if (g.sink) g.sink->Shutdown();
  g.sink.Reset();
}

// One event; false when the loop ends.
bool handleEvent(IMFMediaSession* session, IMFMediaEvent* event, bool renderer) {
  MediaEventType type = MEUnknown;
  HRESULT status = S_OK;
  if (HRESULT hr = event->GetType(&type); FAILED(hr)) status = hr;
  if (SUCCEEDED(status)) {
    if (HRESULT hr = event->GetStatus(&status); FAILED(hr)) status = hr;
  }
  if (FAILED(status)) {
    state.failure = status;
    return false;
  }
  switch (type) {
    case MESessionTopologyStatus: {
      UINT32 topologyStatus = 0;
      if (FAILED(event->GetUINT32(MF_EVENT_TOPOLOGY_STATUS, &topologyStatus))) return true;
      if (topologyStatus == MF_TOPOSTATUS_READY) {
        ComPtr<IMFVideoDisplayControl> display;
        if (renderer) MFGetService(session, VIDEO_RENDER_SERVICE, IID_PPV_ARGS(&display));
        std::lock_guard<std::mutex> hold(state.lock);
        state.display = display;
        if (state.stopRequested) return SUCCEEDED(session->Close());
        PROPVARIANT position;
        PropVariantInit(&position);  // VT_EMPTY: from the current position
        state.startRequested = true;
        return SUCCEEDED(session->Start(&GUID_NULL, &position));
      }
      if (topologyStatus == MF_TOPOSTATUS_STARTED_SOURCE) {
        int64_t none = 0;
        state.startTime.compare_exchange_strong(none, systemTime());
      }
      return true;
    }
    case MESessionStopped: return SUCCEEDED(session->Close());
    case MESessionEnded: state.endTime.store(systemTime()); return SUCCEEDED(session->Stop());
    case MESessionClosed: return false;
    default: return true;
  }
}

void runControl(mf::Graph graph) {
  setThreadName("Media Session Control");
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
  ComPtr<IMFMediaSession> session;
  bool run = false;
  if (SUCCEEDED(media::createMediaSession(nullptr, &session)) && session) {
    std::lock_guard<std::mutex> hold(state.lock);
    // A stop that came first finds no session and only waits for the end.
    if (!state.stopRequested) {
      state.session = session;
      HRESULT hr = graph.topology
                       ? session->SetTopology(MFSESSION_SETTOPOLOGY_IMMEDIATE, graph.topology.Get())
                       : E_POINTER;
      run = hr == S_OK;
      if (!run) state.failure = FAILED(hr) ? hr : E_FAIL;
    }
  } else {
    state.failure = E_FAIL;
  }
  while (run) {
    ComPtr<IMFMediaEvent> event;
    if (FAILED(session->GetEvent(0, &event)) || !event) break;
    run = handleEvent(session.Get(), event.Get(), graph.renderer);
  }
  {
    std::lock_guard<std::mutex> hold(state.lock);
    if (!state.stopRequested && state.endTime.load() == 0) state.endTime.store(systemTime());
    state.session.Reset();
    state.display.Reset();
  }
  releaseGraph(graph);
  graph.topology.Reset();
  if (session) session->Shutdown();
  session.Reset();
  if (FAILED(state.failure)) logSessionFailure(state.failure);
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace

bool startPipeline(const PipelineRequest& request) {
  if (state.control.joinable()) return false;
  state.fileMade = false;
  bool recording = request.kind == PIPELINE_RECORDING;
  auto logNoFile = [&](const char* why) {
    if (recording) logFailure("Capture recording", text::utf16ToUtf8(request.outputPath), why);
  };
  if (!request.camera && !(recording && request.microphone)) {
    logNoFile("no camera and no microphone");
    return false;
  }
  if (!media::startFramework()) {
    logNoFile("Media Foundation cannot start");
    return false;
  }
  mf::Graph graph = mf::buildTopology(request);
  if (!graph.topology) {
    releaseGraph(graph);
    MFShutdown();
    return false;
  }
  state.frameworkStarted = true;
  state.kind = request.kind;
  state.outputPath = graph.sink ? request.outputPath : std::u16string();
  state.stopRequested = false;
  state.startRequested = false;
  state.failure = S_OK;
  state.startTime.store(0);
  state.endTime.store(0);
  state.control = std::thread(runControl, std::move(graph));
  return true;
}

int64_t stopPipeline() {
  state.fileMade = false;
  if (!state.control.joinable()) return 0;
  int64_t stoppedAt = systemTime();
  {
    std::lock_guard<std::mutex> hold(state.lock);
    state.stopRequested = true;
    if (state.session) {
      if (state.startRequested)
        state.session->Stop();
      else
        state.session->Close();
    }
  }
  state.control.join();
  int64_t start = state.startTime.load();
  int64_t end = state.endTime.load();
  if (end == 0 || end > stoppedAt) end = stoppedAt;
  int64_t elapsed = start != 0 && end > start ? end - start : 0;
  if (state.frameworkStarted) MFShutdown();
  state.frameworkStarted = false;
  // A recording whose sources never started holds no media: no file stays.
  if (!state.outputPath.empty() && start == 0) {
    DeleteFileW(text::wide(state.outputPath));
    logFailure("Capture recording", text::utf16ToUtf8(state.outputPath),
               "stopped before the sources started");
  }
  // One that a failure ended stays as far as it was written, but is not a
  // finished recording.
  state.fileMade = !state.outputPath.empty() && start != 0 && SUCCEEDED(state.failure);
  state.outputPath.clear();
  return elapsed;
}

bool pipelineHeld() { return state.control.joinable(); }

bool recordingFileMade() { return state.fileMade; }

void resizePreview(int width, int height) {
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.display) return;
  RECT area{0, 0, width, height};
  state.display->SetVideoPosition(nullptr, &area);
}

// The framework's renderer draws the preview itself: no frames are kept.
struct PreviewFrame {};
void previewFrameRelease(PreviewFrame* frame) { delete frame; }
PreviewFramePtr latestPreviewFrame() { return nullptr; }
PreviewPixels previewPixels(const PreviewFrame&) { return {}; }

}  // namespace tav::platform
