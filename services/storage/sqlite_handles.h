// Owning handles for SQLite's connection and statement objects.
#pragma once
#include <sqlite3.h>

#include <memory>

namespace tav {

struct ConnectionCloser {
  // Every statement is finalised within its call, so the plain close
  // always succeeds here.
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace tav
