#include "tests/unit/capture_mf/mf_fixture.h"

#include <objbase.h>
// clang-format off
#include <gdiplus.h>
// clang-format on

#include <cstdio>
#include <cstdlib>

namespace tav::test {

namespace {

// Failures are logged (TAVRINE_LOG=1, read once per process): set before
// anything can log.
const bool LOGGING = _putenv("TAVRINE_LOG=1") == 0;

std::vector<ComPtr<IMFActivate>> g_cameras;
std::mutex g_nameLock;
std::wstring g_sessionThread;

HRESULT WINAPI offerCameras(IMFAttributes* attributes, IMFActivate*** out, UINT32* count) {
  GUID kind = GUID_NULL;
  // The result is not checked: without the attribute, kind stays GUID_NULL and the answer is an
  // empty list.
  attributes->GetGUID(MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE, &kind);
  *out = nullptr;
  *count = 0;
  if (kind != MF_DEVSOURCE_ATTRIBUTE_SOURCE_TYPE_VIDCAP_GUID || g_cameras.empty()) return S_OK;
  auto** items = static_cast<IMFActivate**>(
      CoTaskMemAlloc(sizeof(IMFActivate*) * g_cameras.size()));
  for (size_t i = 0; i < g_cameras.size(); ++i) {
    items[i] = g_cameras[i].Get();
    // The caller owns the array and one reference to each item, so g_cameras can be listed again.
    items[i]->AddRef();
  }
  *out = items;
  *count = static_cast<UINT32>(g_cameras.size());
  return S_OK;
}

// Wine has no aggregate source; an aggregate of one source is that source.
HRESULT WINAPI aggregateOfOne(IMFCollection* sources, IMFMediaSource** out) {
  DWORD n = 0;
  sources->GetElementCount(&n);
  // A camera together with a microphone makes two sources and fails here.
  if (n != 1) return E_NOTIMPL;
  ComPtr<IUnknown> only;
  if (FAILED(sources->GetElement(0, &only))) return E_FAIL;
  return only->QueryInterface(IID_PPV_ARGS(out));
}

HRESULT WINAPI namedSession(IMFAttributes* configuration, IMFMediaSession** out) {
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR name = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_nameLock);
    // Cleared first, so a failed lookup leaves an empty name and not that of an earlier session.
    g_sessionThread.clear();
    if (get && SUCCEEDED(get(GetCurrentThread(), &name)) && name) {
      g_sessionThread = name;
      LocalFree(name);
    }
  }
  return MFCreateMediaSession(configuration, out);
}

}  // namespace

// The thread starts inside the initialiser list and uses lock_, done_ and finished_, so the class
// must declare these before thread_.
Watchdog::Watchdog(std::chrono::seconds limit)
    : thread_([this, limit] {
        std::unique_lock<std::mutex> hold(lock_);
        // finished_ is tested under the lock before and after each wait, so a notification sent
        // before the wait begins is not lost.
        if (done_.wait_for(hold, limit, [this] { return finished_; })) return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "watchdog: %s.%s still running after %lld s\n",
                     test ? test->test_suite_name() : "?", test ? test->name() : "?",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // Ends the process at once with code 99, without waiting for the thread that hangs.
        TerminateProcess(GetCurrentProcess(), 99);
      }) {}

// Setting the flag and notifying wakes the thread at once, so the join does not last until the
// limit.
Watchdog::~Watchdog() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

std::vector<ComPtr<IMFActivate>>& offeredCameras() { return g_cameras; }

std::wstring sessionThreadName() {
  std::lock_guard<std::mutex> hold(g_nameLock);
  return g_sessionThread;
}

void MediaTest::SetUp() {
  com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  platform::media::Calls& calls = platform::media::calls();
  calls.enumDeviceSources = offerCameras;
  calls.createAggregateSource = aggregateOfOne;
  calls.createMediaSession = namedSession;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id and test name keep parallel runs apart. Ids are reused, so leftovers of an
  // earlier run are removed first.
  folder_ = std::filesystem::path(temp) /
            ("tavrine-mf-" + std::to_string(GetCurrentProcessId()) + "-" + test->name());
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  std::filesystem::create_directories(folder_);
  cameraCounters().samples = 0;
}

void MediaTest::TearDown() {
  // The stop comes first, as a running pipeline may still use the cameras, the replaced calls and
  // files in the folder.
  if (platform::pipelineHeld()) platform::stopPipeline();
  g_cameras.clear();
  platform::media::calls() = platform::media::systemCalls();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
  if (SUCCEEDED(com_)) CoUninitialize();
}

// The mean of red, green and blue without alpha: 0xFF306090 gives (48 + 96 + 144) / 3 = 96.
uint8_t ReadPicture::level(uint32_t x, uint32_t y) const {
  uint32_t p = pixel(x, y);
  return static_cast<uint8_t>((((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3);
}

// If GDI+ does not start or the file cannot be decoded, the result comes back with no size or
// pixels filled in.
ReadPicture readJpeg(const std::filesystem::path& path) {
  namespace gp = Gdiplus::DllExports;
  ReadPicture out;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return out;
  Gdiplus::GpBitmap* bitmap = nullptr;
  if (gp::GdipCreateBitmapFromFile(path.wstring().c_str(), &bitmap) == Gdiplus::Ok) {
    UINT w = 0, h = 0;
    gp::GdipGetImageWidth(bitmap, &w);
    gp::GdipGetImageHeight(bitmap, &h);
    out.width = w;
    out.height = h;
    out.argb.resize(static_cast<size_t>(w) * h);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        Gdiplus::ARGB c = 0;
        gp::GdipBitmapGetPixel(bitmap, static_cast<INT>(x), static_cast<INT>(y), &c);
        out.argb[static_cast<size_t>(y) * w + x] = c;
      }
    // GDI+ keeps the file open as long as the bitmap lives, and the bitmap has to go before the
    // shutdown.
    gp::GdipDisposeImage(bitmap);
  }
  Gdiplus::GdiplusShutdown(token);
  return out;
}

}  // namespace tav::test
