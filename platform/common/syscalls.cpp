#include "platform/syscalls.h"

#ifdef TAVRINE_FAULT_INJECTION

namespace tav::platform::sys {

namespace {

#ifdef _WIN32
// const, not constexpr: for clang a DLL import's address is no constant
// expression. GCC still initializes it before any code runs.
const Calls SYSTEM{::CreateFileW,      ::ReadFile,         ::WriteFile,        ::MoveFileExW,
                   ::SHFileOperationW, ::InternetReadFile, ::InternetWriteFile};
#else
constexpr Calls SYSTEM{::open, ::read, ::write, ::lseek, ::ftruncate, ::rename, ::fsync, ::statvfs};
#endif

Calls g_calls = SYSTEM;

}  // namespace

Calls& calls() { return g_calls; }
const Calls& systemCalls() { return SYSTEM; }

}  // namespace tav::platform::sys
#endif
