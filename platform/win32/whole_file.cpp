/*
 * Reads and writes files in one call each and resolves relative paths against the current
 * directory. The handle lives in a unique_ptr, so each return path closes it. Failures come back
 * as nullopt or false without a reason.
 */
#include "platform/whole_file.h"
#include "platform/syscalls.h"

#include <windows.h>

#include <memory>

#include "platform/win32/wide.h"

namespace tav::platform {

namespace {

struct HandleCloser {
  void operator()(void* h) const {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Share mode 0 keeps the file from being opened again while the handle lives. A failed open
// becomes null, so callers can test with a plain "!".
Handle openFile(const std::u16string& path, DWORD access, DWORD disposition) {
  HANDLE h = sys::createFileW(wide(path), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  return Handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

}  // namespace

std::optional<std::u16string> absolutePathFromCurrent(std::u16string_view relative) {
  std::u16string rel(relative);
  for (char16_t& c : rel)
    if (c == u'/') c = u'\\';
  wchar_t buf[MAX_PATH];
  DWORD n = GetFullPathNameW(wide(rel), MAX_PATH, buf, nullptr);
  // When the buffer is too small the call returns the size it needs, so buf holds no path then.
  if (n == 0 || n >= MAX_PATH) return std::nullopt;
  return fromWide(buf, n);
}

std::optional<std::string> readWholeFile(std::u16string_view path) {
  Handle f = openFile(std::u16string(path), GENERIC_READ, OPEN_EXISTING);
  if (!f) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(f.get(), &size) || size.QuadPart < 0 || size.QuadPart > 0x7FFFFFFF)
    return std::nullopt;
  std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  // An empty file skips the read and gives an empty string, which callers can tell from nullopt.
  if (!content.empty() &&
      !sys::readFile(f.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
    return std::nullopt;
  content.resize(read);
  return content;
}

bool writeWholeFile(std::u16string_view path, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file at once, so writing no bytes leaves an empty file.
  Handle f = openFile(std::u16string(path), GENERIC_WRITE, CREATE_ALWAYS);
  if (!f) return false;
  if (bytes.size() > 0xFFFFFFFFu) return false;
  DWORD written = 0;
  if (bytes.empty()) return true;
  return sys::writeFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

}  // namespace tav::platform
