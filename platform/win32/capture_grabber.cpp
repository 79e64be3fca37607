// The frame grabber's callback of a photo preview: one object of static
// lifetime. Every frame of the preview reaches OnProcessSampleEx on a
// framework thread; without a photo request it returns after one test of
// the flag. With one, the frame (RGB24: B, G, R bytes, rows padded to a
// multiple of 4, bottom-up when the camera's default stride is negative)
// goes to the request's photo step and the request is cleared. A second
// object ends a preview without a window: it takes the frames and keeps
// nothing, and leaves a photo request for the next photo preview.
#include <atomic>

#include "platform/win32/capture_mf.h"
#include "platform/win32/static_object.h"

namespace tav::platform {

namespace {

std::atomic<bool> photoFlag{false};

// What the grabber of the running photo preview hands frames to. Written
// before the pipeline starts, read by the framework thread while it runs.
struct Target {
  PhotoStep step = nullptr;
  void* context = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};
Target target;

class FrameGrabberCallback final
    : public StaticObject<FrameGrabberCallback, IMFSampleGrabberSinkCallback2> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {{&__uuidof(IUnknown)},
                                                      {&__uuidof(IMFClockStateSink)},
                                                      {&__uuidof(IMFSampleGrabberSinkCallback)},
                                                      {&__uuidof(IMFSampleGrabberSinkCallback2)}};

  explicit FrameGrabberCallback(bool takesPhotos) : takesPhotos_(takesPhotos) {}

  STDMETHODIMP OnClockStart(MFTIME, LONGLONG) override { return S_OK; }
  STDMETHODIMP OnClockStop(MFTIME) override { return S_OK; }
  STDMETHODIMP OnClockPause(MFTIME) override { return S_OK; }
  STDMETHODIMP OnClockRestart(MFTIME) override { return S_OK; }
  STDMETHODIMP OnClockSetRate(MFTIME, float) override { return S_OK; }
  STDMETHODIMP OnSetPresentationClock(IMFPresentationClock*) override { return S_OK; }
  STDMETHODIMP OnProcessSample(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE*, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP OnShutdown() override {
    if (takesPhotos_) photoFlag.store(false, std::memory_order_release);
    return S_OK;
  }
  STDMETHODIMP OnProcessSampleEx(REFGUID, DWORD, LONGLONG, LONGLONG, const BYTE* bytes, DWORD size,
                                 IMFAttributes*) override {
    if (!takesPhotos_ || !photoFlag.load(std::memory_order_acquire)) return S_OK;
    if (target.step) {
      RgbFrame frame;
      frame.width = target.width;
      frame.height = target.height;
      frame.stride = (3 * target.width + 3) / 4 * 4;
      frame.pixels = bytes;
      frame.size = size;
      target.step(target.context, frame);
    }
    photoFlag.store(false, std::memory_order_release);
    return S_OK;
  }

 private:
  const bool takesPhotos_;
};

FrameGrabberCallback photoCallback(true);
FrameGrabberCallback discardingCallback(false);

}  // namespace

namespace mf {

IMFSampleGrabberSinkCallback2* frameGrabber(const PipelineRequest& request, uint32_t width,
                                            uint32_t height) {
  target = {request.photoStep, request.photoContext, width, height};
  return &photoCallback;
}

IMFSampleGrabberSinkCallback2* discardingGrabber() { return &discardingCallback; }

}  // namespace mf

void requestPhoto() { photoFlag.store(true, std::memory_order_release); }
bool photoRequested() { return photoFlag.load(std::memory_order_acquire); }

}  // namespace tav::platform
