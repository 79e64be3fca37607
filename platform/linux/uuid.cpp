/*
 * Makes and checks UUID text with GLib, converting between its UTF-8 and the callers' UTF-16.
 */
#include "platform/uuid.h"

#include <glib.h>

#include "platform/handle.h"
#include "text/utf.h"

namespace tav::platform {

std::optional<std::u16string> uuidCreate() {
  Handle<gchar, g_free> s(g_uuid_string_random());
  if (!s) return std::nullopt;
  return text::utf8ToUtf16(s.get());
}

bool uuidIsValid(std::u16string_view text) {
  // 32 hex digits plus 4 hyphens; any other length is refused before converting.
  if (text.size() != 36) return false;
  std::string s = text::utf16ToUtf8(text);
  return g_uuid_string_is_valid(s.c_str());
}

}  // namespace tav::platform
