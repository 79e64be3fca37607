// tavrine-exec: runs the host's service start-up, then takes page calls
// from standard input, one JSON line each, and prints what each call
// returned and every statement it produced.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "bridge/service_registry.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"
#include "text/utf.h"
#include "tools/common/tool_options.h"
#include "tools/exec/console_host.h"
#include "tools/exec/console_line.h"

namespace {

using namespace tav;

constexpr char USAGE[] =
    "Usage: tavrine-exec [OPTION...]\n"
    "Starts the host's services, then reads page calls from standard input, one\n"
    "JSON line each: [callbackId, service, action, args], four strings, args being\n"
    "the JSON text of the action's arguments. Prints one JSON line a call:\n"
    "{\"hr\":\"0x...\",\"result\":...,\"statements\":[...]}. A line {\"wait\":MS}\n"
    "runs the event loop for MS milliseconds and prints the statements that\n"
    "arrived meanwhile; any other line prints {\"error\":\"...\"}.\n"
    "\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Environment: TAVRINE_LOG=1 logs failures to standard error. Per-user data\n"
    "is kept where the host keeps it (XDG_CONFIG_HOME, XDG_DATA_HOME).\n"
    "\n"
    "Exit codes:\n"
    "   0  the end of input was reached and the services were closed\n"
    "   2  a wrong command line\n";

void emit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Writes `head`, the statements as a JSON array, and "}\n". Statements
// are converted and written a slice at a time through one buffer and
// released once written, so a result of hundreds of megabytes is never
// copied whole.
void emitWithStatements(const std::string& head) {
  constexpr std::size_t SLICE = 1 << 16;
  std::fwrite(head.data(), 1, head.size(), stdout);
  std::fputc('[', stdout);
  std::vector<console::Recorded> statements = console::takeRecorded();
  std::unique_ptr<char[]> chunk;
  auto write = [&](const char* end) {
    std::fwrite(chunk.get(), 1, static_cast<std::size_t>(end - chunk.get()), stdout);
  };
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (i) std::fputc(',', stdout);
    std::fputc('"', stdout);
    console::Recorded& r = statements[i];
    if ((!r.text.empty() || !r.bytes.empty()) && !chunk)
      chunk = std::make_unique_for_overwrite<char[]>(console::JSON_ESCAPE_ROOM * SLICE);
    for (std::u16string_view text = r.text; !text.empty();) {
      std::size_t n = text.size() < SLICE ? text.size() : SLICE;
      if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
      write(console::jsonEscapeInto(chunk.get(), text.substr(0, n)));
      text.remove_prefix(n);
    }
    for (std::string_view bytes = r.bytes; !bytes.empty();) {
      std::size_t n = bytes.size() < SLICE ? bytes.size() : SLICE;
      // Cut before a sequence's first byte, never inside it.
      if (n < bytes.size())
        while (n > 1 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
      write(console::jsonEscapeUtf8Into(chunk.get(), bytes.substr(0, n)));
      bytes.remove_prefix(n);
    }
    std::fputc('"', stdout);
    std::u16string().swap(r.text);
    std::string().swap(r.bytes);
  }
  std::fputs("]}\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  tools::ToolOptions options = tools::readToolOptions(
      "tavrine-exec", USAGE, std::vector<std::string>(argv + 1, argv + argc));
  if (options.exitCode) return *options.exitCode;
  if (!options.operands.empty())
    return tools::usageError("tavrine-exec", "unexpected argument '" + options.operands[0] + "'");
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#elif defined(F_SETPIPE_SZ)
  // Output to a pipe: room for many slices, so that the reader drains
  // the ones written while the next are escaped, instead of the two
  // taking turns slice by slice. Where that is refused (or stdout is no
  // pipe) the output is the same, only slower.
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
  platform::setThreadName("Primary Thread");
  platform::mainLoopInit();
  console::installConsoleHost();
  registerServices();
  console::deliverPosted();
  console::takeStatements();  // nothing reaches a page before its first call

  std::string input;
  while (std::getline(std::cin, input)) {
    if (!input.empty() && input.back() == '\r') input.pop_back();
    console::ConsoleLine line = console::parseConsoleLine(input);
    if (line.kind == console::ConsoleLine::CALL) {
      ResultSlot result;
      HResult hr = dispatchCall(line.call[0], line.call[1], line.call[2], line.call[3], &result);
      console::deliverPosted();
      char head[64];
      std::snprintf(head, sizeof head, "{\"hr\":\"0x%08X\",\"result\":", static_cast<unsigned>(hr));
      std::string out = head;
      out += result ? std::to_string(*result) : "null";
      out += ",\"statements\":";
      emitWithStatements(out);
    } else if (line.kind == console::ConsoleLine::WAIT) {
      platform::mainLoopRunFor(static_cast<int>(line.waitMs));
      console::deliverPosted();
      emitWithStatements("{\"statements\":");
    } else {
      emit("{\"error\":" + console::jsonQuote(std::string_view(line.error)) + "}");
    }
  }
  closeServices();
  console::deliverPosted();
  return 0;
}
