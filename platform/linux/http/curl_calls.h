// The libcurl call of the HTTP module that can fail part way through a
// transfer, in a table as the system calls are (platform/syscalls.h). A
// build with TAVRINE_FAULT_INJECTION reads it from a table that a test
// may change, reached through the module's table
// (platform/linux/modules.h); other builds call libcurl's side directly
// and the table does not exist.
#pragma once
#include <curl/curl.h>

namespace tav::platform {

namespace curl {
struct Calls {
  // The whole transfer of one request (curlTransfer).
  CURLcode (*perform)(CURL*);
};
}  // namespace curl

// libcurl's transfer of one request within the bounds and the stop flag
// its session carries (http.cpp).
CURLcode curlTransfer(CURL* session);

#ifdef TAVRINE_FAULT_INJECTION
// The table in use; a test changes entries and puts back
// `curlSystemCalls()`.
curl::Calls& curlCalls();
// The table of libcurl's own calls.
const curl::Calls& curlSystemCalls();
inline CURLcode curlPerform(CURL* session) { return curlCalls().perform(session); }
#else
inline CURLcode curlPerform(CURL* session) { return curlTransfer(session); }
#endif

}  // namespace tav::platform
