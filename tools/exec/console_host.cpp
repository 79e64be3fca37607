/*
 * Implements the host interface by storing statements in one list for the console to take. Posted
 * statements go through a main loop task and are counted in g_pending until stored, which is what
 * deliverPosted waits on; consoleRun stores at once, so it can overtake one posted earlier. The
 * list has no lock, so it belongs to the thread that runs the main loop.
 */
#include "tools/exec/console_host.h"

#include <atomic>

#include "bridge/host.h"
#include "platform/main_loop.h"
#include "text/utf.h"

namespace tav::console {

namespace {

std::vector<Recorded> g_statements;
std::atomic<int> g_pending{0};
bool g_fullScreen = false;

void record(Recorded statement) {
  // Counted before posting: the task could otherwise run first and take the count below zero, or
  // deliverPosted could miss it.
  g_pending.fetch_add(1);
  platform::postToMain([s = std::move(statement)]() mutable {
    g_statements.push_back(std::move(s));
    g_pending.fetch_sub(1);
  });
}

void consolePost(std::u16string statement) { record({false, std::move(statement), {}}); }
void consolePostUtf8(std::string statement) { record({true, {}, std::move(statement)}); }

void consoleRun(std::u16string_view statement) {
  g_statements.push_back({false, std::u16string(statement), {}});
}

void* consoleMainWindow() { return nullptr; }
bool consoleIsFullScreen() { return g_fullScreen; }
void consoleEnterFullScreen(bool) { g_fullScreen = true; }
void consoleLeaveFullScreen() { g_fullScreen = false; }

const HostInterface CONSOLE_HOST = {consolePost,
                                    consoleRun,
                                    consoleMainWindow,
                                    consoleIsFullScreen,
                                    consoleEnterFullScreen,
                                    consoleLeaveFullScreen,
                                    consolePostUtf8};

}  // namespace

void installConsoleHost() { setHost(&CONSOLE_HOST); }

void deliverPosted() {
  while (g_pending.load() > 0) platform::mainLoopIterate(true);
}

std::vector<Recorded> takeRecorded() {
  // Swapping leaves the shared list empty for the next take.
  std::vector<Recorded> out;
  out.swap(g_statements);
  return out;
}

std::vector<std::u16string> takeStatements() {
  std::vector<std::u16string> out;
  for (Recorded& r : takeRecorded())
    out.push_back(r.utf8 ? text::utf8ToUtf16(r.bytes) : std::move(r.text));
  return out;
}

}  // namespace tav::console
