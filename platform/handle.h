// Ownership of the C libraries' and the system's resources. A pointer that
// a library frees with one function is a Handle<T, free>; a resource that
// is a value (a file descriptor, a Win32 HANDLE) is a UniqueHandle of a
// small traits record saying what its empty value is and how it closes.
#pragma once
#include <memory>
#include <utility>

namespace tav::platform {

template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

template <typename T, auto Free>
using Handle = std::unique_ptr<T, FreeWith<Free>>;

// Traits: `using Value = …; static Value invalid(); static void close(Value);`
template <typename Traits>
class UniqueHandle {
 public:
  using Value = typename Traits::Value;

  UniqueHandle() = default;
  explicit UniqueHandle(Value v) : value_(v) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  Value get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::invalid(); }
  Value release() { return std::exchange(value_, Traits::invalid()); }
  void reset(Value v = Traits::invalid()) {
    Value old = std::exchange(value_, v);
    if (old != Traits::invalid()) Traits::close(old);
  }

 private:
  Value value_ = Traits::invalid();
};

}  // namespace tav::platform

#ifndef _WIN32
#include <unistd.h>

namespace tav::platform {

struct FdTraits {
  using Value = int;
  static constexpr int invalid() { return -1; }
  static void close(int fd) { ::close(fd); }
};
// An open file descriptor, closed when it goes.
using Fd = UniqueHandle<FdTraits>;

}  // namespace tav::platform
#else
#include <cstdint>

namespace tav::platform {

// Win32 handles are pointers, so a kind whose failed open gives null (a
// kernel object, a registry key, an Internet handle) is a Handle of its
// closing function. Files and searches fail with INVALID_HANDLE_VALUE
// instead: a Win32Handle<CloseHandle> or Win32Handle<FindClose>. Written
// without <windows.h>, so that headers can use it without the macros.
template <auto Close>
struct InvalidValueTraits {
  using Value = void*;
  static Value invalid() { return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)); }
  static void close(Value h) { Close(h); }
};
template <auto Close>
using Win32Handle = UniqueHandle<InvalidValueTraits<Close>>;

// CloseHandle for headers, which cannot name it.
void closeWin32Handle(void* handle);
// An open file, for headers.
using FileHandle = Win32Handle<closeWin32Handle>;

}  // namespace tav::platform
#endif
