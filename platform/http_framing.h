// How the length of an answer's body is framed, checked the same way by
// both HTTP clients before they take any of its bytes. An answer with two
// Content-Length fields that disagree (or one that is no number) has no
// trustworthy end: it is refused rather than read to the length of
// whichever field the library happens to keep (RFC 9112 §6.3).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tav::platform {

// The length a Content-Length field value gives: a decimal number, or a
// list of one number repeated ("42, 42"), which RFC 9110 §8.6 lets a
// recipient read as that number; nothing for anything else.
template <class C>
constexpr std::optional<std::uint64_t> contentLengthValue(std::basic_string_view<C> value) {
  constexpr std::uint64_t LARGEST = UINT64_C(0x7fffffffffffffff);
  std::optional<std::uint64_t> length;
  std::size_t i = 0;
  auto skipSpace = [&] {
    while (i < value.size() && (value[i] == C(' ') || value[i] == C('\t'))) ++i;
  };
  for (;;) {
    skipSpace();
    std::size_t start = i;
    std::uint64_t n = 0;
    for (; i < value.size() && value[i] >= C('0') && value[i] <= C('9'); ++i) {
      auto digit = static_cast<std::uint64_t>(value[i] - C('0'));
      if (n > (LARGEST - digit) / 10) return std::nullopt;
      n = n * 10 + digit;
    }
    if (i == start) return std::nullopt;
    if (length && *length != n) return std::nullopt;
    length = n;
    skipSpace();
    if (i == value.size()) return length;
    if (value[i] != C(',')) return std::nullopt;
    ++i;
  }
}

// The Content-Length fields of one answer's head, in the order they came.
struct ContentLengthFields {
  std::optional<std::uint64_t> length;  // what they agree on
  bool conflicting = false;             // two that disagree, or one that is no length

  template <class C>
  constexpr void add(std::basic_string_view<C> value) {
    std::optional<std::uint64_t> n = contentLengthValue(value);
    if (!n || (length && *length != *n))
      conflicting = true;
    else
      length = n;
  }
};

}  // namespace tav::platform
