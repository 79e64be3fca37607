// The libcurl module's table (platform/linux/modules.h).
#include "platform/linux/http/curl_http.h"
#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {
const modules::Http kTable{curlDownload, curlPost, sys::curlTransfer};
}  // namespace

}  // namespace tav::platform

TAVRINE_MODULE_ENTRY tavrine_module_entry(int abi, const tav::platform::modules::Host* host) {
  return tav::platform::modules::takeHost(abi, host) ? &tav::platform::kTable : nullptr;
}
