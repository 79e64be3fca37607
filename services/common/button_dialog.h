// The modal button dialog shared by the Notification service ("alert",
// "confirm") and the application core ("showInputDialog"): a title, a
// centred message and a row of up to ten push buttons whose captions
// come from one comma-separated text. Each caller maps the command
// identifier to its own result numbers.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/hresult.h"
#include "platform/dialog.h"

namespace tav {

inline constexpr std::size_t BUTTON_DIALOG_MAX_BUTTONS = 10;
// Button j sends this + j.
inline constexpr int BUTTON_DIALOG_FIRST_ID = 100;
inline constexpr int BUTTON_DIALOG_ID_OK = platform::DLG_ID_OK;
inline constexpr int BUTTON_DIALOG_ID_CANCEL = platform::DLG_ID_CANCEL;

// One caption: a slice of the labels text.
struct CaptionSlice {
  std::size_t start;
  std::size_t length;
};

// Cuts the labels at each comma, in order, keeping blanks; a comma at the
// very end adds no empty caption, two in a row give an empty one, an
// empty text gives none. At most BUTTON_DIALOG_MAX_BUTTONS.
std::vector<CaptionSlice> splitCaptions(std::u16string_view labels);

// The dialog's layout in dialog units for n buttons (n at most ten):
// the row is W = 80 (no buttons) or 80n + 6(n - 1) wide; the dialog is
// W + 20 by 80 (60 without buttons); message at (10, 10), W by 40;
// button j at (10 + 86j, 55), 80 by 15.
struct ButtonDialogLayout {
  int rowWidth;
  int dialogWidth, dialogHeight;
  int messageX, messageY, messageWidth, messageHeight;
  int buttonY, buttonWidth, buttonHeight;
  int buttonX(std::size_t j) const { return 10 + 86 * static_cast<int>(j); }
};
ButtonDialogLayout buttonDialogLayout(std::size_t buttonCount);

// The complete dialog description: 10-point "Arial", the title as
// caption, the message as a centred static item (identifier 0xFFFF),
// then button j with identifier 100 + j; no tab stops, no default button.
platform::DialogTemplate buildButtonDialog(std::u16string_view message, std::u16string_view title,
                                           std::u16string_view labels);

// Shows the dialog modally over the host's main window (centred on the
// screen when there is none) and gives the command identifier that ended
// it: 100 + j for button j, BUTTON_DIALOG_ID_CANCEL (2) for Escape or the
// close box, BUTTON_DIALOG_ID_OK (1) for Enter with no button focused,
// any other identifier as sent (signed 16-bit); nothing when the dialog
// cannot be shown (for instance when there is no display).
std::optional<int> runButtonDialog(std::u16string_view message, std::u16string_view title,
                                   std::u16string_view labels);

// The dialog actions' common course: read [message, title, labels] from
// `args` (HR_BAD_DIALOG_ARGUMENTS, no answer, when they are not three
// strings), show the dialog, and answer the number `numbering` gives for
// how it ended.
HResult answerButtonDialog(std::u16string_view callbackId, std::u16string_view args,
                           int (*numbering)(std::optional<int> command));

}  // namespace tav
