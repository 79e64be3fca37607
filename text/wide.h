// char16_t and wchar_t are the same 16-bit units on Windows, so the
// system's wide texts and the project's UTF-16 ones are views of each
// other, without conversion.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

#include "text/utf.h"

namespace tav::text {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// The text as a terminated wide string, for calls that take one.
inline const wchar_t* wide(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}
// The units of a view, for calls that take a length beside them.
inline const wchar_t* wideData(std::u16string_view s) {
  return reinterpret_cast<const wchar_t*>(s.data());
}

inline std::u16string fromWide(const wchar_t* s) {
  return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : std::u16string();
}
inline std::u16string fromWide(const wchar_t* s, std::size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}

// A terminated wide string seen as UTF-16; empty for none.
inline std::u16string_view wideView(const wchar_t* s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s)) : std::u16string_view();
}
inline std::u16string_view wideView(std::wstring_view s) {
  return std::u16string_view(reinterpret_cast<const char16_t*>(s.data()), s.size());
}
// A wide string of its own, for texts the system keeps or compares.
inline std::wstring wideString(std::u16string_view s) {
  return std::wstring(wideData(s), s.size());
}
// A system string (BSTR) seen as UTF-16, by its stored length, so it may
// hold NUL characters; empty for none. A distinct name from wideView: a
// BSTR is a plain wchar_t pointer to the compiler.
inline std::u16string_view bstrView(BSTR s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s), SysStringLen(s))
           : std::u16string_view();
}

// UTF-8 text as a wide string, for the system's texts (captions, boxes,
// folder names).
inline std::wstring utf8ToWide(std::string_view utf8) { return wideString(utf8ToUtf16(utf8)); }

}  // namespace tav::text
