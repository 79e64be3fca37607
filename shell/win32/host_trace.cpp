#include "shell/win32/host_trace.h"

#ifdef TAVRINE_FAULT_INJECTION
#include <windows.h>

#include <string>

#include "shell/win32/win_handles.h"
#include "text/utf.h"

namespace tav::win32shell {

namespace {
TraceSink g_sink = nullptr;
// Open until the process ends; every record is written through.
File g_file;

void toFile(std::u16string_view kind, std::u16string_view text) {
  // One line per record; the text's own line breaks are kept apart from
  // the record's end.
  std::u16string line(kind);
  line += u' ';
  for (char16_t c : text) line += c == u'\n' ? u'\x2424' : c;
  std::string bytes = text::utf16ToUtf8(line);
  bytes += '\n';
  DWORD written = 0;
  WriteFile(g_file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
}  // namespace

void setTraceSink(TraceSink sink) { g_sink = sink; }

void traceToFileFromEnvironment() {
  wchar_t path[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TAVRINE_HOST_TRACE", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  g_file.reset(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
  if (g_file) g_sink = toFile;
}

void trace(std::u16string_view kind, std::u16string_view text) {
  if (g_sink) g_sink(kind, text);
}

}  // namespace tav::win32shell
#endif
