// tavrine-exec: runs the host's service start-up, then takes page calls
// from standard input, one JSON line each, and prints what each call
// returned and every statement it produced.
#include <cstdio>
#include <iostream>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "bridge/service_registry.h"
#include "bridge/thread_name.h"
#include "platform/main_loop.h"
#include "platform/utf.h"
#include "tools/exec/console_host.h"
#include "tools/exec/console_line.h"

namespace {

using namespace tav;

std::string statementsJson() {
  std::string out = "[";
  bool first = true;
  for (const std::u16string& s : console::takeStatements()) {
    if (!first) out += ',';
    first = false;
    out += console::jsonQuote(s);
  }
  out += ']';
  return out;
}

void emit(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
#endif
  setThreadName("Primary Thread");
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
      out += ",\"statements\":" + statementsJson() + "}";
      emit(out);
    } else if (line.kind == console::ConsoleLine::WAIT) {
      platform::mainLoopRunFor(static_cast<int>(line.waitMs));
      console::deliverPosted();
      emit("{\"statements\":" + statementsJson() + "}");
    } else {
      emit("{\"error\":" + console::jsonQuote(std::string_view(line.error)) + "}");
    }
  }
  closeServices();
  console::deliverPosted();
  return 0;
}
