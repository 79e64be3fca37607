// "HostProbe": a service that only the test host registers. It lets a page
// exercise the host's side of the bridge directly: statements run at once
// during a call, many statements posted from one call, the call's result
// value and failure codes.
#include <string>
#include <thread>

#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "bridge/service_registry.h"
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

HResult probeExec(std::u16string_view, std::u16string_view action, std::u16string_view args,
                  ResultSlot* result) {
  if (action == u"runAtOnce") return runAtOnce(args);
  if (action == u"postMany") return postMany(args);
  if (action == u"postEach") return postEach(args);
  if (action == u"postFromThread") return postFromThread(args);
  if (action == u"answer") return answer(args, result);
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
