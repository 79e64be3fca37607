/*
 * Appends text to a zero-terminated buffer, tracking the visible capacity apart from the larger
 * storage beneath it.
 */
#include "bridge/text_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tav {

// On false the buffer is unchanged. `chars` must not point into the buffer itself, since growing
// releases the old storage before the copy.
bool textAppendN(TextBuffer& b, const char16_t* chars, std::size_t n) {
  if (n > 0xFFFFFFFFu - 101u - b.capacity) return false;
  // Exactly filling the capacity also grows it: at 100, adding 40 to 60 gives 200.
  if (b.length + n >= b.capacity) {
    std::size_t g = std::max<std::size_t>(n, 100);
    std::size_t newCapacity = b.capacity + g;
    if (newCapacity + 1 > b.storageSize) {
      // Starting empty, short appends allocate 101 characters, then 202.
      std::size_t size = std::max(newCapacity + 1, b.storageSize * 2);
      std::unique_ptr<char16_t[]> grown(new (std::nothrow) char16_t[size]);
      if (!grown) return false;
      if (b.text) std::memcpy(grown.get(), b.text, (b.length + 1) * sizeof(char16_t));
      b.storage = std::move(grown);
      b.storageSize = size;
      b.text = b.storage.get();
    }
    b.capacity = static_cast<std::uint32_t>(newCapacity);
  }
  if (b.length == 0) b.text[0] = 0;
  if (n) std::memcpy(b.text + b.length, chars, n * sizeof(char16_t));
  b.length += static_cast<std::uint32_t>(n);
  b.text[b.length] = 0;
  return true;
}

bool textAppend(TextBuffer& b, std::u16string_view text) {
  return textAppendN(b, text.data(), text.size());
}

void textFree(TextBuffer& b) {
  b.storage.reset();
  b.storageSize = 0;
  b.text = nullptr;
  b.length = 0;
  b.capacity = 0;
}

}  // namespace tav
