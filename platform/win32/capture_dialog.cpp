// The "Capture Settings" dialog from the program's dialog resource: its
// four drop-down lists filled and enabled as the content says, placed by
// the rules against the owner, the resolution list refilled when the
// user picks another camera, and OK handing the lists' texts to the rules.
#include "platform/capture_dialog.h"

#include <windows.h>

#include <vector>

#include "platform/dialog.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

// Runs one modal dialog whose lists are its only working state. The caller's content and rules
// travel as a pointer through the creation parameter into the window's user slot, where later
// messages find them again. Opening fills the lists before placing the window; afterwards their
// texts are read back only on a camera change or OK. The value given to EndDialog becomes the
// caller's result.
constexpr int DIALOG_RESOURCE = RESOURCE_CAPTURE_DIALOG;
constexpr std::size_t TEXT_CHARS = 80;

// Borrowed pointers only: the struct lives on the caller's stack, which holds because the modal
// call returns only after the dialog has ended.
struct Dialog {
  HWND owner;
  const CaptureDialogContent* content;
  const CaptureDialogRules* rules;
};

void fill(HWND list, const CaptureDialogList& content) {
  // Emptied first because a camera change fills the same list again.
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const std::u16string& e : content.entries)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text::wide(e)));
  // A missing or out-of-range index becomes -1, which clears the selection: with 3 entries, 2
  // picks the last and 3 picks none.
  WPARAM selected = content.selected && *content.selected < content.entries.size()
                        ? static_cast<WPARAM>(*content.selected)
                        : static_cast<WPARAM>(-1);
  SendMessageW(list, CB_SETCURSEL, selected, 0);
}

// The selected entry's text, cut to the characters the settings hold;
// empty without a selection.
std::u16string listText(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  LRESULT index = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR) return {};
  // The reported length leaves out the terminating null that CB_GETLBTEXT also writes, hence one
  // more element.
  std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
  LRESULT got = SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text.data()));
  if (got == CB_ERR) return {};
  std::u16string s = text::fromWide(text.data(), static_cast<std::size_t>(got));
  if (s.size() > TEXT_CHARS) s.resize(TEXT_CHARS);
  return s;
}

void place(HWND dialog, const Dialog& d) {
  RECT owner{}, own{};
  // Without an owner, or when its rectangle cannot be read, the desktop's work area stands in for
  // it.
  if (!d.owner || !GetWindowRect(d.owner, &owner))
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  GetWindowRect(dialog, &own);
  int width = own.right - own.left, height = own.bottom - own.top;
  CaptureDialogPlace at = d.rules->place
                              ? d.rules->place(owner.left, owner.top, owner.right - owner.left,
                                               owner.bottom - owner.top, width, height)
                              : CaptureDialogPlace{
                                    centredStart(owner.left, owner.right - owner.left, width),
                                    centredStart(owner.top, owner.bottom - owner.top, height)};
  // SWP_NOSIZE makes the two zero sizes ignored, so only the position changes.
  SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void opened(HWND dialog, const Dialog& d) {
  struct ListOf {
    int id;
    const CaptureDialogList& list;
  };
  const ListOf lists[] = {
      {CAPTURE_DIALOG_CAMERA, d.content->camera},
      {CAPTURE_DIALOG_MICROPHONE, d.content->microphone},
      {CAPTURE_DIALOG_RESOLUTION, d.content->resolution},
      {CAPTURE_DIALOG_ENCODER, d.content->encoder},
  };
  for (const ListOf& l : lists) {
    HWND list = GetDlgItem(dialog, l.id);
    fill(list, l.list);
    EnableWindow(list, l.list.enabled);
  }
  place(dialog, d);
}

// Gives 1 only when the rules have an ok step and it accepts the texts; a refusal gives 0, the
// same result as cancelling.
int ok(HWND dialog, const Dialog& d) {
  CaptureDialogTexts texts;
  texts.camera = listText(dialog, CAPTURE_DIALOG_CAMERA);
  texts.microphone = listText(dialog, CAPTURE_DIALOG_MICROPHONE);
  texts.encoder = listText(dialog, CAPTURE_DIALOG_ENCODER);
  texts.resolution = listText(dialog, CAPTURE_DIALOG_RESOLUTION);
  return d.rules->ok && d.rules->ok(d.rules->context, texts) ? 1 : 0;
}

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // Stored before anything else, since messages sent while the lists are filled look it up;
    // those arriving earlier find null and get default handling.
    SetWindowLongPtrW(dialog, DWLP_USER, lp);
    opened(dialog, *reinterpret_cast<const Dialog*>(lp));
    return TRUE;  // the system places the focus
  }
  const auto* d = reinterpret_cast<const Dialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (msg != WM_COMMAND || !d) return FALSE;
  switch (LOWORD(wp)) {
    case CAPTURE_DIALOG_OK: EndDialog(dialog, ok(dialog, *d)); return TRUE;
    // Cancel, Escape and the close box.
    case CAPTURE_DIALOG_CANCEL: EndDialog(dialog, 0); return TRUE;
    case CAPTURE_DIALOG_CAMERA:
      // The new selection is already in place when CBN_SELCHANGE arrives, so listText reads the
      // camera just picked. CB_SETCURSEL sends no such notification, so filling the lists never
      // triggers this.
      if (HIWORD(wp) == CBN_SELCHANGE && d->rules->resolutions)
        fill(GetDlgItem(dialog, CAPTURE_DIALOG_RESOLUTION),
             d->rules->resolutions(d->rules->context, listText(dialog, CAPTURE_DIALOG_CAMERA)));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<int> runCaptureSettingsDialog(void* owner, const CaptureDialogContent& content,
                                            const CaptureDialogRules& rules) {
  Dialog d{static_cast<HWND>(owner), &content, &rules};
  INT_PTR r = DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DIALOG_RESOURCE), d.owner,
                              dialogProc, reinterpret_cast<LPARAM>(&d));
  // DialogBoxParamW returns -1 when the dialog could not be created, which ok and cancel never
  // produce.
  if (r == -1) return std::nullopt;
  return static_cast<int>(r);
}

}  // namespace tav::platform
