#include "platform/log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "text/utf.h"

namespace tav::platform {

namespace {

void writeLine(std::string_view what, std::string_view path, std::string_view reason) {
  // An empty path gives "tavrine: what: reason"; otherwise the path follows `what`.
  std::string line = "tavrine: ";
  line.append(what);
  if (!path.empty()) line.append(" ").append(path);
  line.append(": ").append(reason).push_back('\n');
  // One call for the whole line, so other threads writing to stderr cannot land inside it.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string_view operationName(Operation operation) {
  switch (operation) {
    case Operation::NONE: return "nothing";
    case Operation::OPEN: return "open";
    case Operation::READ: return "read";
    case Operation::WRITE: return "write";
    case Operation::FLUSH: return "flush";
    case Operation::SEEK: return "seek";
    case Operation::SET_END: return "set end";
    case Operation::CLOSE: return "close";
    case Operation::LOOK_UP: return "look up";
    case Operation::LIST: return "list";
    case Operation::COPY: return "copy";
    case Operation::MOVE: return "move";
    case Operation::REMOVE: return "remove";
    case Operation::MAKE_FOLDER: return "make folder";
    case Operation::LINK: return "link";
  }
  return "?";
}

bool loggingEnabled() {
  // Read once, on the first call; later changes to the variable have no effect. Anything but
  // exactly "1" leaves logging off.
  static const bool enabled = [] {
    const char* value = std::getenv("TAVRINE_LOG");
    return value && std::string_view(value) == "1";
  }();
  return enabled;
}

void logFailure(std::string_view what, std::u16string_view path, const Status& status) {
  if (!loggingEnabled() || status) return;
  std::string reason(operationName(status.operation()));
  reason.append(" failed: ").append(status.description());
  writeLine(what, text::utf16ToUtf8(path), reason);
}

void logFailure(std::string_view what, std::string_view path, std::string_view reason) {
  if (loggingEnabled()) writeLine(what, path, reason);
}

}  // namespace tav::platform
