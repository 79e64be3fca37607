#include "platform/uuid.h"

#include <windows.h>
#include <rpc.h>

#include "text/wide.h"

namespace tav::platform {

std::optional<std::u16string> uuidCreate() {
  UUID id;
  RPC_STATUS st = UuidCreate(&id);
  if (st != RPC_S_OK && st != RPC_S_UUID_LOCAL_ONLY) return std::nullopt;
  RPC_WSTR text = nullptr;
  if (UuidToStringW(&id, &text) != RPC_S_OK || !text) return std::nullopt;
  std::u16string out = text::fromWide(reinterpret_cast<const wchar_t*>(text));
  RpcStringFreeW(&text);
  return out;
}

bool uuidIsValid(std::u16string_view text) {
  // That is 32 hex digits and 4 hyphens, so the braced form of 38 is refused.
  if (text.size() != 36) return false;
  std::u16string s(text);
  UUID id;
  return UuidFromStringW(reinterpret_cast<RPC_WSTR>(const_cast<char16_t*>(s.c_str())), &id) ==
         RPC_S_OK;
}

}  // namespace tav::platform
