// The capture module's table (platform/linux/modules.h).
#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {

PreviewFrame* takeLatestPreviewFrame() { return latestPreviewFrame().release(); }

const modules::Capture TABLE{TAVRINE_CAPTURE_FUNCTIONS(TAVRINE_MODULE_FILL)};

}  // namespace

}  // namespace tav::platform

TAVRINE_MODULE_EXPORTS(tav::platform::TABLE)
