#include "platform/mime.h"

#include <gio/gio.h>

#include "platform/handle.h"
#include "text/utf.h"

namespace tav::platform {

namespace {
using GString8 = Handle<gchar, g_free>;
}  // namespace

std::optional<std::u16string> mediaTypeForExtension(std::u16string_view extension) {
  if (extension.empty()) return std::nullopt;
  std::string ext = text::utf16ToUtf8(extension);
  // The database holds a few case-sensitive globs (".C" next to ".c"); the
  // lookup is by extension regardless of case, so always ask in lower case.
  GString8 lower(g_utf8_strdown(ext.c_str(), -1));
  std::string name = std::string("file") + lower.get();
  // Without content to look at, GIO calls some name matches uncertain
  // (.html, .json); the name is all there is, so take its best match.
  gboolean uncertain = FALSE;
  GString8 type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
  if (!type) return std::nullopt;
  GString8 mime(g_content_type_get_mime_type(type.get()));
  if (!mime) return std::nullopt;
  std::string_view text(mime.get());
  if (text.empty() || text == "application/octet-stream") return std::nullopt;
  return text::utf8ToUtf16(text);
}

}  // namespace tav::platform
