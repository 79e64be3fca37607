// The Win32 in-memory dialog template, written byte by byte (little
// endian) so the same code serves the Windows dialog and the tests.
#include "platform/dialog.h"

namespace tav::platform {

namespace {

struct Writer {
  std::vector<std::uint8_t>& out;
  void u16(std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void s16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
  // Zero-terminated UTF-16; a text holding a zero ends there, as the
  // dialog manager would read it.
  void text(const std::u16string& t) {
    for (char16_t c : t) {
      if (c == 0) break;
      u16(c);
    }
    u16(0);
  }
  void align4() {
    while (out.size() % 4 != 0) out.push_back(0);
  }
};

}  // namespace

std::vector<std::uint8_t> serializeDialogTemplate(const DialogTemplate& d) {
  std::vector<std::uint8_t> bytes;
  Writer w{bytes};
  w.u32(d.style);
  w.u32(d.exStyle);
  w.u16(static_cast<std::uint16_t>(d.items.size()));
  w.s16(d.x);
  w.s16(d.y);
  w.s16(d.cx);
  w.s16(d.cy);
  w.u16(0);  // no menu
  w.u16(0);  // the default dialog class
  w.text(d.title);
  if (d.style & DLG_DS_SETFONT) {
    w.u16(d.pointSize);
    w.text(d.fontFace);
  }
  for (const DialogItem& item : d.items) {
    w.align4();
    w.u32(item.style);
    w.u32(item.exStyle);
    w.s16(item.x);
    w.s16(item.y);
    w.s16(item.cx);
    w.s16(item.cy);
    w.u16(item.id);
    w.u16(0xFFFF);  // class given by atom
    w.u16(item.classAtom);
    w.text(item.text);
    w.u16(0);  // no creation data
  }
  return bytes;
}

}  // namespace tav::platform
