// The main window's procedure and the document window's, with real
// windows: sizes, the smallest size, maximize and full screen, keys,
// activation and close, the statements seen through the host's records.
#include <windows.h>
#include <exdispid.h>

#include <string>
#include <vector>

#include "bridge/service_registry.h"
#include "shell/common/statements.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/main_window.h"
#include "shell/win32/page_script.h"
#include "tests/unit/shell_win32/winhost_fixture.h"

namespace tav::test {
namespace {

using win32shell::isFullScreen;
using win32shell::restorePlacement;

// No browser is created in these tests, so a statement meant for the page is recorded as dropped;
// that record is how the tests see it.
Record dropped(std::u16string_view statement) { return {u"dropped", std::u16string(statement)}; }

RECT desktop() {
  RECT d;
  GetWindowRect(GetDesktopWindow(), &d);
  return d;
}

bool sameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

// Stands in for the control by sending the event sink a DocumentComplete with two empty arguments.
// It sets the lifecycle to Running, without which activation changes send nothing.
void completeDocument() {
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  DISPPARAMS params{args, nullptr, 2, 0};
  win32shell::hostObjects().eventSink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD,
                                              &params, nullptr, nullptr, nullptr);
}

// Goes through the system's input, so the key reaches whichever window has the focus and also
// changes the keyboard state, which a sent WM_KEYDOWN does not. Each press needs its release, or
// the key stays down for later tests.
void sendKey(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

class MainWindow : public WinHost {};

TEST_F(MainWindow, HasTheClassTitleIconAndFrame) {
  wchar_t name[64];
  GetClassNameW(window, name, 64);
  EXPECT_STREQ(name, L"Tavrine Shell Window");
  EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0);
  EXPECT_EQ(static_cast<DWORD>(GetClassLongW(window, GCL_STYLE)), DWORD(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  // The fixture asks for position 40, 30 and size 900 x 700, while a RECT holds edges: 40 + 900 =
  // 940 and 30 + 700 = 730.
  EXPECT_TRUE(sameRect(outer(window), RECT{40, 30, 940, 730}));
}

// The steps build on one another: each check relies on the placement and full-screen state left by
// the step before it.
TEST_F(MainWindow, SizesMinimumMaximizeAndFullScreenKeys) {
  // Every normal size is the placement to come back to; a minimized one
  // is not.
  SetWindowPos(window, nullptr, 10, 20, 700, 500, 0);
  // Read without a pump, so the placement must be recorded while SetWindowPos is still running.
  EXPECT_EQ(restorePlacement(), (shell::Placement{10, 20, 700, 500}));
  ShowWindow(window, SW_MINIMIZE);
  EXPECT_EQ(restorePlacement(), (shell::Placement{10, 20, 700, 500}));
  ShowWindow(window, SW_RESTORE);
  EXPECT_TRUE(sameRect(outer(window), RECT{10, 20, 710, 520}));

  // The client area can become no smaller than 500 x 240.
  MINMAXINFO info{};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  RECT o = outer(window), c;
  GetClientRect(window, &c);
  // The minimum applies to the outer size, so the frame is added to the client minimum. If a 700
  // wide window had a 692 wide client area, the result would be 8 + 500 = 508.
  EXPECT_EQ(info.ptMinTrackSize.x, (o.right - o.left) - c.right + 500);
  EXPECT_EQ(info.ptMinTrackSize.y, (o.bottom - o.top) - c.bottom + 240);

  // Maximizing is full screen: no frame bits at all, the placement kept.
  ShowWindow(window, SW_MAXIMIZE);
  EXPECT_TRUE(isFullScreen());
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & 0xFFFF, 1);
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU), 0);
  EXPECT_EQ(restorePlacement(), (shell::Placement{10, 20, 700, 500}));
  // F11 goes back to where the window was before it was maximized.
  SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
  EXPECT_FALSE(isFullScreen());
  EXPECT_TRUE(sameRect(outer(window), RECT{10, 20, 710, 520}));
  EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);

  // F11 covers the desktop; Escape leaves; Escape again changes nothing.
  SendMessageW(window, WM_KEYDOWN, VK_F11, 0);
  EXPECT_TRUE(isFullScreen());
  EXPECT_TRUE(sameRect(outer(window), desktop()));
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(isFullScreen());
  EXPECT_TRUE(sameRect(outer(window), RECT{10, 20, 710, 520}));
  SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(sameRect(outer(window), RECT{10, 20, 710, 520}));
  // The next size the user gives is recorded at once.
  SetWindowPos(window, nullptr, 30, 40, 640, 480, 0);
  EXPECT_EQ(restorePlacement(), (shell::Placement{30, 40, 640, 480}));
  // The services' switch is the same one.
  win32shell::enterFullScreen(false);
  EXPECT_TRUE(sameRect(outer(window), desktop()));
  win32shell::leaveFullScreen();
  // The placement 30, 40, 640 x 480 gives the edges 30 + 640 = 670 and 40 + 480 = 520.
  EXPECT_TRUE(sameRect(outer(window), RECT{30, 40, 670, 520}));
}

TEST_F(MainWindow, RealKeyPressReachesTheWindow) {
  SetForegroundWindow(window);
  SetFocus(window);
  pump();
  // Without the focus the keys sent below would go to another window, so the test stops here.
  ASSERT_EQ(GetFocus(), window);
  sendKey(VK_F11, false);
  sendKey(VK_F11, true);
  // Injected keys arrive through the message queue, so they need a pump, here longer than the
  // default.
  pump(100);
  EXPECT_TRUE(isFullScreen());
  sendKey(VK_ESCAPE, false);
  sendKey(VK_ESCAPE, true);
  pump(100);
  EXPECT_FALSE(isFullScreen());
}

TEST_F(MainWindow, ActivationPausesAndResumesOnlyOnceThePageRuns) {
  // A second top-level window gives the activation somewhere to go, so the main window is really
  // deactivated.
  HWND other = CreateWindowExW(0, L"Static", L"other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(window);
  pump();
  SetForegroundWindow(other);
  pump();
  SetForegroundWindow(window);
  pump();
  EXPECT_TRUE(takeRecords().empty());  // before the page, nothing is sent

  completeDocument();
  pump();
  // Throws away what the completion itself recorded, leaving only the pause to compare.
  takeRecords();
  SetForegroundWindow(other);
  pump();
  EXPECT_EQ(win32shell::lifecycleState(), shell::LifecycleState::Paused);
  EXPECT_EQ(takeRecords(), std::vector<Record>{dropped(shell::ON_PAUSE)});
  // The state is already Paused, so this must not send ON_PAUSE again.
  SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);  // a second deactivation
  pump();
  EXPECT_TRUE(takeRecords().empty());
  SetForegroundWindow(window);
  pump();
  EXPECT_EQ(win32shell::lifecycleState(), shell::LifecycleState::Running);
  EXPECT_EQ(takeRecords(), std::vector<Record>{dropped(shell::ON_RESUME)});
  // The fixture destroys only the main window, so this one has to be removed here.
  DestroyWindow(other);
}

TEST_F(MainWindow, CloseRunsOnDestroyBeforeTheWindowGoesThenQuits) {
  completeDocument();
  // Pausing first shows that closing from Paused sends ON_DESTROY alone, with no second ON_PAUSE.
  SendMessageW(window, WM_ACTIVATE, WA_INACTIVE, 0);
  pump();
  takeRecords();
  ASSERT_EQ(win32shell::lifecycleState(), shell::LifecycleState::Paused);
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(takeRecords(), std::vector<Record>{dropped(shell::ON_DESTROY)});
  // Describes the records of the latest takeRecords, so it must be read after that call. The
  // single true says the window still existed when ON_DESTROY was recorded.
  EXPECT_EQ(windowAtRecords(), std::vector<bool>{true});
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(win32shell::lifecycleState(), shell::LifecycleState::Closing);
  EXPECT_EQ(win32shell::mainWindow(), nullptr);
  MSG msg;
  // Taking the message off the queue keeps it from a later message loop; its wParam is the exit
  // code, 0.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(MainWindow, StatementsStillPostedAtCloseAreDroppedWithTheWindow) {
  win32shell::postStatement(u"posted(1);");
  win32shell::postStatement(u"posted(2);");
  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(takeRecords(), (std::vector<Record>{dropped(shell::ON_DESTROY), dropped(u"posted(1);"),
                                                dropped(u"posted(2);")}));
  // After the window, a post has nowhere to go: it is lost, not queued.
  win32shell::postStatement(u"posted(3);");
  EXPECT_EQ(takeRecords(), (std::vector<Record>{{u"lost", u"posted(3);"}}));
}

TEST_F(MainWindow, BackspaceFiresTheBackButtonWhilePlatformAllowsIt) {
  // No document has completed here, so the back button, unlike pause and resume, does not wait for
  // the page.
  SendMessageW(window, WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(takeRecords(), std::vector<Record>{dropped(shell::BACK_BUTTON)});
  ASSERT_EQ(dispatchCall(u"P1", u"Platform", u"backButtonEventOff", u"[]", nullptr), 0);
  pump();
  // Drops whatever the service call itself recorded, so that the next check sees the key alone.
  takeRecords();
  SendMessageW(window, WM_KEYDOWN, VK_BACK, 0);
  EXPECT_TRUE(takeRecords().empty());
  // The services live as long as the test suite, so leaving the event off could carry over into
  // later tests.
  ASSERT_EQ(dispatchCall(u"P2", u"Platform", u"backButtonEventOn", u"[]", nullptr), 0);
}

TEST_F(MainWindow, DocumentWindowKeysRunTheirStatementsAndReachThePageExceptF11) {
  // Has to exist before completeDocument, which puts the host's procedure in front of this
  // window's own.
  DocumentWindow document(window);
  completeDocument();
  pump();
  takeRecords();
  const std::vector<Record> keyDown = {dropped(shell::KEY_DOWN)};
  // passedOn says whether the window's original procedure still got the key. The rows depend on
  // their order: F11 enters full screen and the Escape row after it leaves again.
  struct Case {
    const char* what;
    WPARAM key;
    std::vector<Record> records;
    bool passedOn;
    bool fullScreenAfter;
  } cases[] = {
      {"a letter", 'A', keyDown, true, false},
      {"C without Control", 'C', keyDown, true, false},
      {"Backspace", VK_BACK, {dropped(shell::KEY_DOWN), dropped(shell::BACK_BUTTON)}, true, false},
      {"F11", VK_F11, keyDown, false, true},
      {"Escape", VK_ESCAPE, keyDown, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is shared by all DocumentWindow objects and keeps growing, so it is emptied before
    // each key.
    DocumentWindow::received().clear();
    SendMessageW(document.window, WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(takeRecords(), c.records);
    EXPECT_EQ(!DocumentWindow::received().empty(), c.passedOn);
    EXPECT_EQ(isFullScreen(), c.fullScreenAfter);
  }

  // Ctrl+C: the Control key really held down.
  sendKey(VK_CONTROL, false);
  // The same message without Control gave only KEY_DOWN in the table; the held key adds the three
  // paste statements.
  SendMessageW(document.window, WM_KEYDOWN, 'C', 0);
  sendKey(VK_CONTROL, true);
  EXPECT_EQ(takeRecords(),
            (std::vector<Record>{dropped(shell::KEY_DOWN), dropped(shell::PASTE_EVENT),
                                 dropped(shell::PASTE_DOCUMENT), dropped(shell::PASTE_WINDOW)}));

  // The clipboard characters become the browser's commands and still
  // reach the page.
  DocumentWindow::received().clear();
  // 1, 3, 22 and 24 are the characters for Ctrl+A, C, V and X. They map to OLECMDID_SELECTALL 17,
  // COPY 12, PASTE 13 and CUT 11, while a plain 'a' gives no command, hence four records but five
  // messages received.
  for (WPARAM ch : {WPARAM(1), WPARAM(3), WPARAM(22), WPARAM(24), WPARAM('a')})
    SendMessageW(document.window, WM_CHAR, ch, 0);
  EXPECT_EQ(takeRecords(), (std::vector<Record>{{u"clipboard", u"17"},
                                                {u"clipboard", u"12"},
                                                {u"clipboard", u"13"},
                                                {u"clipboard", u"11"}}));
  EXPECT_EQ(DocumentWindow::received().size(), 5u);
}

}  // namespace
}  // namespace tav::test
