// The answer text of one executeSql, written in place. A row list is
// millions of characters in pieces of a few each, so the writer asks for
// room once per piece and then writes through a plain pointer, with no
// length bookkeeping per character. The owner keeps one instance, so the
// storage of a large answer serves the next one too.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

namespace tav {

class AnswerText {
 public:
  std::u16string_view view() const { return {data_.get(), size_}; }
  std::size_t capacity() const { return capacity_; }
  // Empties the text and takes any bound away.
  void clear() {
    size_ = 0;
    bound_ = 0;
    refusedAtBound_ = false;
  }
  // The storage grows no further than `chars` characters (0: no bound); a
  // request past it is refused, and refusedAtBound() then tells.
  void setBound(std::size_t chars) { bound_ = chars; }
  bool refusedAtBound() const { return refusedAtBound_; }
  void release() {
    data_.reset();
    size_ = capacity_ = 0;
  }

  // Where the next piece goes.
  char16_t* end() { return data_.get() + size_; }
  // Characters from the start to `at`.
  std::size_t offsetOf(const char16_t* at) const {
    return static_cast<std::size_t>(at - data_.get());
  }
  // `at` lies between end() and the end of the storage: gives a position
  // for the same offset with at least `n` characters of room from it, the
  // text before it kept, or null when no storage can be had. Earlier
  // pointers are void after a call that grew the storage.
  char16_t* room(char16_t* at, std::size_t n) {
    if (static_cast<std::size_t>(data_.get() + capacity_ - at) >= n) return at;
    return grow(at, n);
  }
  // The text now ends at `at`.
  void commit(const char16_t* at) { size_ = static_cast<std::size_t>(at - data_.get()); }

  bool append(std::u16string_view text);

 private:
  char16_t* grow(char16_t* at, std::size_t n);

  std::unique_ptr<char16_t[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t bound_ = 0;
  bool refusedAtBound_ = false;
};

}  // namespace tav
