// Keeps each connection to its own file in the database folder. The page
// writes the SQL, so no statement of its own may name another file:
// ATTACH in every spelling (paths, relative names, URIs, expressions),
// VACUUM INTO, extension loading and the pragmas that move SQLite's
// scratch files are refused. Plain VACUUM goes on working: its transient
// copy is SQLite's own nameless scratch database.
#pragma once
#include <sqlite3.h>

namespace tav {

// Sets up a freshly opened connection. False when SQLite refused a
// setting; the connection must then not be used.
bool confineToOwnFile(sqlite3* db);

// Marks the compile of a statement the page sent. Only SQLite's own
// statements, run while a page statement steps, may attach anything (and
// then only a nameless scratch database).
class PageStatementCompile {
 public:
  PageStatementCompile();
  ~PageStatementCompile();
  PageStatementCompile(const PageStatementCompile&) = delete;
  PageStatementCompile& operator=(const PageStatementCompile&) = delete;
};

}  // namespace tav
