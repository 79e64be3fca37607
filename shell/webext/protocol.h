// Frames between the host and its web process extension over their Unix
// socket. A frame is a header (type, payload length; host byte order, both
// ends run on the same machine) and the payload. Texts travel as UTF-8,
// except a call's arguments, which the page's strings give as UTF-16.
//
//   HELLO      extension -> host  the token from the initialization data
//   CALL       extension -> host  one TavrineExec call: its arguments
//   RESULT     host -> extension  the call's HRESULT, value and message
//   EVAL       host -> extension  a statement to run in the page at once
//   EVAL_DONE  extension -> host  the statement has run
//   PAGE       extension -> host  a page's top document was created: its
//                                 page id and whether it has the bridge
//   POST       host -> extension  statements to run in that page once no
//                                 call is in progress, each in its own try
//   POST_DONE  extension -> host  a POST that asked for it has run
//   SHARE      extension -> host  the memory a call's large texts are
//                                 written into from now on, its file
//                                 descriptor attached (shared_area.h)
//
// While the extension waits for RESULT it serves EVAL frames and keeps
// POST frames for later; while the host waits for EVAL_DONE it serves
// nested CALL frames.
#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"

namespace tav::wire {

enum FrameType : std::uint32_t {
  FRAME_HELLO = 1,
  FRAME_CALL = 2,
  FRAME_RESULT = 3,
  FRAME_EVAL = 4,
  FRAME_EVAL_DONE = 5,
  FRAME_PAGE = 6,
  FRAME_POST = 7,
  FRAME_POST_DONE = 8,
  FRAME_SHARE = 9,
};

// Larger frames are refused as a broken peer. The extension takes the
// host's frames up to the largest length a header can carry: a posted
// result may hold a whole file.
inline constexpr std::uint32_t MAX_FRAME_PAYLOAD = 512u << 20;
inline constexpr std::uint32_t MAX_HOST_FRAME_PAYLOAD = UINT32_MAX;

struct Frame {
  std::uint32_t type = 0;
  std::string payload;
};

// Blocking; false when the connection is broken.
bool sendFrame(int fd, std::uint32_t type, std::string_view payload);

// The frames of one connection, read as they arrive: one read takes
// whatever is there, often several small frames at once (a call's posted
// statements and its answer come together). Every read of a connection
// goes through its one reader.
class FrameReader {
 public:
  enum class Taken { FRAME, WAITING, BROKEN };

  // Blocking; false when the connection is broken or the frame is larger
  // than `maxPayload`.
  bool receive(int fd, Frame& frame, std::uint32_t maxPayload = MAX_FRAME_PAYLOAD);
  // Never waits (the descriptor must be a socket: this uses recv): a frame
  // once it is whole, WAITING while the socket has nothing more for it
  // (what came is kept for the next take), BROKEN as receive's false.
  Taken take(int fd, Frame& frame, std::uint32_t maxPayload = MAX_FRAME_PAYLOAD);
  // Bytes already read and not yet taken: the next receive may not need
  // the socket, which a wait for it to be readable would not see.
  bool holdsBytes() const { return start_ < end_; }
  // Part of a frame has come and the rest has not.
  bool inFrame() const { return partial_ || holdsBytes(); }
  // A whole frame has been read and not yet taken.
  bool holdsFrame() const;
  // Takes what the socket holds without waiting for more (the socket
  // must be one: this uses recv). True when receive has something to act
  // on: bytes, a frame begun, or the connection's end.
  bool takeWaiting(int fd);
  // A descriptor that came with the bytes read (a SHARE frame's), oldest
  // first; empty when none is waiting.
  platform::Fd takeDescriptor();
  void clear();

 private:
  // What small frames arrive at once in; a payload past what it holds is
  // read straight into its frame.
  static constexpr std::size_t CHUNK = std::size_t{1} << 16;
  Taken next(int fd, Frame& frame, std::uint32_t maxPayload, bool wait);

  std::unique_ptr<char[]> buffer_;
  std::size_t start_ = 0, end_ = 0;
  // The frame whose header has been taken and whose payload is still
  // coming: `payload_` grows with what has arrived (doubling from
  // CHUNK), so a header alone cannot make the reader claim its
  // announced length; `got_` bytes of it are filled. A whole payload
  // trades places with the caller's frame, whose string comes back with
  // its size: a caller that keeps its frame gets the next large payload
  // read into memory already touched, with nothing to zero-fill.
  bool partial_ = false;
  std::uint32_t type_ = 0, length_ = 0;
  std::string payload_;
  std::size_t got_ = 0;
  std::deque<platform::Fd> descriptors_;
};

// How a call's argument travels: a string's text is the engine's UTF-16
// units (host byte order) or UTF-8; anything else has no text.
// A large string's units may be in the shared area instead: the text
// is then its place there (shared_area.h).
enum ArgForm : std::uint32_t {
  ARG_OTHER = 0,
  ARG_UTF8 = 1,
  ARG_UTF16 = 2,
  ARG_SHARED_UTF16 = 3,
  ARG_SHARED_LATIN1 = 4,  // units below U+0100, one byte each
};

struct CallArg {
  bool isString = false;
  std::string text;  // the bytes of its form; empty for other types
  bool utf16 = false;
  bool shared = false;
  bool latin1 = false;
};

std::string encodeCall(std::span<const CallArg> args);
bool decodeCall(std::string_view payload, std::vector<CallArg>& args);

// The same frame without copies: a call's texts are as large as the page
// makes them, so they go from the engine's bytes to the socket, and the
// host reads them where they arrived.
// A shared argument's text: u32 offset and u32 length, in bytes.
inline constexpr std::size_t SHARED_PLACE_SIZE = 8;

struct CallArgView {
  bool isString = false;
  std::string_view text;
  bool utf16 = false;  // `text` holds UTF-16 units, an even number of bytes
  // `text` is the units' place in the shared area, not yet looked up
  // (resolveShared).
  bool shared = false;
  bool latin1 = false;  // `text` holds one byte a unit
};
// Blocking, as sendFrame: the bytes of sendFrame(FRAME_CALL, encodeCall).
bool sendCall(int fd, std::span<const CallArgView> args);
// The views point into `payload`.
bool decodeCall(std::string_view payload, std::vector<CallArgView>& args);

struct CallResult {
  std::int32_t hr = 0;
  bool hasValue = false;
  std::int32_t value = 0;
  std::string message;  // names the failure; empty on success
};

std::string encodeResult(const CallResult& result);
bool decodeResult(std::string_view payload, CallResult& result);

struct PageNotice {
  std::uint64_t pageId = 0;
  bool admitted = false;
};

std::string encodePage(const PageNotice& notice);
bool decodePage(std::string_view payload, PageNotice& notice);

// POST: u32 flags, u32 statement count, u32 script length, the script
// (the statements each wrapped in its own try), then each statement's
// start and length within the script, so that a script that does not
// parse as a whole can be run statement by statement.
enum PostFlags : std::uint32_t {
  POST_ANSWER = 1,  // answer with POST_DONE once it has run
};
inline constexpr std::size_t POST_HEADER_SIZE = 12;

// The payload holds POST_HEADER_SIZE bytes of room, then the script;
// `places` holds start, length pairs. Fills in the header and appends
// the places.
void finishPost(std::string& payload, std::uint32_t flags, std::span<const std::uint32_t> places);

struct PostView {
  std::uint32_t flags = 0;
  std::string_view script;
  std::string_view places;  // start, length pairs of u32
  std::size_t count() const { return places.size() / 8; }
  std::string_view statement(std::size_t i) const;
};
bool decodePost(std::string_view payload, PostView& post);

}  // namespace tav::wire
