#include "tools/exec/console_host.h"

#include <atomic>

#include "bridge/host.h"
#include "platform/main_loop.h"

namespace tav::console {

namespace {

std::vector<std::u16string> g_statements;
std::atomic<int> g_pending{0};
bool g_fullScreen = false;

void consolePost(std::u16string statement) {
  g_pending.fetch_add(1);
  platform::postToMain([s = std::move(statement)]() mutable {
    g_statements.push_back(std::move(s));
    g_pending.fetch_sub(1);
  });
}

void consoleRun(std::u16string_view statement) { g_statements.emplace_back(statement); }

void* consoleMainWindow() { return nullptr; }
bool consoleIsFullScreen() { return g_fullScreen; }
void consoleEnterFullScreen(bool) { g_fullScreen = true; }
void consoleLeaveFullScreen() { g_fullScreen = false; }

const HostInterface kConsoleHost = {consolePost,
                                    consoleRun,
                                    consoleMainWindow,
                                    consoleIsFullScreen,
                                    consoleEnterFullScreen,
                                    consoleLeaveFullScreen};

}  // namespace

void installConsoleHost() { setHost(&kConsoleHost); }

void deliverPosted() {
  while (g_pending.load() > 0) platform::mainLoopIterate(true);
}

std::vector<std::u16string> takeStatements() {
  std::vector<std::u16string> out;
  out.swap(g_statements);
  return out;
}

}  // namespace tav::console
