#include "platform/uuid.h"

#include <glib.h>

#include "platform/utf.h"

namespace tav::platform {

std::optional<std::u16string> uuidCreate() {
  gchar* s = g_uuid_string_random();
  if (!s) return std::nullopt;
  std::u16string out = utf8ToUtf16(s);
  g_free(s);
  return out;
}

bool uuidIsValid(std::u16string_view text) {
  if (text.size() != 36) return false;
  std::string s = utf16ToUtf8(text);
  return g_uuid_string_is_valid(s.c_str());
}

}  // namespace tav::platform
