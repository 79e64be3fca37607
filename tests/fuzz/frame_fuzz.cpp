// The bridge socket's frames as a peer might send them: any bytes on the
// connection. Each frame read decodes or is refused; what decodes encodes
// back to the same values. The same bytes arriving in pieces (their sizes
// from the input's first byte) and taken without waiting give the same
// frames as blocking reads of them whole.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "shell/webext/protocol.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using namespace tav;

void checkPayload(const wire::Frame& frame) {
  std::vector<wire::CallArg> args;
  if (wire::decodeCall(frame.payload, args)) {
    std::string again = wire::encodeCall(args);
    std::vector<wire::CallArg> back;
    fuzz::require(wire::decodeCall(again, back) && back.size() == args.size());
    for (std::size_t i = 0; i < args.size(); ++i)
      fuzz::require(back[i].text == args[i].text && back[i].isString == args[i].isString);
  }
  wire::CallResult result;
  if (wire::decodeResult(frame.payload, result)) {
    wire::CallResult back;
    fuzz::require(wire::decodeResult(wire::encodeResult(result), back));
    fuzz::require(back.hr == result.hr && back.hasValue == result.hasValue &&
                  back.value == result.value && back.message == result.message);
  }
}

using Frames = std::vector<std::pair<std::uint32_t, std::string>>;

Frames takenInPieces(const std::uint8_t* data, std::size_t size) {
  Frames frames;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
  std::size_t piece = size ? 1 + data[0] % 61 : 1;
  wire::Frame frame;
  wire::FrameReader reader;
  bool broken = false;
  for (std::size_t at = 0; at < size && !broken; at += piece) {
    std::size_t n = std::min(piece, size - at);
    fuzz::require(write(fds[0], data + at, n) == static_cast<ssize_t>(n));
    for (;;) {
      wire::FrameReader::Taken taken = reader.take(fds[1], frame);
      // Waiting never leaves a whole frame unseen.
      if (taken == wire::FrameReader::Taken::WAITING) {
        fuzz::require(!reader.holdsFrame());
        break;
      }
      broken = taken == wire::FrameReader::Taken::BROKEN;
      if (broken) break;
      frames.emplace_back(frame.type, std::move(frame.payload));
    }
  }
  close(fds[0]);
  while (!broken && reader.take(fds[1], frame) == wire::FrameReader::Taken::FRAME)
    frames.emplace_back(frame.type, std::move(frame.payload));
  close(fds[1]);
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A pipe holds 64 KiB without a reader; longer inputs add nothing here.
  if (size > 60000) return 0;
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fuzz::require(size == 0 || write(fds[1], data, size) == static_cast<ssize_t>(size));
  close(fds[1]);
  wire::Frame frame;
  wire::FrameReader reader;
  Frames whole;
  while (reader.receive(fds[0], frame)) {
    checkPayload(frame);
    whole.emplace_back(frame.type, std::move(frame.payload));
  }
  close(fds[0]);
  fuzz::require(takenInPieces(data, size) == whole);
  return 0;
}
