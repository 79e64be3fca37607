// Owners of the Win32 and automation resources the host holds.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <type_traits>

#include "platform/handle.h"

namespace tav::win32shell {

using RegKey = platform::Handle<std::remove_pointer_t<HKEY>, RegCloseKey>;
using File = platform::FileHandle;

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
