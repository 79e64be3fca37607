// Media types through the GIO module (platform/linux/modules.h); without
// it the system knows none.
#include "platform/linux/modules.h"
#include "platform/mime.h"

namespace tav::platform {

#define TAVRINE_MIME_FORWARD(...) TAVRINE_MODULE_FORWARD(mime, __VA_ARGS__)
TAVRINE_MIME_FUNCTIONS(TAVRINE_MIME_FORWARD)
#undef TAVRINE_MIME_FORWARD

}  // namespace tav::platform
