/*
 * Carries large call texts through shared memory instead of the socket. The sending end creates a
 * writable area and passes its descriptor in a SHARE frame, and the receiving end maps the same
 * memory read-only. shareLargeTexts runs before the call is sent and swaps each text it moves for
 * its offset and length; resolveShared turns those back into views after decoding. Placement
 * starts at offset zero for each call, so resolved views hold only until the next call's texts are
 * written.
 */
#include "shell/webext/shared_area.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/latin1.h"

namespace tav::wire {

namespace {

// Texts start on a cache line of their own.
constexpr std::size_t TEXT_ALIGNMENT = 64;
// A new area is at least this large and at least twice the last one, so
// that growing texts make few areas.
constexpr std::size_t LEAST_AREA = std::size_t{1} << 20;

// Rounds up to a multiple of `to`: 100 with 64 gives 163 / 64 * 64 = 128, while 128 stays 128.
std::size_t alignUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

bool SharedArea::create(std::size_t size) {
  reset();
  platform::Fd fd(::memfd_create("tavrine-call-texts", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  // The shrink seal is what adopt insists on, and the last seal fixes the set so that none can be
  // added later.
  if (!fd || ::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 ||
      ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0)
    return false;
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED) return false;
  // The members are set only after each step has worked, so a failure leaves the area empty.
  fd_ = std::move(fd);
  base_ = base;
  size_ = size;
  return true;
}

bool SharedArea::adopt(platform::Fd fd, std::size_t size) {
  reset();
  if (!fd || size == 0 || size > MOST_SHARED_BYTES) return false;
  int seals = ::fcntl(fd.get(), F_GET_SEALS);
  struct stat st {};
  // If the file could shrink, reading a mapped page past its new end would raise SIGBUS. The seal
  // rules that out, and the size test makes sure the whole mapping is backed to begin with.
  if (seals < 0 || !(seals & F_SEAL_SHRINK) || ::fstat(fd.get(), &st) != 0 ||
      !S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(size))
    return false;
  void* base = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (base == MAP_FAILED) return false;
  fd_ = std::move(fd);
  base_ = base;
  size_ = size;
  return true;
}

void SharedArea::reset() {
  // munmap needs the old size, so this comes before the members are cleared.
  if (base_) ::munmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
  fd_.reset();
}

// Builds the frame itself because the descriptor has to travel as control data, which sendFrame
// has no way to attach.
bool sendArea(int fd, const SharedArea& area) {
  std::uint64_t size = area.size();
  std::uint32_t header[2] = {FRAME_SHARE, sizeof size};
  iovec iov[2] = {{header, sizeof header}, {&size, sizeof size}};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = iov;
  message.msg_iovlen = 2;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&message);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  int passed = area.fd();
  std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
  std::size_t total = sizeof header + sizeof size;
  ssize_t n;
  do {
    // With MSG_NOSIGNAL a closed peer shows up as an error return and not as a SIGPIPE.
    n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  // The descriptor went with the first byte; the rest, if any is left,
  // goes as plain bytes.
  auto sent = static_cast<std::size_t>(n);
  // Laid out in one piece so that `sent` can index it: after 10 bytes, sending resumes two bytes
  // into the size.
  char bytes[sizeof header + sizeof size];
  std::memcpy(bytes, header, sizeof header);
  std::memcpy(bytes + sizeof header, &size, sizeof size);
  while (sent < total) {
    n = ::send(fd, bytes + sent, total - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool decodeArea(std::string_view payload, std::size_t& size) {
  std::uint64_t value;
  if (payload.size() != sizeof value) return false;
  std::memcpy(&value, payload.data(), sizeof value);
  // Checked as 64 bits, before the narrowing to size_t could hide a value that is too large.
  if (value == 0 || value > MOST_SHARED_BYTES) return false;
  size = static_cast<std::size_t>(value);
  return true;
}

// Rewrites `args` in place, leaving their texts pointing into `places`, which must stay unchanged
// until the call is sent. False means only that sending the area failed.
bool shareLargeTexts(int fd, std::span<CallArgView> args, SharedPlaces& places, SharedArea& area) {
  auto large = [](const CallArgView& a) {
    return a.isString && a.utf16 && !a.shared && a.text.size() >= SHARED_TEXT_BYTES;
  };
  // Where each goes, in order, while the area has room.
  std::size_t needed = 0;
  // This pass only adds up the room. The second must skip and align in just the same way, or a
  // text could be written past the area.
  for (const CallArgView& a : args) {
    if (!large(a)) continue;
    std::size_t at = alignUp(needed, TEXT_ALIGNMENT);
    if (a.text.size() > MOST_SHARED_BYTES - at) continue;
    needed = at + a.text.size();
  }
  if (needed == 0) return true;
  // An area that is large enough is used again without a new SHARE frame. If 1.5 MiB is needed and
  // the area has 1 MiB, the new one gets 2 MiB, the largest of the three candidates.
  if (needed > area.size()) {
    std::size_t size = std::min(MOST_SHARED_BYTES,
                                alignUp(std::max({needed, LEAST_AREA, 2 * area.size()}),
                                        static_cast<std::size_t>(::getpagesize())));
    // Without an area the texts go by the socket, as they would past the
    // largest one.
    if (!area.create(size)) return true;
    if (!sendArea(fd, area)) return false;
  }
  // Sized before the loop because the texts will point at its elements, which a later resize could
  // move.
  places.resize(args.size());
  std::size_t end = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    CallArgView& a = args[i];
    if (!large(a)) continue;
    std::size_t at = alignUp(end, TEXT_ALIGNMENT);
    if (a.text.size() > MOST_SHARED_BYTES - at) continue;
    std::size_t units = a.text.size() / 2;
    // Narrows straight into the area. If a unit does not fit in one byte the count falls short,
    // and the UTF-16 bytes are then copied over the same place.
    a.latin1 = text::utf16ToLatin1Prefix(a.text.data(), units, area.data() + at) == units;
    std::size_t length = a.latin1 ? units : a.text.size();
    if (!a.latin1) std::memcpy(area.data() + at, a.text.data(), length);
    a.utf16 = !a.latin1;
    // The room taken is the UTF-16 size either way, as reckoned above.
    end = at + a.text.size();
    places[i] = {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length)};
    a.text = std::string_view(reinterpret_cast<const char*>(places[i].data()), SHARED_PLACE_SIZE);
    a.shared = true;
  }
  return true;
}

bool resolveShared(std::span<CallArgView> args, const SharedArea& area) {
  for (CallArgView& a : args) {
    if (!a.shared) continue;
    std::uint32_t place[2];
    if (!area || a.text.size() != sizeof place) return false;
    std::memcpy(place, a.text.data(), sizeof place);
    // Offset first, then length against what remains, so the two are never added and cannot wrap.
    if (place[0] > area.size() || place[1] > area.size() - place[0] ||
        (a.utf16 && place[1] % 2 != 0))
      return false;
    a.text = std::string_view(area.data() + place[0], place[1]);
    a.shared = false;
  }
  return true;
}

}  // namespace tav::wire
