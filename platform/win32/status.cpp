#include "platform/status.h"

#include <windows.h>

#include <cstdio>

#include "text/utf.h"
#include "text/wide.h"

namespace tav::platform {

// Call this directly after the failing call, since a later API call on the thread may replace the
// value.
Status Status::lastError(Operation operation) {
  return Status(operation, static_cast<int>(GetLastError()));
}

std::string Status::description() const {
  char number[48];
  if (source_ == SHELL) {
    // The shell's file operations answer codes of their own, not system errors.
    std::snprintf(number, sizeof number, "shell file operation error 0x%X",
                  static_cast<unsigned>(code_));
    return number;
  }
  std::string out;
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code_), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text) {
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
    out = text::utf16ToUtf8(text::fromWide(text, n));
  }
  if (text) LocalFree(text);
  std::snprintf(number, sizeof number, "error %u", static_cast<unsigned>(code_));
  if (out.empty()) return number;
  out.append(" (").append(number).push_back(')');
  return out;
}

}  // namespace tav::platform
