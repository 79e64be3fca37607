// Modal dialogs described as plain data: a frame and its items, every
// position and size in dialog units of the dialog's font. The services
// build the description; each platform turns it into a real dialog
// (Windows: an in-memory DLGTEMPLATE; Linux: a GTK window whose pixel
// geometry comes from the font's metrics).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav::platform {

// Window style bits as Win32 numbers them; the Linux dialog reads only
// what it can express (centred text).
inline constexpr std::uint32_t DLG_WS_POPUP = 0x80000000u;
inline constexpr std::uint32_t DLG_WS_CHILD = 0x40000000u;
inline constexpr std::uint32_t DLG_WS_VISIBLE = 0x10000000u;
inline constexpr std::uint32_t DLG_WS_CAPTION = 0x00C00000u;
inline constexpr std::uint32_t DLG_WS_SYSMENU = 0x00080000u;
inline constexpr std::uint32_t DLG_WS_TABSTOP = 0x00010000u;
inline constexpr std::uint32_t DLG_DS_MODALFRAME = 0x00000080u;
inline constexpr std::uint32_t DLG_DS_SETFONT = 0x00000040u;
inline constexpr std::uint32_t DLG_SS_CENTER = 0x00000001u;
inline constexpr std::uint32_t DLG_BS_PUSHBUTTON = 0x00000000u;
inline constexpr std::uint32_t DLG_BS_DEFPUSHBUTTON = 0x00000001u;

// Predefined item classes by their atom numbers.
inline constexpr std::uint16_t DLG_CLASS_BUTTON = 0x0080;
inline constexpr std::uint16_t DLG_CLASS_STATIC = 0x0082;

// Command identifiers the system itself sends.
inline constexpr int DLG_ID_OK = 1;      // Enter with no button focused
inline constexpr int DLG_ID_CANCEL = 2;  // Escape or the close box

struct DialogItem {
  std::uint32_t style;
  std::uint32_t exStyle;
  std::int16_t x, y, cx, cy;
  std::uint16_t id;         // 0xFFFF for items that send no commands
  std::uint16_t classAtom;  // DLG_CLASS_*
  std::u16string text;
};

struct DialogTemplate {
  std::uint32_t style;
  std::uint32_t exStyle;
  std::int16_t x, y, cx, cy;
  std::u16string title;
  std::uint16_t pointSize;
  std::u16string fontFace;
  std::vector<DialogItem> items;
};

// Shows the dialog modally, owned by `owner` (the host's main window
// handle, or null: then it is centred on the screen) and centred over
// it. Runs its own event loop until a command ends it; gives the
// command identifier (a signed 16-bit number; DLG_ID_CANCEL for Escape
// and the close box), or nothing when the dialog cannot be shown.
std::optional<int> runModalDialog(const DialogTemplate& dialog, void* owner);

// Start of a window of `ownSize` centred over one of `ownerSize` at
// `ownerStart`; the halving rounds toward zero.
constexpr int centredStart(int ownerStart, int ownerSize, int ownSize) {
  return ownerStart + (ownerSize - ownSize) / 2;
}

// Dialog units to pixels for a font whose base units are `baseX` (the
// average character width) and `baseY` (the character height): a
// horizontal unit is a quarter of baseX, a vertical one an eighth of
// baseY, rounded to the nearest pixel with halves away from zero.
constexpr int mulDivRound(int value, int mul, int div) {
  long long p = static_cast<long long>(value) * mul;
  long long half = div / 2;
  return static_cast<int>(p >= 0 ? (p + half) / div : -((-p + half) / div));
}
constexpr int dialogUnitsToPixelsX(int units, int baseX) { return mulDivRound(units, baseX, 4); }
constexpr int dialogUnitsToPixelsY(int units, int baseY) { return mulDivRound(units, baseY, 8); }

// The average character width of a font as the dialog manager derives
// it from the width of the 52 Latin letters: (width / 26 + 1) / 2.
constexpr int averageCharWidth(int alphabetWidth) { return (alphabetWidth / 26 + 1) / 2; }

// The template in the byte layout the Win32 dialog manager reads: the
// non-extended DLGTEMPLATE header with menu, class, title and font, then
// each DLGITEMTEMPLATE aligned to 4 bytes with class atom, text and an
// empty creation-data block. Portable, so its layout is checked anywhere.
std::vector<std::uint8_t> serializeDialogTemplate(const DialogTemplate& dialog);

}  // namespace tav::platform
