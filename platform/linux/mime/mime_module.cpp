// The media type module's table (platform/linux/modules.h).
#include "platform/linux/modules/module_side.h"
#include "platform/mime.h"

namespace tav::platform {

namespace {
const modules::Mime TABLE{TAVRINE_MIME_FUNCTIONS(TAVRINE_MODULE_FILL)};
}  // namespace

}  // namespace tav::platform

TAVRINE_MODULE_EXPORTS(tav::platform::TABLE)
