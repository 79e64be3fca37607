#include "services/storage/sql_confinement.h"

namespace tav {

namespace {

// Set while a page statement compiles. All calls run on the main thread.
bool g_compilingPageStatement = false;

bool sameWord(const char* text, const char* lowerWord) {
  return text && sqlite3_stricmp(text, lowerWord) == 0;
}

// The functions that reach outside the database: loading a library, and
// the two-argument tokenizer registration that takes a code pointer.
bool isOutsideFunction(const char* name) {
  return sameWord(name, "load_extension") || sameWord(name, "fts3_tokenizer");
}

// The pragmas that name a folder for SQLite's files.
bool isFolderPragma(const char* name) {
  return sameWord(name, "temp_store_directory") || sameWord(name, "data_store_directory");
}

int authorize(void*, int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      // VACUUM attaches its transient copy through a statement of its
      // own while it steps: allowed when it names no file. VACUUM INTO
      // goes the same way with the target's name, and is refused here.
      // A name that is not a plain literal comes as null.
      return !g_compilingPageStatement && arg1 && *arg1 == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH: return g_compilingPageStatement ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_FUNCTION: return isOutsideFunction(arg2) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA: return isFolderPragma(arg1) ? SQLITE_DENY : SQLITE_OK;
    default: return SQLITE_OK;
  }
}

bool setFlag(sqlite3* db, int option, int value) {
  int now = -1;
  return sqlite3_db_config(db, option, value, &now) == SQLITE_OK && now == value;
}

}  // namespace

bool confineToOwnFile(sqlite3* db) {
  // One attached database at most: the transient copy a VACUUM makes.
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 1);
  return setFlag(db, SQLITE_DBCONFIG_DEFENSIVE, 1) &&
         setFlag(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0) &&
         setFlag(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0) &&
         sqlite3_set_authorizer(db, authorize, nullptr) == SQLITE_OK;
}

PageStatementCompile::PageStatementCompile() { g_compilingPageStatement = true; }
PageStatementCompile::~PageStatementCompile() { g_compilingPageStatement = false; }

}  // namespace tav
