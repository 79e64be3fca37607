// What the host did that a test cannot see in a page: the statements it
// ran or dropped, the address it navigated to, the control's events.
// Test builds only (TAVRINE_FAULT_INJECTION); shipped builds record
// nothing and the calls compile away.
#pragma once
#include <string_view>

namespace tav::win32shell {

#ifdef TAVRINE_FAULT_INJECTION
// In-process tests install a sink; the program itself writes to the file
// named by TAVRINE_HOST_TRACE when it is set (traceToFileFromEnvironment).
using TraceSink = void (*)(std::u16string_view kind, std::u16string_view text);
void setTraceSink(TraceSink sink);
void traceToFileFromEnvironment();
void trace(std::u16string_view kind, std::u16string_view text);
#else
inline void traceToFileFromEnvironment() {}
inline void trace(std::u16string_view, std::u16string_view) {}
#endif

}  // namespace tav::win32shell
