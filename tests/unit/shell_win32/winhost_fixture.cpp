/*
 * Runs the host's own startup once per test suite and gives each test a fresh main window. The
 * host reports to collect, which stores each record together with whether the main window existed
 * at that moment. Tests pump the message queue and then take the records, which empties the list
 * for the next step.
 */
#include "tests/unit/shell_win32/winhost_fixture.h"

#include <ole2.h>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "platform/main_loop.h"
#include "shell/common/placement.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/host_trace.h"
#include "shell/win32/main_window.h"
#include "shell/win32/page_script.h"
#include "shell/win32/startup.h"

namespace tav::test {

namespace {
std::vector<Record> g_records;
std::vector<bool> g_alive, g_aliveTaken;

void collect(std::u16string_view kind, std::u16string_view text) {
  // The two lists grow together, so an index means the same record in both.
  g_records.emplace_back(kind, text);
  g_alive.push_back(IsWindow(win32shell::mainWindow()) != FALSE);
}

// Once the host has hooked the window, its procedure runs first, so this one sees only what the
// host passes on.
LRESULT CALLBACK documentProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_KEYDOWN || msg == WM_CHAR) DocumentWindow::received().emplace_back(msg, wp);
  return DefWindowProcW(window, msg, wp, lp);
}
}  // namespace

void WinHost::SetUpTestSuite() {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  platform::mainLoopInit();
  win32shell::setTraceSink(collect);
  win32shell::makeScriptLanguage();
  win32shell::installHost();
  registerServices();
  win32shell::registerMainWindowClass();
}

// The services are closed while the host is still set, and OLE goes last.
void WinHost::TearDownTestSuite() {
  closeServices();
  setHost(nullptr);
  OleUninitialize();
}

void WinHost::SetUp() {
  // The host's window state outlives a window, so what the previous test left must be cleared
  // before the next one is created.
  win32shell::resetMainWindowState();
  window = win32shell::createMainWindow({40, 30, 900, 700}, L"Tavrine test window");
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  pump();
  takeRecords();
}

void WinHost::TearDown() {
  // A test may already have closed the window itself.
  if (IsWindow(window)) DestroyWindow(window);
  pump();
  // The quit message the destroyed window posts ends nothing here.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

void WinHost::pump(int ms) { platform::mainLoopRunFor(ms); }

std::vector<Record> WinHost::takeRecords() {
  std::vector<Record> out;
  out.swap(g_records);
  // After the swap g_alive holds the flags of the previous take, hence the clear.
  g_aliveTaken.swap(g_alive);
  g_alive.clear();
  return out;
}

const std::vector<bool>& WinHost::windowAtRecords() { return g_aliveTaken; }

RECT WinHost::outer(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

std::vector<std::pair<UINT, WPARAM>>& DocumentWindow::received() {
  static std::vector<std::pair<UINT, WPARAM>> messages;
  return messages;
}

DocumentWindow::DocumentWindow(HWND parent) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = documentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Internet Explorer_Server";
  // Fails for every object after the first because the class already exists, which serves just as
  // well.
  RegisterClassW(&wc);
  // Inside a container window, as the browser nests it.
  HWND shell = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent,
                               nullptr, nullptr, nullptr);
  window = CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, shell,
                           nullptr, wc.hInstance, nullptr);
  received().clear();
}

DocumentWindow::~DocumentWindow() {
  // Destroying the container takes the document window with it.
  if (IsWindow(window)) DestroyWindow(GetParent(window));
}

}  // namespace tav::test
