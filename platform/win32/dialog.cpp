// Modal dialogs from an in-memory template.
#include "platform/dialog.h"

#include <windows.h>

namespace tav::platform {

namespace {

INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      // Centred over the owner (the screen's work area when there is
      // none), moved without resizing.
      RECT owner{}, own{};
      HWND parent = GetParent(dialog);
      if (!parent || !GetWindowRect(parent, &owner))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
      GetWindowRect(dialog, &own);
      int ownerWidth = owner.right - owner.left, ownerHeight = owner.bottom - owner.top;
      int width = own.right - own.left, height = own.bottom - own.top;
      SetWindowPos(dialog, nullptr, centredStart(owner.left, ownerWidth, width),
                   centredStart(owner.top, ownerHeight, height), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;  // the system places the focus
    }
    case WM_COMMAND:
      // The identifier travels as its 16 bits, so no command can be
      // mistaken for the -1 of a dialog that failed to show.
      if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return FALSE;
      }
      EndDialog(dialog, static_cast<INT_PTR>(LOWORD(wParam)));
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

std::optional<int> runModalDialog(const DialogTemplate& d, void* owner) {
  std::vector<std::uint8_t> bytes = serializeDialogTemplate(d);
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                      reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                      static_cast<HWND>(owner), dialogProc, 0);
  if (r == -1) return std::nullopt;
  return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(r)));
}

}  // namespace tav::platform
