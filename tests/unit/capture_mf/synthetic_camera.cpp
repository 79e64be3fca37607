/*
 * Serves generated video frames through Media Foundation's own interfaces, with no device behind
 * them. The factory returns an activation object, which builds a Source on demand; the Source
 * turns the list of native types into a presentation descriptor and owns one Stream. Start queues
 * the stream's events and then its own, and from then on a sample request paints a frame in the
 * current type and queues it as an event instead of returning it. Source and Stream have a lock
 * each, taken in the order source, then stream. An empty event queue pointer is the mark of a shut
 * down object.
 */
#include "tests/unit/capture_mf/synthetic_camera.h"

#include <cstring>
#include <mutex>
#include <utility>

namespace tav::test {

namespace {

// New objects start with one reference, which their ComPtr takes over
// (mingw-w64's ComPtr::Attach would add another).

CameraCounters counters;

// Chooses the packed RGB layout for both paint and frameBytes, so the bytes written and the size
// allocated follow the same rule.
bool isRgb(const GUID& s) {
  return s == MFVideoFormat_RGB24 || s == MFVideoFormat_RGB32 || s == MFVideoFormat_ARGB32;
}
// Meaningful only once isRgb has said yes: whatever is not RGB24 counts as 4 bytes a pixel.
uint32_t rgbBytes(const GUID& s) { return s == MFVideoFormat_RGB24 ? 3 : 4; }

// Fills a frame of the type with the test picture.
void paint(const SyntheticType& t, uint8_t* out) {
  uint32_t w = t.width, h = t.height;
  if (isRgb(t.subtype)) {
    // Rows are rounded up to a multiple of 4 bytes, as in frameBytes: an RGB24 row of 65 pixels
    // has 195 bytes and takes (195 + 3) / 4 * 4 = 196.
    size_t row = (rgbBytes(t.subtype) * w + 3) / 4 * 4;
    for (uint32_t y = 0; y < h; ++y) {
      // A negative stride stores the picture's bottom row first.
      uint32_t pictureRow = t.stride < 0 ? h - 1 - y : y;
      std::memset(out + y * row, patternLevel(pictureRow, h), row);
    }
  } else if (t.subtype == MFVideoFormat_YUY2) {
    // YUY2 has two bytes a pixel, brightness first and then a colour byte, U and V by turns. Its
    // rows are stored top-down whatever the type's stride says.
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = out + (static_cast<size_t>(y) * w + x) * 2;
        p[0] = patternLevel(y, h);
        // 128 is the neutral colour value, so the picture stays grey.
        p[1] = 128;
      }
  } else if (t.subtype == MFVideoFormat_NV12) {
    // NV12 is a full plane of brightness followed by a half-size plane of paired U and V bytes: 64
    // x 48 gives 3072 bytes and then 1536.
    for (uint32_t y = 0; y < h; ++y)
      std::memset(out + static_cast<size_t>(y) * w, patternLevel(y, h), w);
    std::memset(out + static_cast<size_t>(w) * h, 128, static_cast<size_t>(w) * h / 2);
  }
}

// Describes a SyntheticType in the attributes that a client reads when it picks a format.
// currentType later finds the way back from such a media type by its subtype and frame size.
ComPtr<IMFMediaType> mediaTypeOf(const SyntheticType& t) {
  ComPtr<IMFMediaType> type;
  MFCreateMediaType(&type);
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, t.subtype);
  MFSetAttributeSize(type.Get(), MF_MT_FRAME_SIZE, t.width, t.height);
  MFSetAttributeRatio(type.Get(), MF_MT_FRAME_RATE, t.rateNumerator, t.rateDenominator);
  MFSetAttributeRatio(type.Get(), MF_MT_PIXEL_ASPECT_RATIO, 1, 1);
  type->SetUINT32(MF_MT_INTERLACE_MODE, t.interlace);
  type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
  // The same function sizes the buffer in RequestSample, so the announced sample size and the
  // delivered length agree.
  type->SetUINT32(MF_MT_SAMPLE_SIZE, static_cast<UINT32>(frameBytes(t)));
  // The attribute is unsigned, so a negative stride goes in as its two's complement bits, to be
  // read back as a signed number. With 0 the attribute is left out and the reader has to work the
  // stride out for itself.
  if (t.stride != 0) type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(t.stride));
  return type;
}

// What the test's stream and source share: a COM reference count and an
// event queue, which their Shutdown ends (events_ reset under lock_).
template <typename Interface>
class EventGenerator : public Interface {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMFMediaEventGenerator) ||
        iid == __uuidof(Interface)) {
      *out = static_cast<Interface*>(this);
      // The caller receives a reference of its own and has to release it.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because the object, refs_ included, is gone after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  STDMETHODIMP GetEvent(DWORD flags, IMFMediaEvent** event) override {
    // The call goes to a counted copy of the queue, outside the lock. GetEvent may block until an
    // event arrives, and holding lock_ meanwhile would keep the very calls that queue events, and
    // Shutdown, from running.
    ComPtr<IMFMediaEventQueue> q = queue();
    return q ? q->GetEvent(flags, event) : MF_E_SHUTDOWN;
  }
  STDMETHODIMP BeginGetEvent(IMFAsyncCallback* callback, IUnknown* state) override {
    ComPtr<IMFMediaEventQueue> q = queue();
    return q ? q->BeginGetEvent(callback, state) : MF_E_SHUTDOWN;
  }
  STDMETHODIMP EndGetEvent(IMFAsyncResult* result, IMFMediaEvent** event) override {
    ComPtr<IMFMediaEventQueue> q = queue();
    return q ? q->EndGetEvent(result, event) : MF_E_SHUTDOWN;
  }
  STDMETHODIMP QueueEvent(MediaEventType type, REFGUID ext, HRESULT status,
                          const PROPVARIANT* value) override {
    ComPtr<IMFMediaEventQueue> q = queue();
    return q ? q->QueueEventParamVar(type, ext, status, value) : MF_E_SHUTDOWN;
  }

 protected:
  EventGenerator() { MFCreateEventQueue(&events_); }
  virtual ~EventGenerator() = default;
  // Returns a counted copy, so a queue in use by one thread outlives a Shutdown on another. The
  // copy is empty after the shutdown, which the callers turn into MF_E_SHUTDOWN.
  ComPtr<IMFMediaEventQueue> queue() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }

  // Also guards what the derived classes change while running: the frame number and source pointer
  // of the stream, and the source's announced_.
  std::mutex lock_;
  ComPtr<IMFMediaEventQueue> events_;

 private:
  std::atomic<ULONG> refs_{1};
};

class Source;

class Stream final : public EventGenerator<IMFMediaStream> {
 public:
  Stream(Source* source, IMFStreamDescriptor* descriptor, std::vector<SyntheticType> types)
      : source_(source), descriptor_(descriptor), types_(std::move(types)) {}

  STDMETHODIMP GetMediaSource(IMFMediaSource** out) override;
  STDMETHODIMP GetStreamDescriptor(IMFStreamDescriptor** out) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    return descriptor_.CopyTo(out);
  }
  // The return value tells only whether the request was taken; the frame itself travels in an
  // MEMediaSample event. The lock is held throughout, so frames are queued in the order of their
  // numbers.
  STDMETHODIMP RequestSample(IUnknown* token) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    // Looked up for each request, so a type set on the descriptor's handler takes effect with the
    // next frame.
    SyntheticType t = currentType();
    size_t bytes = frameBytes(t);
    ComPtr<IMFMediaBuffer> buffer;
    ComPtr<IMFSample> sample;
    BYTE* data = nullptr;
    if (FAILED(MFCreateMemoryBuffer(static_cast<DWORD>(bytes), &buffer)) ||
        FAILED(buffer->Lock(&data, nullptr, nullptr)))
      return E_OUTOFMEMORY;
    paint(t, data);
    buffer->Unlock();
    // A new memory buffer has a current length of 0; without this the sample would look empty to
    // its reader.
    buffer->SetCurrentLength(static_cast<DWORD>(bytes));
    MFCreateSample(&sample);
    sample->AddBuffer(buffer.Get());
    // Times are in units of 100 ns: 30/1 gives 10000000 * 1 / 30 = 333333. A numerator of 0 would
    // divide by zero and gets the same length instead.
    LONGLONG duration = t.rateNumerator ? 10000000LL * t.rateDenominator / t.rateNumerator : 333333;
    // Times are multiples of the truncated duration, so at 30 frames a second frame 2 stands at
    // 666666.
    sample->SetSampleTime(frame_ * duration);
    sample->SetSampleDuration(duration);
    // The first frame after a start does not continue anything before it.
    if (frame_ == 0) sample->SetUINT32(MFSampleExtension_Discontinuity, TRUE);
    ++frame_;
    // The token goes back on the sample, which lets the requester match the frame to its request.
    if (token) sample->SetUnknown(MFSampleExtension_Token, token);
    ++counters.samples;
    return events_->QueueEventParamUnk(MEMediaSample, GUID_NULL, S_OK, sample.Get());
  }

  // Called by Source::Start with the source's lock held. Frame times begin at 0 again at every
  // start; the position in at is passed on in the event but does not shift them.
  void started(const PROPVARIANT* at) {
    std::lock_guard<std::mutex> hold(lock_);
    frame_ = 0;
    if (events_) events_->QueueEventParamVar(MEStreamStarted, GUID_NULL, S_OK, at);
  }
  void stopped() {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_) events_->QueueEventParamVar(MEStreamStopped, GUID_NULL, S_OK, nullptr);
  }
  void shutDown() {
    std::lock_guard<std::mutex> hold(lock_);
    // The queue is shut down before the pointer is dropped, since a caller blocked in GetEvent
    // holds its own copy and is woken only by the queue's Shutdown.
    if (events_) events_->Shutdown();
    events_.Reset();
    source_ = nullptr;
  }

 private:
  // The native type the stream's current type is (by size and subtype).
  SyntheticType currentType() {
    ComPtr<IMFMediaTypeHandler> handler;
    ComPtr<IMFMediaType> current;
    if (SUCCEEDED(descriptor_->GetMediaTypeHandler(&handler)) &&
        SUCCEEDED(handler->GetCurrentMediaType(&current))) {
      GUID subtype = GUID_NULL;
      UINT32 w = 0, h = 0;
      current->GetGUID(MF_MT_SUBTYPE, &subtype);
      MFGetAttributeSize(current.Get(), MF_MT_FRAME_SIZE, &w, &h);
      // The first match wins, so of two types that differ only in rate or stride the earlier one
      // is used. With no match the first type stands in, which needs a list that is not empty.
      for (const SyntheticType& t : types_)
        if (t.subtype == subtype && t.width == w && t.height == h) return t;
    }
    return types_.front();
  }

  // A plain pointer, because the source holds the stream by a counted one and a counted pointer
  // back would keep both alive for good. shutDown clears it.
  Source* source_;
  ComPtr<IMFStreamDescriptor> descriptor_;
  std::vector<SyntheticType> types_;
  LONGLONG frame_ = 0;
};

class Source final : public EventGenerator<IMFMediaSource> {
 public:
  // Needs at least one type: the first becomes the current one, so a client that sets no type
  // still gets frames.
  explicit Source(std::vector<SyntheticType> types) {
    ++counters.alive;
    // Holds the references while raw passes the bare pointers on; the stream descriptor takes its
    // own.
    std::vector<ComPtr<IMFMediaType>> made;
    std::vector<IMFMediaType*> raw;
    for (const SyntheticType& t : types) {
      made.push_back(mediaTypeOf(t));
      raw.push_back(made.back().Get());
    }
    ComPtr<IMFStreamDescriptor> sd;
    MFCreateStreamDescriptor(0, static_cast<DWORD>(raw.size()), raw.data(), &sd);
    ComPtr<IMFMediaTypeHandler> handler;
    sd->GetMediaTypeHandler(&handler);
    handler->SetCurrentMediaType(raw.front());
    IMFStreamDescriptor* sds[] = {sd.Get()};
    MFCreatePresentationDescriptor(1, sds, &descriptor_);
    // Streams of a new presentation descriptor start out deselected.
    descriptor_->SelectStream(0);
    *stream_.GetAddressOf() = new Stream(this, sd.Get(), std::move(types));
  }
  ~Source() { --counters.alive; }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  STDMETHODIMP GetCharacteristics(DWORD* out) override {
    *out = MFMEDIASOURCE_IS_LIVE;
    return queue() ? S_OK : MF_E_SHUTDOWN;
  }
  STDMETHODIMP CreatePresentationDescriptor(IMFPresentationDescriptor** out) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    // The copy is shallow: it has its own stream selection but shares the stream descriptor, and
    // that is how a type set by the client reaches Stream::currentType.
    return descriptor_->Clone(out);
  }
  // The descriptor and the time format are ignored. The order of events matters to a client: it
  // first gets the stream object, then the stream's start, then the source's.
  STDMETHODIMP Start(IMFPresentationDescriptor*, const GUID*, const PROPVARIANT* at) override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    PROPVARIANT zero;
    PropVariantInit(&zero);
    zero.vt = VT_I8;
    zero.hVal.QuadPart = 0;
    // A null or empty position, which asks to start from where the source is, becomes time 0.
    const PROPVARIANT* when = at && at->vt == VT_I8 ? at : &zero;
    // A stream is announced as new once; later starts report the same object as updated.
    events_->QueueEventParamUnk(announced_ ? MEUpdatedStream : MENewStream, GUID_NULL, S_OK,
                                stream_.Get());
    announced_ = true;
    stream_->started(when);
    return events_->QueueEventParamVar(MESourceStarted, GUID_NULL, S_OK, when);
  }
  STDMETHODIMP Stop() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    stream_->stopped();
    return events_->QueueEventParamVar(MESourceStopped, GUID_NULL, S_OK, nullptr);
  }
  // Fits GetCharacteristics, which names the source live and does not offer pausing.
  STDMETHODIMP Pause() override { return MF_E_INVALID_STATE_TRANSITION; }
  STDMETHODIMP Shutdown() override {
    std::lock_guard<std::mutex> hold(lock_);
    if (!events_) return MF_E_SHUTDOWN;
    // Reached once per source, since a second call has already returned MF_E_SHUTDOWN.
    ++counters.shutDown;
    stream_->shutDown();
    events_->Shutdown();
    events_.Reset();
    return S_OK;
  }

 private:
  ComPtr<IMFPresentationDescriptor> descriptor_;
  ComPtr<Stream> stream_;
  bool announced_ = false;
};

// Defined down here because AddRef needs Source to be a complete type.
STDMETHODIMP Stream::GetMediaSource(IMFMediaSource** out) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!source_) return MF_E_SHUTDOWN;
  *out = source_;
  source_->AddRef();
  return S_OK;
}

// The device's activation object: its attributes (the friendly name) in
// a store of the framework's, and a new source at every activation.
class Activate final : public IMFActivate {
 public:
  Activate(const std::wstring& name, std::vector<SyntheticType> types) : types_(std::move(types)) {
    MFCreateAttributes(&store_, 2);
    store_->SetString(MF_DEVSOURCE_ATTRIBUTE_FRIENDLY_NAME, name.c_str());
    store_->SetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE,
                    MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID);
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMFAttributes) ||
        iid == __uuidof(IMFActivate)) {
      *out = static_cast<IMFActivate*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  STDMETHODIMP ActivateObject(REFIID iid, void** out) override {
    std::lock_guard<std::mutex> hold(lock_);
    // The source is kept, so repeated activations return the same one until ShutdownObject or
    // DetachObject drops it. The types are copied, not moved, so that another source can be built
    // after that.
    if (!source_) *source_.GetAddressOf() = new Source(types_);
    return source_->QueryInterface(iid, out);
  }
  STDMETHODIMP ShutdownObject() override {
    std::lock_guard<std::mutex> hold(lock_);
    // The result is ignored: a source its user has already shut down answers MF_E_SHUTDOWN, and
    // that is no failure here.
    if (source_) source_->Shutdown();
    source_.Reset();
    return S_OK;
  }
  STDMETHODIMP DetachObject() override {
    std::lock_guard<std::mutex> hold(lock_);
    // Lets go without shutting down, so a source still held elsewhere goes on working.
    source_.Reset();
    return S_OK;
  }

  // IMFAttributes, from the store.
  STDMETHODIMP GetItem(REFGUID k, PROPVARIANT* v) override { return store_->GetItem(k, v); }
  STDMETHODIMP GetItemType(REFGUID k, MF_ATTRIBUTE_TYPE* t) override {
    return store_->GetItemType(k, t);
  }
  STDMETHODIMP CompareItem(REFGUID k, REFPROPVARIANT v, WINBOOL* r) override {
    return store_->CompareItem(k, v, r);
  }
  STDMETHODIMP Compare(IMFAttributes* o, MF_ATTRIBUTES_MATCH_TYPE m, WINBOOL* r) override {
    return store_->Compare(o, m, r);
  }
  STDMETHODIMP GetUINT32(REFGUID k, UINT32* v) override { return store_->GetUINT32(k, v); }
  STDMETHODIMP GetUINT64(REFGUID k, UINT64* v) override { return store_->GetUINT64(k, v); }
  STDMETHODIMP GetDouble(REFGUID k, double* v) override { return store_->GetDouble(k, v); }
  STDMETHODIMP GetGUID(REFGUID k, GUID* v) override { return store_->GetGUID(k, v); }
  STDMETHODIMP GetStringLength(REFGUID k, UINT32* n) override {
    return store_->GetStringLength(k, n);
  }
  STDMETHODIMP GetString(REFGUID k, LPWSTR s, UINT32 size, UINT32* n) override {
    return store_->GetString(k, s, size, n);
  }
  STDMETHODIMP GetAllocatedString(REFGUID k, LPWSTR* s, UINT32* n) override {
    return store_->GetAllocatedString(k, s, n);
  }
  STDMETHODIMP GetBlobSize(REFGUID k, UINT32* n) override { return store_->GetBlobSize(k, n); }
  STDMETHODIMP GetBlob(REFGUID k, UINT8* b, UINT32 size, UINT32* n) override {
    return store_->GetBlob(k, b, size, n);
  }
  STDMETHODIMP GetAllocatedBlob(REFGUID k, UINT8** b, UINT32* n) override {
    return store_->GetAllocatedBlob(k, b, n);
  }
  STDMETHODIMP GetUnknown(REFGUID k, REFIID iid, LPVOID* v) override {
    return store_->GetUnknown(k, iid, v);
  }
  STDMETHODIMP SetItem(REFGUID k, REFPROPVARIANT v) override { return store_->SetItem(k, v); }
  STDMETHODIMP DeleteItem(REFGUID k) override { return store_->DeleteItem(k); }
  STDMETHODIMP DeleteAllItems() override { return store_->DeleteAllItems(); }
  STDMETHODIMP SetUINT32(REFGUID k, UINT32 v) override { return store_->SetUINT32(k, v); }
  STDMETHODIMP SetUINT64(REFGUID k, UINT64 v) override { return store_->SetUINT64(k, v); }
  STDMETHODIMP SetDouble(REFGUID k, double v) override { return store_->SetDouble(k, v); }
  STDMETHODIMP SetGUID(REFGUID k, REFGUID v) override { return store_->SetGUID(k, v); }
  STDMETHODIMP SetString(REFGUID k, LPCWSTR v) override { return store_->SetString(k, v); }
  STDMETHODIMP SetBlob(REFGUID k, const UINT8* b, UINT32 n) override {
    return store_->SetBlob(k, b, n);
  }
  STDMETHODIMP SetUnknown(REFGUID k, IUnknown* v) override { return store_->SetUnknown(k, v); }
  STDMETHODIMP LockStore() override { return store_->LockStore(); }
  STDMETHODIMP UnlockStore() override { return store_->UnlockStore(); }
  STDMETHODIMP GetCount(UINT32* n) override { return store_->GetCount(n); }
  STDMETHODIMP GetItemByIndex(UINT32 i, GUID* k, PROPVARIANT* v) override {
    return store_->GetItemByIndex(i, k, v);
  }
  STDMETHODIMP CopyAllItems(IMFAttributes* to) override { return store_->CopyAllItems(to); }

 private:
  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  ComPtr<IMFAttributes> store_;
  std::vector<SyntheticType> types_;
  ComPtr<Source> source_;
};

}  // namespace

// For 64 x 48, RGB24 gives 192 * 48 = 9216 bytes, YUY2 6144 and NV12 4608. A subtype not named
// here is sized as NV12, while paint writes nothing for it.
size_t frameBytes(const SyntheticType& t) {
  if (isRgb(t.subtype)) return (rgbBytes(t.subtype) * t.width + 3) / 4 * 4 * t.height;
  if (t.subtype == MFVideoFormat_YUY2) return static_cast<size_t>(t.width) * t.height * 2;
  return static_cast<size_t>(t.width) * t.height * 3 / 2;  // NV12
}

// The counts are shared by every camera in the process and are not reset here, so they go on from
// one test to the next unless a test sets them.
CameraCounters& cameraCounters() { return counters; }

ComPtr<IMFActivate> makeSyntheticCamera(const std::wstring& name,
                                        std::vector<SyntheticType> types) {
  ComPtr<IMFActivate> a;
  *a.GetAddressOf() = new Activate(name, std::move(types));
  return a;
}

}  // namespace tav::test
