// A capture request in the Windows host: the page's call opens the
// capture window over the page in the host's main window, the window
// follows the main window's size (full screen too), and closing it with
// its toolbar answers the request. Wine has no camera: the preview stays
// black and the answer names the temporary folder.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/service_registry.h"
#include "shell/win32/main_window.h"
#include "tests/unit/shell_win32/winhost_fixture.h"

namespace tav::test {
namespace {

constexpr int CMD_RECORD = 1;
constexpr int CMD_STOP_RECORDING = 2;
constexpr int CMD_SETTINGS = 4;
constexpr int CMD_CLOSE = 5;

// Failures are logged (TAVRINE_LOG=1, read once per process): set before
// anything can log.
const bool LOGGING = _putenv("TAVRINE_LOG=1") == 0;

RECT clientOf(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  return r;
}

RECT inParent(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// "file://" and the folder, backslashes made slashes.
std::u16string tempFolderUrl() {
  wchar_t path[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, path);
  std::u16string url = u"file://";
  for (const wchar_t* c = path; *c; ++c) url += *c == L'\\' ? u'/' : char16_t(*c);
  return url;
}

// What the settings dialog looked like while it was up.
struct DialogSeen {
  bool shown = false;
  bool mainEnabled = true;
  HWND owner = nullptr;
  RECT rect{};
  bool listsEnabled = true;  // any of the four
};
DialogSeen g_seen;

BOOL CALLBACK findDialog(HWND h, LPARAM out) {
  wchar_t cls[16] = {}, title[32] = {};
  GetClassNameW(h, cls, 16);
  GetWindowTextW(h, title, 32);
  if (std::wstring(cls) == L"#32770" && std::wstring(title) == L"Capture Settings") {
    *reinterpret_cast<HWND*>(out) = h;
    return FALSE;
  }
  return TRUE;
}

// Inside the dialog's own loop: looks once it shows, then cancels it.
void CALLBACK lookAndCancel(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&d));
  if (!d || !IsWindowVisible(d) || g_seen.shown) return;
  g_seen.shown = true;
  g_seen.owner = GetWindow(d, GW_OWNER);
  g_seen.mainEnabled = IsWindowEnabled(g_seen.owner) != FALSE;
  GetWindowRect(d, &g_seen.rect);
  g_seen.listsEnabled = false;
  for (int id = 102; id <= 105; ++id)
    g_seen.listsEnabled = g_seen.listsEnabled || IsWindowEnabled(GetDlgItem(d, id));
  SendMessageW(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0);
}

class CaptureInHost : public WinHost {
 protected:
  HWND capture() const {
    return FindWindowExW(window, nullptr, L"Tavrine Capture Window", nullptr);
  }
  void expectCovering() const {
    HWND c = capture();
    ASSERT_NE(c, nullptr);
    RECT client = clientOf(window), at = inParent(c);
    EXPECT_TRUE(EqualRect(&client, &at))
        << at.left << "," << at.top << "," << at.right << "," << at.bottom << " in " << client.right
        << "x" << client.bottom;
    // The toolbar stays at the right edge.
    RECT bar = inParent(GetDlgItem(c, 1));
    EXPECT_EQ(bar.right, client.right);
  }
  // A button pressed and released through the toolbar control.
  void press(int command) const {
    HWND bar = GetDlgItem(capture(), 1);
    RECT r{};
    ASSERT_TRUE(
        SendMessageW(bar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&r)));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar, WM_LBUTTONUP, 0, at);
  }
};

TEST_F(CaptureInHost, CaptureImageCoversThePageFollowsTheWindowAndClosesWithTheFolder) {
  // Where the browser's window would be, made before the capture window.
  DocumentWindow page(window);
  ASSERT_EQ(dispatchCall(u"Capture7", u"Capture", u"captureImage", u"[]", nullptr), 0);
  pump();
  EXPECT_TRUE(takeRecords().empty());  // nothing is answered while it is open
  HWND c = capture();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(IsWindowVisible(c));
  EXPECT_EQ(GetWindow(window, GW_CHILD), c);  // above the page
  expectCovering();

  SetWindowPos(window, nullptr, 20, 20, 700, 500, SWP_NOZORDER);
  expectCovering();
  SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
  ASSERT_TRUE(win32shell::isFullScreen());
  expectCovering();
  SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
  expectCovering();
  ShowWindow(window, SW_MAXIMIZE);  // which is full screen as well
  expectCovering();
  win32shell::leaveFullScreen();
  expectCovering();

  press(CMD_CLOSE);
  EXPECT_EQ(capture(), nullptr);
  pump();
  const std::u16string answer =
      u"window.tavrine.callbackSuccess('Capture7',{status:tavrine."
      u"callbackStatus.OK,keepCallback:false,message:[{fullPath: '" +
      tempFolderUrl() + u"'}]});";
  EXPECT_EQ(takeRecords(), (std::vector<Record>{{u"dropped", answer}}));

  // The answer went with the request: a second close has none to send.
  ASSERT_EQ(dispatchCall(u"Camera8", u"Camera", u"getPicture", u"[]", nullptr), 0);
  ASSERT_EQ(dispatchCall(u"Capture9", u"Capture", u"captureAudio", u"[]", nullptr), 0);
  ASSERT_NE(capture(), nullptr);
  press(CMD_CLOSE);
  pump();
  EXPECT_EQ(capture(), nullptr);
  EXPECT_TRUE(takeRecords().empty());
}

// Wine has no camera, microphone or encoder: a recording makes no file,
// so the answer names none (the folder, as when nothing was captured),
// and the log says why.
TEST_F(CaptureInHost, RecordingThatMakesNoFileIsNotNamed) {
  ASSERT_EQ(dispatchCall(u"Capture6", u"Capture", u"captureVideo", u"[]", nullptr), 0);
  ASSERT_NE(capture(), nullptr);
  testing::internal::CaptureStderr();
  press(CMD_RECORD);
  std::string log = testing::internal::GetCapturedStderr();
  press(CMD_STOP_RECORDING);
  press(CMD_CLOSE);
  pump();
  const std::u16string answer =
      u"window.tavrine.callbackSuccess('Capture6',{status:tavrine."
      u"callbackStatus.OK,keepCallback:false,message:[{fullPath: '" +
      tempFolderUrl() + u"'}]});";
  EXPECT_EQ(takeRecords(), (std::vector<Record>{{u"dropped", answer}}));
  EXPECT_TRUE(log.starts_with("tavrine: Capture recording ")) << log;
  EXPECT_TRUE(log.ends_with(".mp4: no camera and no microphone\n")) << log;
}

TEST_F(CaptureInHost, SettingsButtonShowsTheDialogOverTheCaptureWindow) {
  ASSERT_EQ(dispatchCall(u"Capture5", u"Capture", u"captureVideo", u"[]", nullptr), 0);
  HWND c = capture();
  ASSERT_NE(c, nullptr);
  g_seen = DialogSeen{};
  UINT_PTR timer = SetTimer(nullptr, 0, 20, lookAndCancel);
  press(CMD_SETTINGS);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(g_seen.shown);
  // Owned by the main window, which waits disabled meanwhile; placed
  // against the capture window's rectangle.
  EXPECT_EQ(g_seen.owner, window);
  EXPECT_FALSE(g_seen.mainEnabled);
  EXPECT_TRUE(IsWindowEnabled(window));
  RECT o{};
  GetWindowRect(c, &o);
  int w = g_seen.rect.right - g_seen.rect.left, h = g_seen.rect.bottom - g_seen.rect.top;
  EXPECT_EQ(g_seen.rect.left, o.left + (o.right - o.left - w) * 15 / 16);
  EXPECT_EQ(g_seen.rect.top, o.top + (o.bottom - o.top - h) / 8);
  // Wine lists no camera, microphone or encoder.
  EXPECT_FALSE(g_seen.listsEnabled);
  // The window stays open after the dialog, with nothing answered yet.
  EXPECT_EQ(capture(), c);
  pump();
  EXPECT_TRUE(takeRecords().empty());
  press(CMD_CLOSE);
  pump();
  EXPECT_EQ(takeRecords().size(), 1u);
}

TEST_F(CaptureInHost, ClosingTheMainWindowTakesTheCaptureWindowAlong) {
  ASSERT_EQ(dispatchCall(u"Capture3", u"Capture", u"captureVideo", u"[]", nullptr), 0);
  HWND c = capture();
  ASSERT_NE(c, nullptr);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(c));
  // A new request afterwards opens a window again over a new main window.
  TearDown();
  SetUp();
  ASSERT_EQ(dispatchCall(u"Capture4", u"Capture", u"captureImage", u"[]", nullptr), 0);
  EXPECT_NE(capture(), nullptr);
  press(CMD_CLOSE);
  pump();
  EXPECT_EQ(takeRecords().size(), 1u);
}

}  // namespace
}  // namespace tav::test
