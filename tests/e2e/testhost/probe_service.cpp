// "HostProbe": a service that only the test host registers. It lets a page
// exercise the host's side of the bridge directly: statements run at once
// during a call, many statements posted from one call, the call's result
// value and failure codes; and a process of the host's own that replays
// the last hello on the bridge socket.
#include <glib.h>

#include <string>
#include <thread>

#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "bridge/service_registry.h"
#include "platform/utf.h"
#include "shell/gtk/bridge_server.h"
#include "shell/gtk/host.h"

namespace {

using namespace tav;

// ["statement"]: runs it in the page before the call returns.
HResult runAtOnce(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_END})) return HR_E_FAIL;
  runScript(jsonUnescape(*list.head));
  return HR_S_OK;
}

// ["statement", count]: posts it count times.
HResult postMany(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_INTEGER, JSON_END})) return HR_E_FAIL;
  std::u16string statement = jsonUnescape(*list.head);
  for (std::int64_t i = 0; i < list.head->next->integer; ++i) postScript(statement);
  return HR_S_OK;
}

// ["statement", count]: posts it count times, each followed by a comment
// with its number, so that no two are the same text.
HResult postNumbered(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_INTEGER, JSON_END})) return HR_E_FAIL;
  std::u16string statement = jsonUnescape(*list.head);
  for (std::int64_t i = 0; i < list.head->next->integer; ++i)
    postScript(statement + u" //" + decimalText(i));
  return HR_S_OK;
}

// ["statement", count]: posts it count times from another thread, after
// the call has returned.
HResult postFromThread(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_INTEGER, JSON_END})) return HR_E_FAIL;
  std::thread([statement = jsonUnescape(*list.head), count = list.head->next->integer] {
    for (std::int64_t i = 0; i < count; ++i) postScript(statement);
  }).detach();
  return HR_S_OK;
}

// [["statement", ...]]: posts each, in order, from the one call.
HResult postEach(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_ARRAY, JSON_END})) return HR_E_FAIL;
  for (const JsonValue* s = list.head->child; s; s = s->next) {
    if (s->type == JSON_EMPTY) break;
    if (s->type != JSON_STRING) return HR_E_FAIL;
    postScript(jsonUnescape(*s));
  }
  return HR_S_OK;
}

// [number]: the call's return value.
HResult answer(std::u16string_view args, ResultSlot* result) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_INTEGER, JSON_END})) return HR_E_FAIL;
  if (result) *result = static_cast<std::int32_t>(list.head->integer);
  return HR_S_OK;
}

// ["interpreter", "script", "log"]: starts the script as a child of the
// host, with the bridge's socket and the last token spent as its last
// two arguments.
HResult replayHello(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_STRING, JSON_END}))
    return HR_E_FAIL;
  gtkshell::BridgeEndpoint hello = gtkshell::bridgeLastHello();
  std::string argv[5];
  int i = 0;
  for (const JsonValue* v = list.head; v; v = v->next)
    argv[i++] = platform::utf16ToUtf8(jsonUnescape(*v));
  argv[3] = hello.socketPath;
  argv[4] = hello.token;
  char* raw[6] = {argv[0].data(), argv[1].data(), argv[2].data(),
                  argv[3].data(), argv[4].data(), nullptr};
  // Reaped by a child watch rather than by GLib's intermediate process,
  // so that the script is the host's child.
  GError* error = nullptr;
  GPid pid = 0;
  bool started = g_spawn_async(nullptr, raw, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                               &pid, &error);
  if (error) g_error_free(error);
  if (!started) return HR_E_FAIL;
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
  return HR_S_OK;
}

HResult probeExec(std::u16string_view, std::u16string_view action, std::u16string_view args,
                  ResultSlot* result) {
  if (action == u"runAtOnce") return runAtOnce(args);
  if (action == u"postMany") return postMany(args);
  if (action == u"postNumbered") return postNumbered(args);
  if (action == u"postEach") return postEach(args);
  if (action == u"postFromThread") return postFromThread(args);
  if (action == u"answer") return answer(args, result);
  if (action == u"replayHello") return replayHello(args);
  if (action == u"nothing") return HR_S_OK;
  if (action == u"fail") return HR_E_FAIL;
  return HR_DISP_E_MEMBERNOTFOUND;
}

ServiceModule probeService = {u"HostProbe", probeExec, nullptr, nullptr, nullptr};

}  // namespace

int main(int argc, char** argv) {
  registerService(&probeService);
  return tav::gtkshell::runHost(argc, argv);
}
