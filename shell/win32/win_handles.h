// Owners of the Win32 and automation resources the host holds.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include "platform/handle.h"

namespace tav::win32shell {

struct RegKeyTraits {
  using Value = HKEY;
  static HKEY invalid() { return nullptr; }
  static void close(HKEY key) { RegCloseKey(key); }
};
using RegKey = platform::UniqueHandle<RegKeyTraits>;

struct FileTraits {
  using Value = HANDLE;
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static void close(HANDLE file) { CloseHandle(file); }
};
using File = platform::UniqueHandle<FileTraits>;

// A system string (BSTR).
using Bstr = platform::Handle<OLECHAR, SysFreeString>;
inline Bstr makeBstr(const wchar_t* text) { return Bstr(SysAllocString(text)); }

// A VARIANT cleared when it goes.
struct Variant {
  VARIANT v;
  Variant() { VariantInit(&v); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  ~Variant() { VariantClear(&v); }
  VARIANT* operator&() { return &v; }
};

}  // namespace tav::win32shell
