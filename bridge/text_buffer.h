// A growable UTF-16 string for assembling long result messages. The
// visible capacity follows the fixed rule (steps of at least 100
// characters); the storage underneath grows geometrically so that long
// results cost few copies.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tav {

struct TextBuffer {
  char16_t* text = nullptr;  // null until the first append; always terminated after it
  std::uint32_t length = 0;
  std::uint32_t capacity = 0;
  std::unique_ptr<char16_t[]> storage;
  std::size_t storageSize = 0;
};

bool textAppendN(TextBuffer& buffer, const char16_t* chars, std::size_t n);
bool textAppend(TextBuffer& buffer, std::u16string_view text);
void textFree(TextBuffer& buffer);
inline std::u16string_view textView(const TextBuffer& b) {
  return b.text ? std::u16string_view(b.text, b.length) : std::u16string_view();
}

}  // namespace tav
