// The capture window with real windows under Wine: its classes, its place
// over a main window, the toolbar control built from the bitmap resource
// with the buttons of each mode, clicks through the real toolbar, the
// layout at each size and the report of its destruction.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/capture_window.h"
#include "services/capture/capture_window.h"

namespace tav::platform {
namespace {

using capture::CaptureMode;
using capture::CMD_CLOSE;
using capture::CMD_RECORD;
using capture::CMD_SETTINGS;
using capture::CMD_STOP_RECORDING;
using capture::CMD_TAKE_PHOTO;

// The window takes plain functions as its callbacks, so what they record has to live in globals.
// SetUp clears both records before each test.
std::vector<int> g_commands;
int g_destroyed = 0;
void onCommand(int command) { g_commands.push_back(command); }
void onDestroyed() { ++g_destroyed; }

// PeekMessageW returns zero on an empty queue, so the loop handles what is already waiting and
// then stops. It never blocks for a message that may not come.
void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

std::wstring className(HWND w) {
  wchar_t name[64] = {};
  // The zeroed buffer makes a failed call give an empty string. A name longer than 63 characters
  // would be cut.
  GetClassNameW(w, name, 64);
  return name;
}

// A window's rectangle in its parent's client area.
RECT inParent(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  // A null source window means screen coordinates. The count of 2 treats the rectangle as two
  // points, its top left and bottom right corners.
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The parts of a TBBUTTON that the tests compare. The defaulted equality lets a whole toolbar be
// checked against a vector in one expectation.
struct Button {
  int image, command;
  BYTE state;
  friend bool operator==(const Button&, const Button&) = default;
};

// Lets a failed comparison print readable buttons. The state is cast to int because a BYTE would
// print as a character, and the stream goes back to decimal because std::hex stays in force.
std::ostream& operator<<(std::ostream& os, const Button& b) {
  return os << "{" << b.image << ", " << b.command << ", 0x" << std::hex << int(b.state) << std::dec
            << "}";
}

// Reads the buttons by position, not by command. Hidden ones are counted too and show up with
// TBSTATE_HIDDEN in their state.
std::vector<Button> buttonsOf(HWND toolbar) {
  std::vector<Button> out;
  auto n = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    TBBUTTON b{};
    SendMessageW(toolbar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
    out.push_back({b.iBitmap, b.idCommand, b.fsState});
  }
  return out;
}

class CaptureWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ICC_BAR_CLASSES includes the toolbar's window class. Registration lasts for the process, so
    // once for the suite is enough.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
  }

  // The destruction test also calls this directly to get a second main window, so it must build
  // everything afresh and zero the records.
  void SetUp() override {
    main = CreateWindowExW(0, L"Static", L"capture test main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30,
                           40, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    // A sibling that was there first, as the browser's window is.
    page = CreateWindowExW(0, L"Static", L"page", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, main,
                           nullptr, nullptr, nullptr);
    g_commands.clear();
    g_destroyed = 0;
  }

  void TearDown() override {
    // The capture window goes first, while its parent still exists; the call does nothing if a
    // test has closed it already. A test may also have destroyed the main window, hence the
    // IsWindow check. The final pump keeps leftover messages out of the next test.
    destroyCaptureWindow();
    if (IsWindow(main)) DestroyWindow(main);
    pump();
  }

  // Turns the service's button table for the mode into the window's own button type, then opens
  // the window over main. CMD_SETTINGS is passed separately as the command that a right click on
  // the preview reports. The result is false when a capture window is already open.
  bool open(CaptureMode mode) {
    std::vector<CaptureToolButton> buttons;
    for (const capture::ToolbarButton& b : capture::toolbarButtons(mode))
      buttons.push_back({b.image, b.command, b.hiddenAtFirst});
    return openCaptureWindow(main, buttons, CMD_SETTINGS, {onCommand, onDestroyed});
  }

  // Searches main's direct children by class name on each call, so it gives null once the window
  // is gone instead of a stale handle. The toolbar is then found by its child id, 1.
  HWND capture() const { return FindWindowExW(main, nullptr, L"Tavrine Capture Window", nullptr); }
  HWND toolbar() const { return GetDlgItem(capture(), 1); }

  // A press and release of the left button over a button of the toolbar.
  void click(int command) const {
    RECT r{};
    // TB_GETRECT takes the command id and answers in the toolbar's client coordinates, which the
    // mouse messages below expect. It gives no rectangle for a hidden button, so the button must
    // be shown. A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(SendMessageW(toolbar(), TB_GETRECT, static_cast<WPARAM>(command),
                             reinterpret_cast<LPARAM>(&r)));
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // SendMessageW runs the toolbar's handler before it returns, so move, press and release arrive
    // in the order of a real click. The pump afterwards handles anything that was posted
    // meanwhile.
    SendMessageW(toolbar(), WM_MOUSEMOVE, 0, at);
    SendMessageW(toolbar(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(toolbar(), WM_LBUTTONUP, 0, at);
    pump();
  }

  HWND main = nullptr;
  HWND page = nullptr;
};

TEST_F(CaptureWindowTest, CoversTheMainWindowWithPreviewAndToolbarFromTheResource) {
  ASSERT_TRUE(open(capture::MODE_PHOTO));
  HWND w = capture();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(captureWindowOpen());
  EXPECT_EQ(captureWindowOwner(), w);

  // Both classes: redrawn on size changes, the arrow, a black background.
  HWND preview = static_cast<HWND>(capturePreviewArea());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(className(preview), L"Preview Area");
  EXPECT_EQ(GetParent(preview), w);
  for (HWND h : {w, preview}) {
    // The trace shows the length of the class name, 22 for the capture window and 12 for its
    // preview, which tells the two apart in a failure.
    SCOPED_TRACE(className(h).size());
    EXPECT_EQ(static_cast<UINT>(GetClassLongW(h, GCL_STYLE)), UINT(CS_HREDRAW | CS_VREDRAW));
    // LoadCursorW gives the same shared handle for a system cursor each time, so comparing handles
    // is enough. The same holds for the stock brush below.
    EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(h, GCLP_HCURSOR)),
              LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(h, GCLP_HBRBACKGROUND)),
              GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetWindowTextLengthW(h), 0);
    EXPECT_TRUE(IsWindowVisible(h));
  }

  // A child at (0, 0) with the client size, above the page.
  RECT client{};
  // The 800 by 600 given in SetUp includes the frame and the title bar, so the expected size is
  // read back from the window instead of written as a constant.
  GetClientRect(main, &client);
  RECT r = inParent(w);
  EXPECT_EQ(GetParent(w), main);
  EXPECT_TRUE(GetWindowLongW(w, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(EqualRect(&r, &client));
  EXPECT_EQ(GetWindow(main, GW_CHILD), w);  // the top of the children

  HWND bar = toolbar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(className(bar), TOOLBARCLASSNAMEW);
  DWORD style = static_cast<DWORD>(GetWindowLongW(bar, GWL_STYLE));
  // Each bit is tested alone, so that a failure prints the style that is missing.
  for (DWORD bit : {DWORD(CCS_VERT), DWORD(CCS_RIGHT), DWORD(TBSTYLE_FLAT),
                    DWORD(TBSTYLE_TRANSPARENT), DWORD(CCS_NORESIZE), DWORD(CCS_NOPARENTALIGN)})
    EXPECT_EQ(style & bit, bit) << std::hex << bit;

  // Five 24 x 24 pictures from the 16-colour strip 120 x 24.
  HRSRC strip = FindResourceW(nullptr, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(2));  // RT_BITMAP
  ASSERT_NE(strip, nullptr);
  // A bitmap resource has no file header and starts right at its BITMAPINFOHEADER, which is why
  // the cast works. A width of 120 at 24 per picture gives the five images, and 4 bits per pixel
  // give the 16 colours.
  const auto* info = static_cast<const BITMAPINFOHEADER*>(
      LockResource(LoadResource(nullptr, strip)));
  EXPECT_EQ(info->biWidth, 120);
  EXPECT_EQ(info->biHeight, 24);
  EXPECT_EQ(info->biBitCount, 4);
  auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(bar, TB_GETIMAGELIST, 0, 0));
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_GetImageCount(images), 5);
  int cx = 0, cy = 0;
  ImageList_GetIconSize(images, &cx, &cy);
  EXPECT_EQ(cx, 24);
  EXPECT_EQ(cy, 24);

  // The wrap state ends the row after a button, so the next one starts below it and the toolbar
  // becomes a column.
  const BYTE on = TBSTATE_ENABLED | TBSTATE_WRAP;
  EXPECT_EQ(
      buttonsOf(bar),
      (std::vector<Button>{{2, CMD_TAKE_PHOTO, on}, {3, CMD_SETTINGS, on}, {4, CMD_CLOSE, on}}));
  // One below the other, in order, each as wide as the one above.
  RECT last{};
  // The first button has none above it and only its size is checked. Each later one must share the
  // left edge of the button before it and start no higher than that button's bottom.
  for (int command : {CMD_TAKE_PHOTO, CMD_SETTINGS, CMD_CLOSE}) {
    RECT b{};
    ASSERT_TRUE(
        SendMessageW(bar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&b)));
    EXPECT_GE(b.right - b.left, 24);
    EXPECT_GE(b.bottom - b.top, 24);
    if (command != CMD_TAKE_PHOTO) {
      EXPECT_EQ(b.left, last.left);
      EXPECT_GE(b.top, last.bottom);
    }
    last = b;
  }

  // Only one window at a time, and only over a main window.
  EXPECT_FALSE(open(capture::MODE_VIDEO));
  // The open window has to go first. Otherwise the refusal below could come from the one-window
  // rule and not from the null main window.
  destroyCaptureWindow();
  EXPECT_FALSE(openCaptureWindow(nullptr, {}, CMD_SETTINGS, {onCommand, onDestroyed}));
  EXPECT_FALSE(captureWindowOpen());
}

TEST_F(CaptureWindowTest, ClicksAndThePreviewsRightButtonReportCommands) {
  ASSERT_TRUE(open(capture::MODE_PHOTO));
  for (int command : {CMD_TAKE_PHOTO, CMD_SETTINGS, CMD_CLOSE}) click(command);
  EXPECT_EQ(g_commands, (std::vector<int>{CMD_TAKE_PHOTO, CMD_SETTINGS, CMD_CLOSE}));
  g_commands.clear();
  SendMessageW(static_cast<HWND>(capturePreviewArea()), WM_RBUTTONDOWN, MK_RBUTTON,
               MAKELPARAM(10, 10));
  EXPECT_EQ(g_commands, std::vector<int>{CMD_SETTINGS});
  // The window itself only reports: closing is the service's answer.
  EXPECT_TRUE(captureWindowOpen());
  EXPECT_EQ(g_destroyed, 0);
}

TEST_F(CaptureWindowTest, VideoButtonsShownHiddenAndEnabledAsTold) {
  ASSERT_TRUE(open(capture::MODE_VIDEO));
  HWND bar = toolbar();
  const BYTE on = TBSTATE_ENABLED | TBSTATE_WRAP;
  EXPECT_EQ(buttonsOf(bar), (std::vector<Button>{{0, CMD_RECORD, on},
                                                 {1, CMD_STOP_RECORDING, on | TBSTATE_HIDDEN},
                                                 {3, CMD_SETTINGS, on},
                                                 {4, CMD_CLOSE, on}}));
  // A hidden button takes no room: settings stands right below record.
  RECT record{}, settings{};
  SendMessageW(bar, TB_GETRECT, CMD_RECORD, reinterpret_cast<LPARAM>(&record));
  SendMessageW(bar, TB_GETRECT, CMD_SETTINGS, reinterpret_cast<LPARAM>(&settings));
  EXPECT_EQ(settings.top, record.bottom);

  // Recording: record hidden, stop shown, settings disabled.
  setCaptureButton(CMD_RECORD, false, true);
  setCaptureButton(CMD_STOP_RECORDING, true, true);
  setCaptureButton(CMD_SETTINGS, true, false);
  EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONHIDDEN, CMD_RECORD, 0));
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONHIDDEN, CMD_STOP_RECORDING, 0));
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, CMD_SETTINGS, 0));
  click(CMD_SETTINGS);  // disabled: nothing
  click(CMD_STOP_RECORDING);
  EXPECT_EQ(g_commands, std::vector<int>{CMD_STOP_RECORDING});

  setCaptureButton(CMD_STOP_RECORDING, false, true);
  setCaptureButton(CMD_RECORD, true, true);
  setCaptureButton(CMD_SETTINGS, true, true);
  EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONHIDDEN, CMD_RECORD, 0));
  EXPECT_TRUE(SendMessageW(bar, TB_ISBUTTONHIDDEN, CMD_STOP_RECORDING, 0));
  click(CMD_RECORD);
  click(CMD_SETTINGS);
  // The list was not cleared after the first half, so it still starts with the stop command.
  EXPECT_EQ(g_commands, (std::vector<int>{CMD_STOP_RECORDING, CMD_RECORD, CMD_SETTINGS}));
}

TEST_F(CaptureWindowTest, PreviewAndToolbarFollowTheWindowsSize) {
  ASSERT_TRUE(open(capture::MODE_VIDEO));
  struct Case {
    int width, height;
    RECT preview, toolbar;
  };
  // The toolbar is a column 32 wide at the right edge, and the preview gets the rest, but never
  // less than 0: 640 - 32 = 608, and 33 - 32 = 1. At width 10 the preview is empty and the toolbar
  // runs from 0 to 32, past the window's edge. The toolbar keeps the full height but sits 2 pixels
  // higher, so 480 gives -2 to 478.
  const Case cases[] = {
      {640, 480, {0, 0, 608, 480}, {608, -2, 640, 478}},
      {33, 100, {0, 0, 1, 100}, {1, -2, 33, 98}},
      {32, 100, {0, 0, 0, 100}, {0, -2, 32, 98}},
      {10, 50, {0, 0, 0, 50}, {0, -2, 32, 48}},
  };
  // All cases resize the same window, so each starts from the layout the one before left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    fitCaptureWindow(c.width, c.height);
    RECT w = inParent(capture());
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.right, c.width);
    EXPECT_EQ(w.bottom, c.height);
    RECT p = inParent(static_cast<HWND>(capturePreviewArea()));
    RECT t = inParent(toolbar());
    EXPECT_TRUE(EqualRect(&p, &c.preview))
        << p.left << "," << p.top << "," << p.right << "," << p.bottom;
    EXPECT_TRUE(EqualRect(&t, &c.toolbar))
        << t.left << "," << t.top << "," << t.right << "," << t.bottom;
  }
}

TEST_F(CaptureWindowTest, DestructionReportsOnceByCloseOrWithTheMainWindow) {
  ASSERT_TRUE(open(capture::MODE_PHOTO));
  // The handles are saved now because the lookups find nothing once the window is destroyed.
  HWND w = capture(), bar = toolbar(), preview = static_cast<HWND>(capturePreviewArea());
  destroyCaptureWindow();
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(IsWindow(bar));
  EXPECT_FALSE(IsWindow(preview));
  EXPECT_FALSE(captureWindowOpen());
  EXPECT_EQ(capturePreviewArea(), nullptr);
  EXPECT_EQ(captureWindowOwner(), nullptr);
  // With no window open a second call must neither fail nor report again.
  destroyCaptureWindow();
  EXPECT_EQ(g_destroyed, 1);

  // A window closed with the main window reports too, and a new one can
  // open afterwards.
  ASSERT_TRUE(open(capture::MODE_VIDEO));
  // DestroyWindow takes the child windows down before it returns, so the report is already counted
  // on the next line without a pump.
  DestroyWindow(main);
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_FALSE(captureWindowOpen());
  SetUp();
  EXPECT_TRUE(open(capture::MODE_PHOTO));
}

}  // namespace
}  // namespace tav::platform
