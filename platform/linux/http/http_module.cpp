// The libcurl module's table (platform/linux/modules.h).
#include "platform/linux/http/curl_calls.h"
#include "platform/linux/http/curl_http.h"
#include "platform/linux/modules/module_side.h"

namespace tav::platform {

namespace {

#ifdef TAVRINE_FAULT_INJECTION
constexpr curl::Calls CURL_SYSTEM{.perform = curlTransfer};
// Mutable copy that curlCalls() hands out by reference: a change made through it lasts until the
// constant table, which curlSystemCalls() returns, is assigned back.
curl::Calls g_curl = CURL_SYSTEM;
#endif

const modules::Http TABLE{TAVRINE_HTTP_FUNCTIONS(TAVRINE_MODULE_FILL)};

}  // namespace

#ifdef TAVRINE_FAULT_INJECTION
curl::Calls& curlCalls() { return g_curl; }
const curl::Calls& curlSystemCalls() { return CURL_SYSTEM; }
#endif

}  // namespace tav::platform

// Stands outside the namespaces, hence the qualified TABLE.
TAVRINE_MODULE_EXPORTS(tav::platform::TABLE)
