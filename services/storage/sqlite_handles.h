// Owning handles for SQLite's connection and statement objects.
#pragma once
#include <sqlite3.h>

#include "platform/handle.h"

namespace tav {

// Every statement is finalised within its call, so the plain close
// always succeeds here.
using Connection = platform::Handle<sqlite3, sqlite3_close>;
using Statement = platform::Handle<sqlite3_stmt, sqlite3_finalize>;

}  // namespace tav
