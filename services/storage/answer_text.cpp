#include "services/storage/answer_text.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tav {

char16_t* AnswerText::grow(char16_t* at, std::size_t n) {
  std::size_t offset = data_ ? static_cast<std::size_t>(at - data_.get()) : 0;
  if (n > (static_cast<std::size_t>(-1) / sizeof(char16_t)) / 4 - offset) return nullptr;
  if (bound_ && offset + n > bound_) {
    refusedAtBound_ = true;
    return nullptr;
  }
  std::size_t size = std::max({offset + n, capacity_ * 2, std::size_t{4096}});
  if (bound_) size = std::min(size, bound_);
  std::unique_ptr<char16_t[]> grown(new (std::nothrow) char16_t[size]);
  if (!grown) return nullptr;
  // Everything before `at` is kept, committed or not: the row writer
  // commits only once the whole list is written.
  if (offset) std::memcpy(grown.get(), data_.get(), offset * sizeof(char16_t));
  data_ = std::move(grown);
  capacity_ = size;
  return data_.get() + offset;
}

bool AnswerText::append(std::u16string_view text) {
  char16_t* at = room(end(), text.size());
  if (!at) return false;
  if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
  commit(at + text.size());
  return true;
}

}  // namespace tav
