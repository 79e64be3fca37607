// "HostProbe": a service that only the test host registers. It lets a page
// exercise the host's side of the bridge directly: statements run at once
// during a call, many statements posted from one call, the call's result
// value and failure codes; and processes of the host's own that replay
// the last hello on the bridge socket or speak to it with fresh tokens;
// and what a call's texts were when they reached a service.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "bridge/service_registry.h"
#include "shell/gtk/bridge_server.h"
#include "shell/gtk/host.h"
#include "text/utf.h"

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

// Starts argv as a child of the host. Reaped by a child watch rather than
// by GLib's intermediate process, so that it is the host's child.
HResult startChild(std::vector<std::string> argv) {
  std::vector<char*> raw;
  raw.reserve(argv.size() + 1);
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  GError* error = nullptr;
  GPid pid = 0;
  bool started = g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                               nullptr, &pid, &error);
  if (error) g_error_free(error);
  if (!started) return HR_E_FAIL;
  g_child_watch_add(
      pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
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
  std::vector<std::string> argv;
  for (const JsonValue* v = list.head; v; v = v->next)
    argv.push_back(text::utf16ToUtf8(jsonUnescape(*v)));
  argv.push_back(hello.socketPath);
  argv.push_back(hello.token);
  return startChild(std::move(argv));
}

// ["interpreter", "script", "log", count]: starts the script as a child of
// the host, with the bridge's socket and `count` fresh tokens as its last
// arguments, so that it can speak to the bridge as a web process does.
HResult startPeer(std::u16string_view args) {
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_STRING, JSON_INTEGER, JSON_END}))
    return HR_E_FAIL;
  std::vector<std::string> argv;
  const JsonValue* v = list.head;
  for (int i = 0; i < 3; ++i, v = v->next) argv.push_back(text::utf16ToUtf8(jsonUnescape(*v)));
  argv.push_back(gtkshell::bridgeLastHello().socketPath);
  for (std::int64_t i = 0; i < v->integer; ++i) argv.push_back(gtkshell::bridgeIssueToken());
  return startChild(std::move(argv));
}

// Appends the call's callback id and arguments text, as the service got
// them, to the file TAVRINE_PROBE_RECORD names: for each, its length in
// units (u32) and its UTF-16 units, host byte order. Written before the
// call returns.
HResult record(std::u16string_view callbackId, std::u16string_view args) {
  const char* path = g_getenv("TAVRINE_PROBE_RECORD");
  std::FILE* f = path ? std::fopen(path, "ab") : nullptr;
  if (!f) return HR_E_FAIL;
  bool written = true;
  for (std::u16string_view text : {callbackId, args}) {
    auto n = static_cast<std::uint32_t>(text.size());
    written = written && std::fwrite(&n, sizeof n, 1, f) == 1 &&
              std::fwrite(text.data(), sizeof(char16_t), text.size(), f) == text.size();
  }
  return std::fclose(f) == 0 && written ? HR_S_OK : HR_E_FAIL;
}

// ["statement"]: runs it in the page, then records the texts as record
// does: they must be what the call brought, whatever calls the statement
// made meanwhile.
HResult runAtOnceThenRecord(std::u16string_view callbackId, std::u16string_view args) {
  HResult hr = runAtOnce(args);
  return succeeded(hr) ? record(callbackId, args) : hr;
}

HResult probeExec(std::u16string_view callbackId, std::u16string_view action,
                  std::u16string_view args, ResultSlot* result) {
  if (action == u"record") return record(callbackId, args);
  if (action == u"runAtOnceThenRecord") return runAtOnceThenRecord(callbackId, args);
  if (action == u"runAtOnce") return runAtOnce(args);
  if (action == u"postMany") return postMany(args);
  if (action == u"postNumbered") return postNumbered(args);
  if (action == u"postEach") return postEach(args);
  if (action == u"postFromThread") return postFromThread(args);
  if (action == u"answer") return answer(args, result);
  if (action == u"replayHello") return replayHello(args);
  if (action == u"startPeer") return startPeer(args);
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
