#include "bridge/service_registry.h"

#include <new>

#include "text/ascii.h"

namespace tav {

namespace {
ServiceModule* g_head = nullptr;

std::u16string_view untilZero(std::u16string_view s) {
  auto z = s.find(u'\0');
  return z == std::u16string_view::npos ? s : s.substr(0, z);
}

// A service that runs out of memory answers the call's failure instead of
// ending the program; the page's other calls go on.
HResult execGuarded(ServiceModule* m, std::u16string_view callbackId, std::u16string_view action,
                    std::u16string_view args, ResultSlot* result) {
  try {
    return m->exec(callbackId, action, args, result);
  } catch (const std::bad_alloc&) {
    return HR_E_OUTOFMEMORY;
  }
}

HResult checkArguments(std::span<const CallArgument> args) {
  if (args.size() != 4) return HR_DISP_E_BADPARAMCOUNT;
  for (const CallArgument& a : args)
    if (!a.isString) return HR_DISP_E_TYPEMISMATCH;
  return HR_S_OK;
}
}  // namespace

void registerService(ServiceModule* service) {
  if (service->init) service->init();
  service->next = g_head;
  g_head = service;
}

ServiceModule* findService(std::u16string_view name) {
  for (ServiceModule* m = g_head; m; m = m->next)
    if (name == std::u16string_view(m->name)) return m;
  return nullptr;
}

void resetServiceList() { g_head = nullptr; }
HResult dispatchCall(std::u16string_view callbackId, std::u16string_view service,
                     std::u16string_view action, std::u16string_view args, ResultSlot* result) {
  ServiceModule* m = findService(untilZero(service));
  if (!m) return HR_DISP_E_MEMBERNOTFOUND;
  return execGuarded(m, untilZero(callbackId), untilZero(action), untilZero(args), result);
}

HResult invokeTavrineExec(std::span<const CallArgument> args, ResultSlot* result) {
  HResult hr = checkArguments(args);
  if (!succeeded(hr)) return hr;
  return dispatchCall(args[0].text, args[1].text, args[2].text, args[3].text, result);
}

HResult invokeCutTavrineExec(std::span<const CallArgument> args, ResultSlot* result) {
  HResult hr = checkArguments(args);
  if (!succeeded(hr)) return hr;
  ServiceModule* m = findService(args[1].text);
  if (!m) return HR_DISP_E_MEMBERNOTFOUND;
  return execGuarded(m, args[0].text, args[2].text, args[3].text, result);
}

bool isTavrineExecName(std::u16string_view name) {
  return ascii::equalsNoCase(name, u"TavrineExec");
}

}  // namespace tav
