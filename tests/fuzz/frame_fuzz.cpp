// The bridge socket's frames as a peer might send them: any bytes on the
// connection. Each frame read decodes or is refused; what decodes encodes
// back to the same values.
#include <unistd.h>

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
  while (reader.receive(fds[0], frame)) checkPayload(frame);
  close(fds[0]);
  return 0;
}
