/*
 * Moves frames over a descriptor and converts calls, results, page notices and posts to payload
 * bytes and back. Writing gathers header and payload into one writev and resumes after a short
 * write. Reading runs through FrameReader::next, shared by the blocking receive and the
 * non-blocking take; bytes, a half-read payload and received descriptors stay in the reader
 * between calls. Decoders read the fields in the order the encoders put them and refuse a payload
 * with bytes left over. Decoded views point into the payload, so it must outlive them.
 */
#include "shell/webext/protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tav::wire {

namespace {

// Sent and read as its raw eight bytes, so the order and width of the fields are the wire format.
struct Header {
  std::uint32_t type;
  std::uint32_t length;
};

// Uses up the caller's iovec array as it goes. With entries of 8 and 100 bytes and a write of 50,
// the first entry is passed, 42 bytes remain to account for, and the second then starts 42 bytes
// further on with 58 to go.
bool writeAll(int fd, iovec* iov, int count) {
  while (count > 0) {
    ssize_t n = ::writev(fd, iov, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    auto left = static_cast<std::size_t>(n);
    // The comparison includes equality so that entries of length zero are stepped over too and the
    // loop ends with the last byte.
    while (count > 0 && left >= iov->iov_len) {
      left -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + left;
      iov->iov_len -= left;
    }
  }
  return true;
}

// Room for the descriptors one read may bring: a SHARE frame has one.
constexpr std::size_t MOST_DESCRIPTORS = 4;

// Keeps the descriptors that came with a read.
void keepDescriptors(msghdr& message, std::deque<platform::Fd>& kept) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // cmsg_len counts the control header as well, so that is taken off before dividing: 8 bytes of
    // data are two descriptors.
    std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      // Owned before the limit is checked, so one that is not kept does not leak.
      platform::Fd received(fd);
      // Past a few, what a peer sends unasked is closed at once.
      if (kept.size() < MOST_DESCRIPTORS) kept.push_back(std::move(received));
    }
  }
}

// One receive; without `wait` one that never blocks. The bytes read, 0
// when the socket has none now, -1 when the connection has ended or
// failed.
ssize_t receiveSome(int fd, char* data, std::size_t size, bool wait,
                    std::deque<platform::Fd>& descriptors) {
  iovec iov{data, size};
  // The kernel's control headers are read in place from this buffer, so it needs their alignment.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * MOST_DESCRIPTORS)];
  msghdr message{};
  message.msg_iov = &iov;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  // Close-on-exec is set as the descriptors arrive, leaving no moment in which another thread's
  // exec could inherit them.
  ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  // What is not a socket (a pipe) brings no descriptors.
  if (n < 0 && errno == ENOTSOCK && wait) return ::read(fd, data, size);
  // recvmsg has rewritten msg_controllen to the length of control data that came, so zero means
  // there is none to walk.
  if (n >= 0 && message.msg_controllen > 0) keepDescriptors(message, descriptors);
  return n;
}

// Repeats interrupted reads and turns the end of the stream, a plain 0 from receiveSome, into -1.
// A 0 from here therefore means only that nothing has come yet, and only when `wait` is false.
ssize_t readSome(int fd, char* data, std::size_t size, bool wait,
                 std::deque<platform::Fd>& descriptors) {
  for (;;) {
    ssize_t n = receiveSome(fd, data, size, wait, descriptors);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

void putU32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Serves both CallArg and CallArgView. `shared` is tested before `utf16` because a shared UTF-16
// argument has both set; `latin1` counts only together with `shared`.
template <typename Arg>
std::uint32_t formOf(const Arg& a) {
  if (!a.isString) return ARG_OTHER;
  if (a.shared) return a.latin1 ? ARG_SHARED_LATIN1 : ARG_SHARED_UTF16;
  return a.utf16 ? ARG_UTF16 : ARG_UTF8;
}

// A form this side writes; a UTF-16 text is whole units.
bool readForm(std::uint32_t form, std::uint32_t length, CallArgView& arg) {
  // The range test relies on the string forms being numbered without a gap, from ARG_UTF8 to
  // ARG_SHARED_LATIN1.
  arg.isString = form >= ARG_UTF8 && form <= ARG_SHARED_LATIN1;
  arg.utf16 = form == ARG_UTF16 || form == ARG_SHARED_UTF16;
  arg.shared = form == ARG_SHARED_UTF16 || form == ARG_SHARED_LATIN1;
  arg.latin1 = form == ARG_SHARED_LATIN1;
  // A shared argument carries its place, not its units, so the length here says nothing about the
  // text; resolveShared checks the units' length.
  if (arg.shared) return length == SHARED_PLACE_SIZE;
  return !arg.utf16 || length % 2 == 0;
}

// A cursor over a payload: what is read is cut from the front of `in`, so whatever remains there
// is what has not been decoded.
struct Reader {
  std::string_view in;
  bool u32(std::uint32_t& v) {
    if (in.size() < 4) return false;
    std::memcpy(&v, in.data(), 4);
    in.remove_prefix(4);
    return true;
  }
  bool text(std::string& out) {
    std::uint32_t n;
    if (!u32(n) || in.size() < n) return false;
    out.assign(in.data(), n);
    in.remove_prefix(n);
    return true;
  }
};

}  // namespace

// The size is checked before it is narrowed to the header's 32 bits, and nothing is written when
// the payload is refused.
bool sendFrame(int fd, std::uint32_t type, std::string_view payload) {
  if (payload.size() > MAX_FRAME_PAYLOAD) return false;
  Header h{type, static_cast<std::uint32_t>(payload.size())};
  iovec iov[2] = {{&h, sizeof h}, {const_cast<char*>(payload.data()), payload.size()}};
  return writeAll(fd, iov, payload.empty() ? 1 : 2);
}

// Works in two stages: frames that lie whole in buffer_ are copied out of it, and a longer payload
// is collected in payload_. WAITING leaves all progress in the members, so the next call resumes
// there. `maxPayload` is compared only when a header is read, not again for a payload already
// begun.
FrameReader::Taken FrameReader::next(int fd, Frame& frame, std::uint32_t maxPayload, bool wait) {
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(CHUNK);
  while (!partial_) {
    if (end_ - start_ >= sizeof(Header)) {
      Header h;
      std::memcpy(&h, buffer_.get() + start_, sizeof h);
      if (h.length > maxPayload) return Taken::BROKEN;
      start_ += sizeof h;
      // With a length of 100 and 40 bytes behind the header, those 40 are moved to payload_ and
      // the other 60 are read there directly.
      std::size_t buffered = std::min<std::size_t>(end_ - start_, h.length);
      if (buffered == h.length) {
        frame.type = h.type;
        frame.payload.assign(buffer_.get() + start_, buffered);
        start_ += buffered;
        if (start_ == end_) start_ = end_ = 0;
        return Taken::FRAME;
      }
      // Everything buffered belongs to this payload; the rest is read
      // straight into it.
      partial_ = true;
      type_ = h.type;
      length_ = h.length;
      // payload_ may still have the size of an earlier frame, so it only grows here; got_, not its
      // size, tells how much has arrived.
      if (payload_.size() < buffered) payload_.resize(buffered);
      std::memcpy(payload_.data(), buffer_.get() + start_, buffered);
      got_ = buffered;
      start_ = end_ = 0;
      break;
    }
    // Less than a header: it moves to the front and more is read behind.
    std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    // Fewer than eight bytes are left over at this point, so the room asked for is never zero,
    // which would look like the end of the stream.
    ssize_t n = readSome(fd, buffer_.get() + end_, CHUNK - end_, wait, descriptors_);
    if (n <= 0) return n == 0 ? Taken::WAITING : Taken::BROKEN;
    end_ += static_cast<std::size_t>(n);
  }
  while (got_ < length_) {
    // For a payload of 200000 bytes with 40 buffered and payload_ empty before, the size goes 40,
    // 65576, 131152, 200000, each step taken only once the last is full.
    if (got_ == payload_.size())
      payload_.resize(got_ + std::min<std::size_t>(length_ - got_, std::max(CHUNK, got_)));
    // payload_ can be longer than this frame, so the read is held to length_; otherwise it would
    // swallow the start of the next frame.
    std::size_t room = std::min<std::size_t>(payload_.size(), length_) - got_;
    ssize_t n = readSome(fd, payload_.data() + got_, room, wait, descriptors_);
    if (n <= 0) return n == 0 ? Taken::WAITING : Taken::BROKEN;
    got_ += static_cast<std::size_t>(n);
  }
  // Shortening fills nothing; what comes back keeps its size for the next.
  payload_.resize(length_);
  frame.type = type_;
  frame.payload.swap(payload_);
  partial_ = false;
  got_ = 0;
  return Taken::FRAME;
}

// WAITING cannot come back here, since readSome gives 0 only without `wait`; false therefore means
// BROKEN.
bool FrameReader::receive(int fd, Frame& frame, std::uint32_t maxPayload) {
  return next(fd, frame, maxPayload, true) == Taken::FRAME;
}

FrameReader::Taken FrameReader::take(int fd, Frame& frame, std::uint32_t maxPayload) {
  return next(fd, frame, maxPayload, false);
}

bool FrameReader::takeWaiting(int fd) {
  if (inFrame()) return true;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(CHUNK);
  // Nothing is lost by rewinding: outside a frame start_ equals end_.
  start_ = end_ = 0;
  // Calls receiveSome directly because the end of the connection and an empty socket must be told
  // apart by the return value and errno.
  ssize_t n = receiveSome(fd, buffer_.get(), CHUNK, false, descriptors_);
  if (n > 0) {
    end_ = static_cast<std::size_t>(n);
    return true;
  }
  // The end, or a failure that receive will meet again.
  return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// Looks only at buffer_, without touching the socket. A frame larger than CHUNK never counts, as
// it cannot lie there whole.
bool FrameReader::holdsFrame() const {
  if (partial_ || end_ - start_ < sizeof(Header)) return false;
  Header h;
  std::memcpy(&h, buffer_.get() + start_, sizeof h);
  return end_ - start_ - sizeof h >= h.length;
}

// Nothing links a descriptor to its frame but the order of arrival, and it may be queued before
// that frame is taken.
platform::Fd FrameReader::takeDescriptor() {
  if (descriptors_.empty()) return {};
  platform::Fd fd = std::move(descriptors_.front());
  descriptors_.pop_front();
  return fd;
}

// Drops unread bytes and untaken descriptors but keeps the memory of buffer_ and payload_ for
// further use.
void FrameReader::clear() {
  start_ = end_ = 0;
  partial_ = false;
  got_ = 0;
  descriptors_.clear();
}

// Writes the count, then form, length and bytes for each argument. One argument of five bytes
// makes 4 + 8 + 5 = 17.
std::string encodeCall(std::span<const CallArg> args) {
  std::string out;
  std::size_t size = 4;
  for (const CallArg& a : args) size += 8 + a.text.size();
  out.reserve(size);
  putU32(out, static_cast<std::uint32_t>(args.size()));
  for (const CallArg& a : args) {
    putU32(out, formOf(a));
    putU32(out, static_cast<std::uint32_t>(a.text.size()));
    out.append(a.text);
  }
  return out;
}

bool sendCall(int fd, std::span<const CallArgView> args) {
  std::size_t size = 4;
  for (const CallArgView& a : args) size += 8 + a.text.size();
  // Past what one writev takes, or too large to be a frame: the copying
  // way, which gives the same bytes or the same refusal.
  constexpr std::size_t MOST_ARGS = 256;
  if (args.size() > MOST_ARGS || size > MAX_FRAME_PAYLOAD) {
    std::vector<CallArg> copies(args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
      copies[i] = {args[i].isString, std::string(args[i].text), args[i].utf16, args[i].shared,
                   args[i].latin1};
    return sendFrame(fd, FRAME_CALL, encodeCall(copies));
  }
  // Two words of frame header, the argument count, then form and length per argument. The iovecs
  // point into this array, so it has to live until writeAll returns.
  std::uint32_t heads[2 + 1 + 2 * MOST_ARGS];
  iovec iov[1 + 2 * MOST_ARGS];
  heads[0] = FRAME_CALL;
  heads[1] = static_cast<std::uint32_t>(size);
  heads[2] = static_cast<std::uint32_t>(args.size());
  int count = 0;
  iov[count++] = {heads, 12};
  std::uint32_t* h = heads + 3;
  for (const CallArgView& a : args) {
    h[0] = formOf(a);
    h[1] = static_cast<std::uint32_t>(a.text.size());
    iov[count++] = {h, 8};
    h += 2;
    if (!a.text.empty()) iov[count++] = {const_cast<char*>(a.text.data()), a.text.size()};
  }
  return writeAll(fd, iov, count);
}

bool decodeCall(std::string_view payload, std::vector<CallArgView>& args) {
  Reader r{payload};
  std::uint32_t count;
  // Each argument takes at least eight bytes, so this bounds the count before memory is claimed
  // for it: a payload of 20 bytes can hold two at most.
  if (!r.u32(count) || count > payload.size() / 8) return false;
  args.resize(count);
  for (CallArgView& a : args) {
    std::uint32_t form, n;
    if (!r.u32(form) || !r.u32(n) || r.in.size() < n || !readForm(form, n, a)) return false;
    a.text = r.in.substr(0, n);
    r.in.remove_prefix(n);
  }
  return r.in.empty();
}

bool decodeCall(std::string_view payload, std::vector<CallArg>& args) {
  Reader r{payload};
  std::uint32_t count;
  if (!r.u32(count) || count > payload.size() / 8) return false;
  args.clear();
  args.resize(count);
  for (CallArg& a : args) {
    std::uint32_t form;
    // Only lends readForm somewhere to put the flags; the text itself is already copied into `a`.
    CallArgView view;
    if (!r.u32(form) || !r.text(a.text) ||
        !readForm(form, static_cast<std::uint32_t>(a.text.size()), view))
      return false;
    a.isString = view.isString;
    a.utf16 = view.utf16;
    a.shared = view.shared;
    a.latin1 = view.latin1;
  }
  return r.in.empty();
}

std::string encodeResult(const CallResult& result) {
  std::string out;
  putU32(out, static_cast<std::uint32_t>(result.hr));
  putU32(out, result.hasValue ? 1 : 0);
  putU32(out, static_cast<std::uint32_t>(result.value));
  putU32(out, static_cast<std::uint32_t>(result.message.size()));
  out.append(result.message);
  return out;
}

// A payload with extra bytes fills `result` and still gives false, so its fields count only after
// true.
bool decodeResult(std::string_view payload, CallResult& result) {
  Reader r{payload};
  std::uint32_t hr, hasValue, value;
  if (!r.u32(hr) || !r.u32(hasValue) || !r.u32(value) || !r.text(result.message)) return false;
  result.hr = static_cast<std::int32_t>(hr);
  result.hasValue = hasValue != 0;
  result.value = static_cast<std::int32_t>(value);
  return r.in.empty();
}

// The low half goes first: page id 0x100000002 is sent as 2, then 1.
std::string encodePage(const PageNotice& notice) {
  std::string out;
  putU32(out, static_cast<std::uint32_t>(notice.pageId));
  putU32(out, static_cast<std::uint32_t>(notice.pageId >> 32));
  putU32(out, notice.admitted ? 1 : 0);
  return out;
}

bool decodePage(std::string_view payload, PageNotice& notice) {
  Reader r{payload};
  std::uint32_t low, high, admitted;
  if (!r.u32(low) || !r.u32(high) || !r.u32(admitted)) return false;
  // `high` is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  notice.pageId = (std::uint64_t{high} << 32) | low;
  notice.admitted = admitted != 0;
  return r.in.empty();
}

void finishPost(std::string& payload, std::uint32_t flags, std::span<const std::uint32_t> places) {
  // Reckoned before the places are appended, while the payload is still room plus script: 112
  // bytes and four numbers in `places` give two statements and a script length of 100.
  std::uint32_t header[3] = {flags, static_cast<std::uint32_t>(places.size() / 2),
                             static_cast<std::uint32_t>(payload.size() - POST_HEADER_SIZE)};
  std::memcpy(payload.data(), header, sizeof header);
  payload.append(reinterpret_cast<const char*>(places.data()), places.size() * 4);
}

bool decodePost(std::string_view payload, PostView& post) {
  Reader r{payload};
  std::uint32_t count, length;
  if (!r.u32(post.flags) || !r.u32(count) || !r.u32(length) || r.in.size() < length) return false;
  post.script = r.in.substr(0, length);
  post.places = r.in.substr(length);
  // The count is widened first, since in 32 bits a count of 0x20000000 times 8 would wrap to 0.
  if (post.places.size() != std::size_t{count} * 8) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t place[2];
    std::memcpy(place, post.places.data() + i * 8, 8);
    // Subtracting avoids a sum that could wrap. In a script of 100 bytes, start 90 with length 10
    // passes and length 11 does not.
    if (place[0] > length || place[1] > length - place[0]) return false;
  }
  return true;
}

// Does no checks: `i` must be below count(), and the places must have passed decodePost. They are
// copied out because a script of odd length leaves them unaligned.
std::string_view PostView::statement(std::size_t i) const {
  std::uint32_t place[2];
  std::memcpy(place, places.data() + i * 8, 8);
  return script.substr(place[0], place[1]);
}

}  // namespace tav::wire
