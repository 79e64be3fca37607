// The registry of native services and the dispatch of one page call.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "bridge/hresult.h"

namespace tav {

// The call's result slot: a service that gives the script call a return
// value (only Storage does) writes an integer here. Null when absent.
using ResultSlot = std::optional<std::int32_t>;

using ExecFn = HResult (*)(std::u16string_view callbackId, std::u16string_view action,
                           std::u16string_view args, ResultSlot* result);

// The static descriptor of one service, under the system's own name for
// it; elsewhere in the tree a module is a Linux backend library loaded on
// first use (platform/linux/modules.h).
struct ServiceModule {
  const char16_t* name;
  ExecFn exec;
  int (*init)();    // optional
  void (*close)();  // optional
  ServiceModule* next;
};

void registerService(ServiceModule* service);
// Registers the services in their fixed order; defined in services/.
void registerServices();
// Runs every close routine in registration order; defined in services/.
void closeServices();
ServiceModule* findService(std::u16string_view name);
// Empties the list (tests only; the descriptors are static).
void resetServiceList();

// Dispatch of a call whose four arguments are already strings: finds the
// service by exact name and calls its exec. Each text counts up to its
// first zero character, as a zero-terminated string would.
HResult dispatchCall(std::u16string_view callbackId, std::u16string_view service,
                     std::u16string_view action, std::u16string_view args, ResultSlot* result);

// One argument as the page passed it, before the checks of the external
// method: only primitive strings are accepted.
struct CallArgument {
  bool isString;
  std::u16string_view text;
};

// The external method's invocation: argument count, argument types, then
// dispatchCall. Arguments in script order.
HResult invokeTavrineExec(std::span<const CallArgument> args, ResultSlot* result);

// As invokeTavrineExec for texts already cut at their first zero
// character, as the Linux host cuts them while converting them.
HResult invokeCutTavrineExec(std::span<const CallArgument> args, ResultSlot* result);

// Name lookup of the external member: "TavrineExec" in any letter case.
bool isTavrineExecName(std::u16string_view name);
inline constexpr std::int32_t TAVRINE_EXEC_DISPID = 8086;

}  // namespace tav
