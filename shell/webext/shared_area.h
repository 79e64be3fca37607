// A call's large texts travel through memory that the web process and the
// host both map, not through the socket: the web process writes a
// string's units there once and the host copies them out once. The web
// process makes the area (a memory file that cannot shrink), hands it over
// with a SHARE frame, and names in the CALL frame where each large text
// lies. The host copies every text out before the service runs, so the
// next call may write over them: a nested call too, as it can only come
// from a statement that the service runs.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "shell/webext/protocol.h"

namespace tav::wire {

// Texts of this many bytes and more go through the area.
inline constexpr std::size_t SHARED_TEXT_BYTES = std::size_t{16} << 10;
// The area grows up to this size (places are 32-bit); what does not fit
// goes by the socket.
inline constexpr std::size_t MOST_SHARED_BYTES = std::size_t{1} << 30;
// An area larger than this is let go by both sides once the outermost
// call that used it has been answered, so that one huge call does not
// hold its memory for the rest of the run; the next large call makes a
// new one.
inline constexpr std::size_t KEEP_SHARED_BYTES = std::size_t{64} << 20;

// One side's mapping of an area, unmapped when it goes.
class SharedArea {
 public:
  SharedArea() = default;
  SharedArea(const SharedArea&) = delete;
  SharedArea& operator=(const SharedArea&) = delete;
  ~SharedArea() { reset(); }

  // The web process's: a new area of `size` bytes, mapped for writing.
  bool create(std::size_t size);
  // The host's: maps what a SHARE frame brought, for reading, once the
  // file is known to be a memory file at least `size` long that cannot
  // shrink, so that no read of the mapping can fault.
  bool adopt(platform::Fd fd, std::size_t size);
  void reset();

  explicit operator bool() const { return base_ != nullptr; }
  char* data() const { return static_cast<char*>(base_); }
  std::size_t size() const { return size_; }
  int fd() const { return fd_.get(); }

 private:
  platform::Fd fd_;
  void* base_ = nullptr;
  std::size_t size_ = 0;
};

// The SHARE frame: the area's size, its descriptor attached.
bool sendArea(int fd, const SharedArea& area);
bool decodeArea(std::string_view payload, std::size_t& size);

// Where each argument's place is kept while its view points at it.
using SharedPlaces = std::vector<std::array<std::uint32_t, 2>>;

// The web process's: writes each UTF-16 text of SHARED_TEXT_BYTES or more
// into the area (made, or made anew larger, as needed: the host gets a
// SHARE frame for it first) and points its argument at the place, kept in
// `places`. What would take the area past MOST_SHARED_BYTES stays as it
// is. False when the socket broke.
bool shareLargeTexts(int fd, std::span<CallArgView> args, SharedPlaces& places, SharedArea& area);

// The host's: points each shared argument at its text in `area`. False
// when a place is not inside it (or there is no area): a broken peer.
bool resolveShared(std::span<CallArgView> args, const SharedArea& area);

}  // namespace tav::wire
