// ASCII-only letter case and hex digits, for protocol words (schemes,
// header names, keywords, encodings) that must not follow the locale.
// Every function takes char or char16_t texts.
#pragma once
#include <cstddef>
#include <string_view>

namespace tav::ascii {

template <typename C>
constexpr C toLower(C c) {
  return c >= C('A') && c <= C('Z') ? static_cast<C>(c - C('A') + C('a')) : c;
}

namespace detail {
template <typename C>
constexpr bool equalsNoCase(std::basic_string_view<C> a, std::basic_string_view<C> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (toLower(a[i]) != toLower(b[i])) return false;
  return true;
}
}  // namespace detail

// Equal when ASCII letters are folded to one case.
constexpr bool equalsNoCase(std::string_view a, std::string_view b) {
  return detail::equalsNoCase(a, b);
}
constexpr bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  return detail::equalsNoCase(a, b);
}
constexpr bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}
constexpr bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// The value of a hex digit in either case, -1 for any other character.
template <typename C>
constexpr int hexValue(C c) {
  if (c >= C('0') && c <= C('9')) return c - C('0');
  if (c >= C('a') && c <= C('f')) return c - C('a') + 10;
  if (c >= C('A') && c <= C('F')) return c - C('A') + 10;
  return -1;
}
template <typename C>
constexpr bool isHexDigit(C c) {
  return hexValue(c) >= 0;
}

// The digit for the low four bits of `v`.
template <typename C = char>
constexpr C lowerHexDigit(unsigned v) {
  return static_cast<C>("0123456789abcdef"[v & 0xF]);
}
template <typename C = char>
constexpr C upperHexDigit(unsigned v) {
  return static_cast<C>("0123456789ABCDEF"[v & 0xF]);
}

// Writes the six characters of the escape \uXXXX (lower-case digits) of
// the unit `c` at `o`; returns their end.
template <typename C>
constexpr C* putUnicodeEscape(C* o, unsigned c) {
  o[0] = static_cast<C>('\\');
  o[1] = static_cast<C>('u');
  o[2] = lowerHexDigit<C>(c >> 12);
  o[3] = lowerHexDigit<C>(c >> 8);
  o[4] = lowerHexDigit<C>(c >> 4);
  o[5] = lowerHexDigit<C>(c);
  return o + 6;
}

}  // namespace tav::ascii
