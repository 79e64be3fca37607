// The texts of one page call as the services take them.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "bridge/service_registry.h"
#include "shell/webext/protocol.h"

namespace tav {

// Kept between calls: a large argument is converted into memory already
// touched by the last one. Each unit string only grows; its size is the
// largest text it has held, and `args` views the part in use.
struct CallTexts {
  std::vector<std::u16string> units;
  std::vector<CallArgument> args;
};

// Converts each argument's UTF-8 once, or copies its UTF-16 units (widens
// its Latin-1 bytes), cut at its first zero character (for
// invokeCutTavrineExec). In UTF-8 a zero byte is U+0000 and part of
// nothing else, so the cut is found in the bytes before converting.
void convertCall(std::span<const wire::CallArgView> in, CallTexts& out);

}  // namespace tav
