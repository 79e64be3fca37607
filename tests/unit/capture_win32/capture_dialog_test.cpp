// The "Capture Settings" dialog from the program's resource under Wine:
// its controls, the lists as filled and enabled, the resolution list
// refilled for a camera the user picks, the place against the owner, and
// OK / Cancel, first with rules of the test's own and then with the
// capture service's rules storing into the registry.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture_dialog.h"
#include "services/capture/capture_settings.h"
#include "services/capture/settings_dialog.h"
#include "text/wide.h"

namespace tav::platform {
namespace {

// Each test plays the user from inside the modal dialog's own message loop: showing publishes a
// Run, a thread timer finds the window and calls the test's act, and the show call returns once
// the act or the timer has ended the dialog. Tests of the dialog alone pass rules that write into
// a Recorder and compare it afterwards, while the last test goes through the capture service and
// reads the registry back. The template is also parsed from its raw bytes, which gives the layout
// test its expected places. g_run and g_rec point to objects on the test's stack, so one dialog
// runs at a time.
constexpr int CAMERA = CAPTURE_DIALOG_CAMERA;
constexpr int MICROPHONE = CAPTURE_DIALOG_MICROPHONE;
constexpr int RESOLUTION = CAPTURE_DIALOG_RESOLUTION;
constexpr int ENCODER = CAPTURE_DIALOG_ENCODER;
// Relative to HKEY_CURRENT_USER. It has to be the key the capture service writes, because stored
// reads from it and forgetCaptureSettings clears values in it.
constexpr wchar_t SETTINGS_KEY[] = L"Software\\Halvo\\Tavrine";

// Texts are cut at 255 characters, and a window without text or a failed call gives an empty
// string, since the buffer starts zeroed.
std::wstring textOf(HWND h) {
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}

// ---- Running the dialog -----------------------------------------------------

struct Run {
  // Runs once, inside a timer callback, and is expected to end the dialog; what it reads from
  // controls must be copied out, as the windows are gone when the show call returns.
  std::function<void(HWND)> act;
  // Null until the window is found; it doubles as the mark that the act has been started.
  HWND dialog = nullptr;
  // Tick count from before the show call, so the ten seconds include the time the dialog takes to
  // appear.
  DWORD started = 0;
};
// A timer procedure gets no pointer of the caller's, so tick reaches the current run through this.
// It is null outside showing.
Run* g_run = nullptr;

// Matches the system's dialog class, the title and visibility, so the act does not start on a
// window that is created but not yet shown. A class name longer than the buffer is cut to 15
// characters and cannot equal the six of the dialog class.
BOOL CALLBACK findDialog(HWND h, LPARAM out) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (std::wstring(cls) == L"#32770" && textOf(h) == L"Capture Settings" && IsWindowVisible(h)) {
    *reinterpret_cast<HWND*>(out) = h;
    // FALSE ends the enumeration, so the first match is kept.
    return FALSE;
  }
  return TRUE;
}

// Ticks inside the dialog's own loop: the act runs once the dialog shows;
// a dialog the act left open is closed after ten seconds as the close box
// would, so a failure cannot hang the run.
void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
  Run& r = *g_run;
  if (!r.dialog) {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&found));
    // Not up yet: the next tick, about 20 ms later, looks again.
    if (!found) return;
    // Set before the act runs: if the act lets messages through, a nested tick takes the other
    // branch instead of starting the act a second time.
    r.dialog = found;
    r.act(found);
  } else if (GetTickCount() - r.started > 10000 && IsWindow(r.dialog)) {
    // The unsigned subtraction survives the counter's wrap: started at 0xFFFFFF00 and now at
    // 0x00000100 give 512 ms. The message is posted, so the callback returns first and the
    // dialog's loop handles the close.
    PostMessageW(r.dialog, WM_CLOSE, 0, 0);
  }
}

// Blocks in show, whose modal loop dispatches the timer messages; without such a loop the act
// would never run. The result of show is passed on unchanged.
template <typename Show>
auto showing(Show show, std::function<void(HWND)> act) {
  Run run{std::move(act), nullptr, GetTickCount()};
  g_run = &run;
  // Without a window the timer belongs to the thread and the system picks its id, which KillTimer
  // needs.
  UINT_PTR timer = SetTimer(nullptr, 0, 20, tick);
  auto result = show();
  // The timer goes before g_run is cleared, since tick dereferences g_run without a check.
  KillTimer(nullptr, timer);
  g_run = nullptr;
  // An EXPECT, because an ASSERT returns without a value and cannot stand in a function that has a
  // result.
  EXPECT_NE(run.dialog, nullptr) << "the dialog did not show";
  return result;
}

// What the user does.
void press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }
// Arrow down on a closed list moves the selection by one and notifies the dialog as a user's pick
// does; CB_SETCURSEL would change it silently. The message is sent, so the dialog has handled the
// change on return.
void pickNext(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), WM_KEYDOWN, VK_DOWN, 0); }
// Posted so that it passes through the modal loop, where the dialog manager turns Escape into
// IDCANCEL; a sent message would go straight to the control. The dialog itself is the target when
// nothing has the focus.
void escape(HWND dialog) {
  HWND focus = GetFocus();
  PostMessageW(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0);
}
// The system command a click on the close box produces; the default handling turns it into
// WM_CLOSE.
void closeBox(HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }

struct ListSeen {
  std::vector<std::u16string> entries;
  // Zero-based; -1, which is CB_ERR, stands for no selection.
  int selected = -1;
  bool enabled = false;
  friend bool operator==(const ListSeen&, const ListSeen&) = default;
};

// Lets a failed comparison print the list. Each UTF-16 unit is cut to one char, which keeps the
// ASCII entries used here readable.
std::ostream& operator<<(std::ostream& os, const ListSeen& l) {
  os << "{";
  for (const std::u16string& e : l.entries) os << "\"" << std::string(e.begin(), e.end()) << "\" ";
  return os << "selected " << l.selected << (l.enabled ? "" : " disabled") << "}";
}

ListSeen listOf(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  ListSeen seen;
  auto n = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[256] = {};
    // The message takes no buffer length, so entries read this way must stay under 256 characters.
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    seen.entries.emplace_back(text::wideView(text));
  }
  seen.selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  seen.enabled = IsWindowEnabled(list) != FALSE;
  return seen;
}

CaptureDialogList list(std::vector<std::u16string> entries, std::optional<std::size_t> selected,
                       bool enabled = true) {
  return {std::move(entries), selected, enabled};
}

// Rules that record what the dialog asks of them.
struct Recorder {
  // The camera text of each refill, in the order of the calls.
  std::vector<std::u16string> refills;
  std::vector<CaptureDialogTexts> oks;
  // One row per call: the owner's x, y, width and height, then the dialog's width and height.
  std::vector<std::vector<int>> places;
  // Handed out as a copy at each refill, so it must be set before the dialog runs.
  CaptureDialogList nextResolutions;
  // The answer the ok rule gives, which the dialog turns into its result 1 or 0.
  bool changed = false;
};
// The place rule has no context argument, so it finds the recorder here. The last recorder given
// to recordingRules counts and must outlive the dialog.
Recorder* g_rec = nullptr;

CaptureDialogRules recordingRules(Recorder& rec) {
  g_rec = &rec;
  CaptureDialogRules r;
  r.context = &rec;
  r.resolutions = [](void* c, std::u16string_view camera) {
    auto& rec = *static_cast<Recorder*>(c);
    // Copies the text, since the view is only counted on during the call.
    rec.refills.emplace_back(camera);
    return rec.nextResolutions;
  };
  r.place = [](int x, int y, int width, int height, int w, int h) {
    g_rec->places.push_back({x, y, width, height, w, h});
    // Two different offsets, so that mixed-up axes show: an owner at 100, 50 puts the dialog at
    // 107, 59.
    return CaptureDialogPlace{x + 7, y + 9};
  };
  r.ok = [](void* c, const CaptureDialogTexts& t) {
    auto& rec = *static_cast<Recorder*>(c);
    rec.oks.push_back(t);
    return rec.changed;
  };
  return r;
}

// Microphone and resolution start on their second entry, so a dialog that always selected the
// first would fail. The camera starts on the first, which leaves Cam B for pickNext.
CaptureDialogContent sampleContent() {
  CaptureDialogContent c;
  c.camera = list({u"Cam A", u"Cam B"}, 0);
  c.microphone = list({u"Desk Mic", u"Headset Mic"}, 1);
  c.resolution = list({u"640 x 480 @ 30 fps YUY2", u"320 x 240 @ 30 fps YUY2"}, 1);
  c.encoder = list({u"Encoder One"}, 0);
  return c;
}

class CaptureDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = CreateWindowExW(0, L"Static", L"capture dialog owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100, 50, 900, 700, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
  }
  void TearDown() override { DestroyWindow(owner); }

  // The optional is passed on as it is: an empty one equals neither 0 nor 1, so comparing with a
  // plain number also checks that there is a result.
  std::optional<int> run(const CaptureDialogContent& content, const CaptureDialogRules& rules,
                         std::function<void(HWND)> act, HWND from = nullptr) {
    return showing([&] { return runCaptureSettingsDialog(from ? from : owner, content, rules); },
                   std::move(act));
  }

  HWND owner = nullptr;
};

// ---- The resource as written ------------------------------------------------

// The extended dialog template of the resource, read field by field.
struct TemplateItem {
  DWORD style;
  // In dialog units, not pixels; the layout test converts them with MapDialogRect.
  short x, y, cx, cy;
  int id;
  // 0 when the class is given by name instead of by number.
  WORD classAtom;
  std::wstring text;
};
struct Template {
  DWORD style = 0;
  short cx = 0, cy = 0;
  std::wstring title, face;
  WORD pointSize = 0;
  std::vector<TemplateItem> items;
};

// A cursor over the template's bytes. Reads have to follow the order of the format exactly, as
// each one moves the cursor by the size of its type; memcpy is used because a DWORD may lie at an
// address that is not a multiple of four.
struct Reader {
  const BYTE* at;
  const BYTE* start;
  template <typename T>
  T take() {
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::wstring text() {
    std::wstring s;
    // The terminating zero is consumed as well, which leaves the cursor on the next field.
    for (wchar_t c; (c = take<wchar_t>()) != 0;) s += c;
    return s;
  }
  // A name or a number: 0 none, 0xFFFF then the number, else a text.
  WORD atomOr(std::wstring* name) {
    WORD first;
    // Looks without moving on, because in a text this word is already the first character.
    std::memcpy(&first, at, sizeof first);
    if (first == 0) return take<WORD>(), 0;
    // Skips the marker and returns the word after it: 0xFFFF 0x0082 gives 0x82, with the name left
    // untouched.
    if (first == 0xFFFF) return take<WORD>(), take<WORD>();
    *name = text();
    return 0;
  }
  // Alignment counts from the template's start: an offset of 46 moves to 48, and 48 stays.
  void align() {
    while ((at - start) % 4) ++at;
  }
};

Template readTemplate() {
  Template t;
  // A null module means the running executable, so the resource has to be linked into the test
  // program.
  HRSRC r = FindResourceW(nullptr, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(5));  // RT_DIALOG
  EXPECT_NE(r, nullptr);
  if (!r) return t;
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, r)));
  Reader in{bytes, bytes};
  EXPECT_EQ(in.take<WORD>(), 1);       // version
  EXPECT_EQ(in.take<WORD>(), 0xFFFF);  // extended
  in.take<DWORD>();                    // help
  in.take<DWORD>();                    // extended style
  t.style = in.take<DWORD>();
  WORD count = in.take<WORD>();
  in.take<short>();
  in.take<short>();
  t.cx = in.take<short>();
  t.cy = in.take<short>();
  std::wstring ignored;
  in.atomOr(&ignored);  // menu
  in.atomOr(&ignored);  // class
  t.title = in.text();
  // The font fields from here to the face name exist only with DS_SETFONT, which
  // TemplateAsSpecified checks; without that style the later reads would be shifted.
  t.pointSize = in.take<WORD>();
  in.take<WORD>();  // weight
  in.take<BYTE>();  // italic
  in.take<BYTE>();  // character set
  t.face = in.text();
  for (WORD i = 0; i < count; ++i) {
    in.align();
    TemplateItem item{};
    in.take<DWORD>();
    in.take<DWORD>();
    item.style = in.take<DWORD>();
    item.x = in.take<short>();
    item.y = in.take<short>();
    item.cx = in.take<short>();
    item.cy = in.take<short>();
    // The id is a full DWORD in the extended format; a label's 0xFFFFFFFF becomes -1.
    item.id = static_cast<int>(in.take<DWORD>());
    std::wstring cls;
    item.classAtom = in.atomOr(&cls);
    in.atomOr(&item.text);
    // The right side is evaluated first, so the cursor is already past the count when the count is
    // added: 0 moves it 2 bytes in all, 6 moves it 8.
    in.at += in.take<WORD>();  // creation data
    t.items.push_back(item);
  }
  return t;
}

TEST(CaptureDialogResource, TemplateAsSpecified) {
  Template t = readTemplate();
  EXPECT_EQ(t.title, L"Capture Settings");
  EXPECT_EQ(t.cx, 350);
  EXPECT_EQ(t.cy, 130);
  EXPECT_EQ(t.face, L"MS Shell Dlg");
  EXPECT_EQ(t.pointSize, 8);
  DWORD frame = WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME;
  EXPECT_EQ(t.style & frame, frame);

  // The system's predefined class numbers for buttons, static texts and combo boxes.
  constexpr WORD BUTTON = 0x80, STATIC = 0x82, COMBO = 0x85;
  const DWORD list = WS_VISIBLE | WS_CHILD | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
  const DWORD label = WS_VISIBLE | WS_CHILD | SS_LEFT;
  struct Want {
    int id;
    WORD atom;
    const wchar_t* text;
    short x, y, cx, cy;
    DWORD style;
  };
  // Compared by position, so the order of the items in the resource matters too. The height of 300
  // belongs to the dropped list, not the closed one.
  const Want want[] = {
      {-1, STATIC, L"Camera:", 15, 14, 60, 8, label},
      {CAMERA, COMBO, L"", 85, 11, 250, 300, list},
      {-1, STATIC, L"Microphone:", 15, 37, 60, 8, label},
      {MICROPHONE, COMBO, L"", 85, 35, 250, 300, list},
      {-1, STATIC, L"Resolution:", 15, 61, 60, 8, label},
      {RESOLUTION, COMBO, L"", 85, 59, 250, 300, list},
      {-1, STATIC, L"Video Encoder:", 15, 85, 60, 8, label},
      {ENCODER, COMBO, L"", 85, 83, 250, 300, list},
      {IDOK, BUTTON, L"OK", 236, 109, 50, 14, WS_VISIBLE | WS_CHILD | BS_DEFPUSHBUTTON},
      {IDCANCEL, BUTTON, L"Cancel", 290, 109, 50, 14, WS_VISIBLE | WS_CHILD | BS_PUSHBUTTON},
  };
  // Has to stop the test on a mismatch, because the loop indexes want by the template's item
  // count.
  ASSERT_EQ(t.items.size(), std::size(want));
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    const TemplateItem& got = t.items[i];
    const Want& w = want[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(got.id, w.id);
    EXPECT_EQ(got.classAtom, w.atom);
    EXPECT_EQ(got.text, w.text);
    EXPECT_EQ(got.x, w.x);
    EXPECT_EQ(got.y, w.y);
    EXPECT_EQ(got.cx, w.cx);
    EXPECT_EQ(got.cy, w.cy);
    // Checks only that the wanted bits are present. BS_PUSHBUTTON is 0, so a default button (1) in
    // place of Cancel would pass here; the exact comparison below tells them apart.
    EXPECT_EQ(got.style & w.style, w.style);
    // The kind in the low bits exactly: a list that drops, a default button.
    EXPECT_EQ(got.style & 0xF, w.style & 0xF);
  }
}

// ---- The dialog on the screen -----------------------------------------------

// Every control of the template where its dialog units put it, of its
// class and text, in the dialog of the template's size and font.
TEST_F(CaptureDialogTest, ShownAsTheTemplateLaysItOut) {
  Template t = readTemplate();
  ASSERT_FALSE(t.items.empty());
  // Converts with the dialog's own font, so the expected pixels hold at whatever resolution the
  // screen has.
  auto pixels = [](HWND dialog, short x, short y, short cx, short cy) {
    RECT r{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &r);
    return r;
  };
  Recorder rec;
  std::optional<int> result = run(sampleContent(), recordingRules(rec), [&](HWND d) {
    EXPECT_EQ(textOf(d), L"Capture Settings");
    // The template's size is that of the client area, without caption and frame.
    RECT client{}, size = pixels(d, 0, 0, t.cx, t.cy);
    GetClientRect(d, &client);
    EXPECT_TRUE(EqualRect(&client, &size));
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(d, WM_GETFONT, 0, 0)), sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");
    HDC screen = GetDC(nullptr);
    // Negative heights mean character height: 8 points at 96 dots per inch are 10.67 pixels,
    // rounded to -11.
    EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);

    const std::pair<WORD, const wchar_t*> classes[] = {
        {0x80, L"Button"}, {0x82, L"Static"}, {0x85, L"ComboBox"}};
    for (const TemplateItem& item : t.items) {
      SCOPED_TRACE(std::to_string(item.id) + " " + std::string(item.text.begin(), item.text.end()));
      HWND h = nullptr;
      // Walks the children instead of using GetDlgItem, since the four labels share the id -1 and
      // only their texts tell them apart.
      for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetDlgCtrlID(c) == item.id && (item.id != -1 || textOf(c) == item.text)) h = c;
      // A failure leaves only the act, so the dialog stays open until tick closes it.
      ASSERT_NE(h, nullptr);
      wchar_t cls[32] = {};
      GetClassNameW(h, cls, 32);
      for (const auto& [atom, name] : classes) {
        if (atom == item.classAtom) {
          EXPECT_STREQ(cls, name);
        }
      }
      bool isList = item.classAtom == 0x85;
      if (!isList) {
        EXPECT_EQ(textOf(h), item.text);
      }
      RECT want = pixels(d, item.x, item.y, item.cx, item.cy), got{};
      GetWindowRect(h, &got);
      // Moves both corners from screen to client coordinates, to match what pixels returns.
      MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&got), 2);
      EXPECT_EQ(got.left, want.left);
      EXPECT_EQ(got.top, want.top);
      EXPECT_EQ(got.right, want.right);
      // A closed list is one line tall, whatever its dropped height.
      if (!isList) {
        EXPECT_EQ(got.bottom, want.bottom);
      }
    }
    escape(d);
  });
  EXPECT_EQ(result, 0);
}

TEST_F(CaptureDialogTest, ListsFilledSelectedAndEnabledAsTold) {
  // Shared by both cases, so the checks after the loop cover both runs.
  Recorder rec;
  CaptureDialogContent content = sampleContent();
  content.microphone.enabled = false;
  content.encoder = list({u"E1", u"E2", u"E3"}, 2, false);
  CaptureDialogContent empty;
  empty.camera = list({}, std::nullopt, false);
  empty.microphone = list({}, std::nullopt, false);
  empty.resolution = list({}, std::nullopt, false);
  empty.encoder = list({u"E1"}, 5);  // a selection past the end shows none
  struct Case {
    const char* what;
    const CaptureDialogContent& content;
    ListSeen camera, microphone, resolution, encoder;
  };
  const Case cases[] = {
      {"filled",
       content,
       {{u"Cam A", u"Cam B"}, 0, true},
       {{u"Desk Mic", u"Headset Mic"}, 1, false},
       {{u"640 x 480 @ 30 fps YUY2", u"320 x 240 @ 30 fps YUY2"}, 1, true},
       {{u"E1", u"E2", u"E3"}, 2, false}},
      {"no devices", empty, {{}, -1, false}, {{}, -1, false}, {{}, -1, false}, {{u"E1"}, -1, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListSeen seen[4];
    run(c.content, recordingRules(rec), [&](HWND d) {
      const int ids[] = {CAMERA, MICROPHONE, RESOLUTION, ENCODER};
      for (int i = 0; i < 4; ++i) seen[i] = listOf(d, ids[i]);
      press(d, IDCANCEL);
    });
    EXPECT_EQ(seen[0], c.camera);
    EXPECT_EQ(seen[1], c.microphone);
    EXPECT_EQ(seen[2], c.resolution);
    EXPECT_EQ(seen[3], c.encoder);
  }
  // Filling is not a change of camera, and Cancel asks nothing.
  EXPECT_TRUE(rec.refills.empty());
  EXPECT_TRUE(rec.oks.empty());
}

TEST_F(CaptureDialogTest, PickingACameraRefillsTheResolutionList) {
  Recorder rec;
  // Selects the second entry, to show that the rule's selection is used and not simply the first
  // line.
  rec.nextResolutions = list({u"1280 x 720 @ 30 fps NV12", u"1280 x 720 @ 7 fps NV12"}, 1);
  ListSeen after, camera;
  run(sampleContent(), recordingRules(rec), [&](HWND d) {
    pickNext(d, CAMERA);
    camera = listOf(d, CAMERA);
    after = listOf(d, RESOLUTION);
    press(d, IDCANCEL);
  });
  EXPECT_EQ(camera.selected, 1);
  // Exactly one refill for one pick, with the text of the new camera.
  EXPECT_EQ(rec.refills, std::vector<std::u16string>{u"Cam B"});
  EXPECT_EQ(after, (ListSeen{{u"1280 x 720 @ 30 fps NV12", u"1280 x 720 @ 7 fps NV12"}, 1, true}));
}

TEST_F(CaptureDialogTest, PlacedByTheRuleAgainstTheOwner) {
  Recorder rec;
  RECT at{};
  run(sampleContent(), recordingRules(rec), [&](HWND d) {
    // Read while the dialog is open; its window no longer exists after run returns.
    GetWindowRect(d, &at);
    press(d, IDCANCEL);
  });
  RECT o{};
  GetWindowRect(owner, &o);
  ASSERT_EQ(rec.places.size(), 1u);
  const std::vector<int>& p = rec.places[0];
  EXPECT_EQ(p[0], o.left);
  EXPECT_EQ(p[1], o.top);
  EXPECT_EQ(p[2], o.right - o.left);
  EXPECT_EQ(p[3], o.bottom - o.top);
  // The dialog's own outer size, which it keeps where the rule puts it.
  EXPECT_EQ(at.right - at.left, p[4]);
  EXPECT_EQ(at.bottom - at.top, p[5]);
  EXPECT_EQ(at.left, o.left + 7);
  EXPECT_EQ(at.top, o.top + 9);
}

TEST_F(CaptureDialogTest, OkHandsTheTextsOverAndEndsWithTheRulesAnswer) {
  CaptureDialogContent content = sampleContent();
  // Ten characters more than the dialog hands over: 90 go in and the ok rule gets 80.
  std::u16string longName(90, u'x');
  content.encoder = list({longName}, 0, false);  // disabled lists are read too
  content.microphone = list({u"Desk Mic"}, std::nullopt);
  for (bool changed : {true, false}) {
    SCOPED_TRACE(changed);
    Recorder rec;
    rec.changed = changed;
    std::optional<int> result = run(content, recordingRules(rec), [](HWND d) { press(d, IDOK); });
    EXPECT_EQ(result, changed ? 1 : 0);
    ASSERT_EQ(rec.oks.size(), 1u);
    EXPECT_EQ(rec.oks[0].camera, u"Cam A");
    EXPECT_EQ(rec.oks[0].microphone, u"");  // no selection: no text
    EXPECT_EQ(rec.oks[0].encoder, std::u16string(80, u'x'));
    EXPECT_EQ(rec.oks[0].resolution, u"320 x 240 @ 30 fps YUY2");
  }
  // Cancel, Escape and the close box end with 0 and hand nothing over.
  for (auto end : {+[](HWND d) { press(d, IDCANCEL); }, +[](HWND d) { escape(d); },
                   +[](HWND d) { closeBox(d); }}) {
    Recorder rec;
    // If one of these endings did ask the ok rule, the result would be 1 instead of 0.
    rec.changed = true;
    EXPECT_EQ(run(content, recordingRules(rec), end), 0);
    EXPECT_TRUE(rec.oks.empty());
  }
}

// ---- With the capture service's rules ---------------------------------------

std::optional<std::wstring> stored(std::u16string_view name) {
  wchar_t value[256] = {};
  // In bytes, as the registry call expects, not in characters. A value that is missing or not a
  // string gives no result.
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, SETTINGS_KEY, text::wideString(name).c_str(), RRF_RT_REG_SZ,
                   nullptr, value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

void forgetCaptureSettings() {
  for (std::size_t f = 0; f < capture::SETTING_FIELD_COUNT; ++f)
    RegDeleteKeyValueW(
        HKEY_CURRENT_USER, SETTINGS_KEY,
        text::wideString(capture::captureSettingName(capture::CaptureSettingField(f))).c_str());
  // After the deletions, since loading earlier would pick up the values about to be removed.
  capture::loadCaptureSettings();
}

capture::CaptureFormat format(std::uint32_t width, std::uint32_t height, const char* subtype,
                              bool progressive = true) {
  capture::CaptureFormat f;
  f.width = width;
  f.height = height;
  f.rateNumerator = 30;
  f.subtype = capture::subtypeFromFourCC(subtype);
  f.progressive = progressive;
  return f;
}

// The second camera's first format is interlaced, so its resolution list must skip that one and
// end up with the single 1280 x 720 entry.
capture::CaptureSettingsChoices choices() {
  capture::CaptureSettingsChoices c;
  c.cameras = {{u"USB Cam", {format(640, 480, "YUY2"), format(320, 240, "YUY2")}},
               {u"USB Cam 2", {format(720, 576, "UYVY", false), format(1280, 720, "NV12")}}};
  c.microphones = {u"Desk Mic"};
  c.encoders = {u"H.264 Encoder"};
  return c;
}

TEST_F(CaptureDialogTest, ServiceRulesPlaceFillAndStoreInTheRegistry) {
  // Starts without remembered choices, so the first camera is selected and one step down reaches
  // the second.
  forgetCaptureSettings();
  capture::CaptureSettingsChoices lists = choices();
  auto show = [&](capture::CaptureMode mode, std::function<void(HWND)> act) {
    return showing([&] { return capture::showCaptureSettingsDialog(owner, mode, lists); },
                   std::move(act));
  };

  // Video: every list usable; the user picks the second camera, whose one
  // progressive format fills the resolution list, and OKs.
  RECT at{};
  ListSeen resolutions;
  EXPECT_EQ(show(capture::MODE_VIDEO,
                 [&](HWND d) {
                   GetWindowRect(d, &at);
                   for (int id : {CAMERA, MICROPHONE, RESOLUTION, ENCODER})
                     EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id;
                   pickNext(d, CAMERA);
                   resolutions = listOf(d, RESOLUTION);
                   press(d, IDOK);
                 }),
            1);
  RECT o{};
  GetWindowRect(owner, &o);
  int width = at.right - at.left, height = at.bottom - at.top;
  // The dialog sits at 15/16 of the free width and 1/8 of the free height. With 360 pixels free
  // across, 360 * 15 / 16 gives 337, so an owner at 100 puts it at 437; with 440 free down, it
  // lies 55 below the owner's top.
  EXPECT_EQ(at.left, o.left + (o.right - o.left - width) * 15 / 16);
  EXPECT_EQ(at.top, o.top + (o.bottom - o.top - height) / 8);
  EXPECT_EQ(resolutions, (ListSeen{{u"1280 x 720 @ 30 fps NV12"}, 0, true}));
  EXPECT_EQ(stored(u"DefaultVideoCaptureDevice"), L"USB Cam 2");
  EXPECT_EQ(stored(u"DefaultAudioCaptureDevice"), L"Desk Mic");
  EXPECT_EQ(stored(u"DefaultVideoEncoder"), L"H.264 Encoder");
  EXPECT_EQ(stored(u"DefaultVideoResolution"), L"1280 x 720 @ 30 fps NV12");
  // OK in video mode leaves the photo resolution unwritten, which is why the photo run below still
  // has something to change.
  EXPECT_EQ(stored(u"DefaultPhotoResolution"), std::nullopt);

  // Opened again: the remembered choices selected; OK changes nothing.
  ListSeen camera;
  EXPECT_EQ(show(capture::MODE_VIDEO,
                 [&](HWND d) {
                   camera = listOf(d, CAMERA);
                   press(d, IDOK);
                 }),
            0);
  EXPECT_EQ(camera.selected, 1);

  // Photo: microphone and encoder disabled, the resolution goes into the
  // photo setting; Cancel after a pick stores nothing.
  EXPECT_EQ(show(capture::MODE_PHOTO,
                 [&](HWND d) {
                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, MICROPHONE)));
                   EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, ENCODER)));
                   EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, RESOLUTION)));
                   // Nothing is picked, yet the result is 1, because the photo resolution had no
                   // stored value until now.
                   press(d, IDOK);
                 }),
            1);
  EXPECT_EQ(stored(u"DefaultPhotoResolution"), L"1280 x 720 @ 30 fps NV12");
  EXPECT_EQ(show(capture::MODE_VIDEO,
                 [&](HWND d) {
                   // Back up from the remembered second camera to the first, so there is a real
                   // change for Cancel to drop.
                   SendMessageW(GetDlgItem(d, CAMERA), WM_KEYDOWN, VK_UP, 0);
                   press(d, IDCANCEL);
                 }),
            0);
  EXPECT_EQ(stored(u"DefaultVideoCaptureDevice"), L"USB Cam 2");
  // The service's own copy has to be unchanged too, not just the registry.
  EXPECT_EQ(capture::captureSetting(capture::SETTING_VIDEO_DEVICE), u"USB Cam 2");
  // Reached after failed checks as well, because an EXPECT does not leave the test.
  forgetCaptureSettings();
}

}  // namespace
}  // namespace tav::platform
