// Media types through the GIO module (platform/linux/modules.h); without
// it the system knows none.
#include "platform/linux/modules.h"
#include "platform/mime.h"

namespace tav::platform {

std::optional<std::u16string> mediaTypeForExtension(std::u16string_view extension) {
  const modules::Mime* mime = modules::mime();
  return mime ? mime->mediaTypeForExtension(extension) : std::nullopt;
}

}  // namespace tav::platform
