// Frames between the host and its web process extension over their Unix
// socket. A frame is a header (type, payload length; host byte order, both
// ends run on the same machine) and the payload. Texts travel as UTF-8.
//
//   HELLO      extension -> host  the token from the initialization data
//   CALL       extension -> host  one TavrineExec call: its arguments
//   RESULT     host -> extension  the call's HRESULT, value and message
//   EVAL       host -> extension  a statement to run in the page at once
//   EVAL_DONE  extension -> host  the statement has run
//
// While the extension waits for RESULT it serves EVAL frames; while the
// host waits for EVAL_DONE it serves nested CALL frames.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav::wire {

enum FrameType : std::uint32_t {
  FRAME_HELLO = 1,
  FRAME_CALL = 2,
  FRAME_RESULT = 3,
  FRAME_EVAL = 4,
  FRAME_EVAL_DONE = 5,
};

// Larger frames are refused as a broken peer.
inline constexpr std::uint32_t MAX_FRAME_PAYLOAD = 512u << 20;

struct Frame {
  std::uint32_t type = 0;
  std::string payload;
};

// Blocking; false when the connection is broken.
bool sendFrame(int fd, std::uint32_t type, std::string_view payload);
bool receiveFrame(int fd, Frame& frame);

struct CallArg {
  bool isString = false;
  std::string text;  // UTF-8; empty for other types
};

std::string encodeCall(std::span<const CallArg> args);
bool decodeCall(std::string_view payload, std::vector<CallArg>& args);

struct CallResult {
  std::int32_t hr = 0;
  bool hasValue = false;
  std::int32_t value = 0;
  std::string message;  // names the failure; empty on success
};

std::string encodeResult(const CallResult& result);
bool decodeResult(std::string_view payload, CallResult& result);

}  // namespace tav::wire
