/*
 * Builds and runs a modal message box whose buttons the caller names. answerButtonDialog reads
 * three strings from the JSON arguments, runButtonDialog has the template built and shown, and the
 * command that ended it passes through the caller's numbering function into the reply. Captions
 * stay slices of the labels text until buildButtonDialog copies them into the template, and their
 * count sets the width.
 */
#include "services/common/button_dialog.h"

#include "bridge/host.h"
#include "bridge/json_reader.h"
#include "bridge/results.h"

namespace tav {

std::vector<CaptionSlice> splitCaptions(std::u16string_view labels) {
  std::vector<CaptionSlice> captions;
  std::size_t start = 0;
  // Testing start against the size drops an empty caption at the end: "Yes,No," gives {0, 3} and
  // {4, 2}, then start is 7, the size, and the loop stops.
  while (start < labels.size() && captions.size() < BUTTON_DIALOG_MAX_BUTTONS) {
    std::size_t comma = labels.find(u',', start);
    if (comma == std::u16string_view::npos) comma = labels.size();
    captions.push_back({start, comma - start});
    start = comma + 1;
  }
  return captions;
}

ButtonDialogLayout buttonDialogLayout(std::size_t buttonCount) {
  int n = static_cast<int>(buttonCount);
  ButtonDialogLayout l{};
  // Three buttons give 240 + 12 = 252. No buttons need their own case, as the formula would give
  // -6.
  l.rowWidth = n == 0 ? 80 : 80 * n + 6 * (n - 1);
  l.dialogWidth = l.rowWidth + 20;
  l.dialogHeight = n == 0 ? 60 : 80;
  l.messageX = 10;
  l.messageY = 10;
  l.messageWidth = l.rowWidth;
  l.messageHeight = 40;
  l.buttonY = 55;
  l.buttonWidth = 80;
  l.buttonHeight = 15;
  return l;
}

platform::DialogTemplate buildButtonDialog(std::u16string_view message, std::u16string_view title,
                                           std::u16string_view labels) {
  using namespace platform;
  std::vector<CaptionSlice> captions = splitCaptions(labels);
  ButtonDialogLayout l = buttonDialogLayout(captions.size());
  // The template holds 16-bit numbers; ten buttons make the dialog 854 + 20 = 874 units wide, well
  // within range.
  auto s16 = [](int v) { return static_cast<std::int16_t>(v); };

  DialogTemplate d{};
  d.style = DLG_WS_POPUP | DLG_WS_CAPTION | DLG_WS_SYSMENU | DLG_DS_MODALFRAME | DLG_DS_SETFONT;
  d.exStyle = 0;
  d.x = 0;
  d.y = 0;
  d.cx = s16(l.dialogWidth);
  d.cy = s16(l.dialogHeight);
  d.title = std::u16string(title);
  d.pointSize = 10;
  d.fontFace = u"Arial";
  d.items.push_back({DLG_WS_CHILD | DLG_WS_VISIBLE | DLG_SS_CENTER, 0, s16(l.messageX),
                     s16(l.messageY), s16(l.messageWidth), s16(l.messageHeight), 0xFFFF,
                     DLG_CLASS_STATIC, std::u16string(message)});
  // The identifier carries the caption's index, so "No" in "Yes,No" sends 101.
  for (std::size_t j = 0; j < captions.size(); ++j) {
    d.items.push_back({DLG_WS_CHILD | DLG_WS_VISIBLE | DLG_BS_PUSHBUTTON, 0, s16(l.buttonX(j)),
                       s16(l.buttonY), s16(l.buttonWidth), s16(l.buttonHeight),
                       static_cast<std::uint16_t>(BUTTON_DIALOG_FIRST_ID + static_cast<int>(j)),
                       DLG_CLASS_BUTTON,
                       std::u16string(labels.substr(captions[j].start, captions[j].length))});
  }
  return d;
}

std::optional<int> runButtonDialog(std::u16string_view message, std::u16string_view title,
                                   std::u16string_view labels) {
  platform::DialogTemplate d = buildButtonDialog(message, title, labels);
  const HostInterface* h = host();
  // The host or its mainWindow entry may be absent; either way the dialog has no owner.
  void* owner = h && h->mainWindow ? h->mainWindow() : nullptr;
  return platform::runModalDialog(d, owner);
}

HResult answerButtonDialog(std::u16string_view callbackId, std::u16string_view args,
                           int (*numbering)(std::optional<int> command)) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_STRING, JSON_END}))
    return HR_BAD_DIALOG_ARGUMENTS;
  // These dereferences rely on the argument check above having found three strings.
  std::u16string message = jsonUnescape(*jsonAt(list.head, 0));
  std::u16string title = jsonUnescape(*jsonAt(list.head, 1));
  std::u16string labels = jsonUnescape(*jsonAt(list.head, 2));
  // Blocks until the dialog ends. If it could not be shown, numbering gets an empty optional and
  // must still give a number, so the page is answered.
  int result = numbering(runButtonDialog(message, title, labels));
  sendSuccess(callbackId, false, decimalText(result));
  return HR_S_OK;
}

}  // namespace tav
