/*
 * Runs the page's openDatabase, removeDatabase and executeSql calls against SQLite. storageExec
 * picks the handler by action name and passes on the raw argument text, which the handler parses
 * for itself. openDatabase hands back a handle as its result, and executeSql needs that handle to
 * find the connection; its rows or error travel through the callback instead. removeDatabase goes
 * by name, closing the connection before deleting its file. Statements share one answer buffer,
 * g_message, so an answer must be sent before the next statement runs.
 */
#include "services/storage/storage_service.h"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bridge/action_table.h"
#include "bridge/json_reader.h"
#include "bridge/results.h"
#include "platform/app_identity.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "services/storage/database_list.h"
#include "services/storage/sql_confinement.h"
#include "services/storage/sql_statement.h"
#include "services/storage/statement_limits.h"
#include "text/utf.h"

namespace tav {

namespace {

HResult openDatabase(std::u16string_view, std::u16string_view, ResultSlot*);
HResult removeDatabase(std::u16string_view, std::u16string_view, ResultSlot*);
HResult executeSql(std::u16string_view, std::u16string_view, ResultSlot*);

using ActionFn = HResult (*)(std::u16string_view callbackId, std::u16string_view args,
                             ResultSlot* result);
constexpr NamedAction<ActionFn> ACTIONS[] = {
    {u"openDatabase", openDatabase},
    {u"removeDatabase", removeDatabase},
    {u"executeSql", executeSql},
};

// The answer of the current executeSql. Its storage is kept between calls
// (up to a bound), so that large row lists do not pay for fresh pages and
// regrowth on every query.
AnswerText g_message;
constexpr std::size_t RETAINED_MESSAGE_CHARS = 8u << 20;

std::optional<std::u16string> databaseFolder() {
  std::optional<std::u16string> data = platform::userDataFolder();
  if (!data) return std::nullopt;
  return platform::pathJoin(*data, platform::appFolderName() + u"/db");
}

HResult openDatabase(std::u16string_view, std::u16string_view args, ResultSlot* result) {
  // The folder is made before the arguments are looked at.
  std::optional<std::u16string> folder = databaseFolder();
  if (!folder) {
    platform::logFailure("Storage openDatabase", "", "no application-data folder");
    return HR_E_FAIL;
  }
  if (platform::Status made = platform::createFolderWithParents(*folder); !made) {
    platform::logFailure("Storage openDatabase", *folder, made);
    return HR_E_FAIL;
  }

  JsonList list;
  // The four arguments must have these types, but only the first, the database name, is used.
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_STRING, JSON_STRING, JSON_INTEGER, JSON_END}))
    return HR_E_FAIL;
  std::u16string name = jsonUnescape(*list.head);
  if (!isPlainFileName(name)) return HR_E_FAIL;

  std::int32_t handle;
  // A name that is already open answers its existing handle, so two opens share one connection and
  // a single removeDatabase ends both.
  if (OpenDatabase* open = findDatabaseByName(name)) {
    handle = open->handle;
  } else {
    std::u16string path = platform::pathJoin(*folder, name);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open16(path.c_str(), &raw);
    Connection connection(raw);  // closed here if the open failed
    if (rc != SQLITE_OK) {
      // After most failed opens SQLite still hands back a connection, which holds the more exact
      // message; raw is null only when there was no memory for one, and then the general text of
      // the code is logged.
      platform::logFailure("Storage openDatabase", text::utf16ToUtf8(path),
                           raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc));
      return HR_E_FAIL;
    }
    // Done before addDatabase, so that executeSql cannot find a connection that refused the
    // settings; on this return `connection` closes it.
    if (!confineToOwnFile(raw)) {
      platform::logFailure("Storage openDatabase", text::utf16ToUtf8(path),
                           "SQLite refused a confining setting");
      return HR_E_FAIL;
    }
    handle = addDatabase(std::move(connection), std::move(name)).handle;
  }
  if (result) *result = handle;
  return HR_S_OK;
}

// Deletes the file the connection was opened on, by the name SQLite itself
// resolved, so the file removed is the one that was in use.
void deleteDatabaseFile(const std::string& utf8Path) {
  if (utf8Path.empty()) return;
  try {
    // As char8_t the bytes are read as UTF-8 on every platform; from plain char, Windows would
    // take them in its own code page.
    std::u8string u8(utf8Path.begin(), utf8Path.end());
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(u8), ec);  // the outcome is not reported
  } catch (...) {
    // A name the file system cannot spell was never created either.
  }
}

HResult removeDatabase(std::u16string_view, std::u16string_view args, ResultSlot*) {
  if (!anyDatabaseOpen()) return HR_S_OK;
  JsonList list;
  if (!jsonParseArgs(args, list, {JSON_STRING, JSON_END})) return HR_E_FAIL;
  std::optional<OpenDatabase> entry = takeDatabase(jsonUnescape(*list.head));
  // A name that is not open counts as success, and a file of that name on disk stays where it is.
  if (!entry) return HR_S_OK;
  const char* file = sqlite3_db_filename(entry->connection.get(), "main");
  // The file name belongs to the connection, so it is copied before the reset closes that
  // connection.
  std::string path = file ? file : "";
  entry->connection.reset();
  if (platform::userDataFolder()) deleteDatabaseFile(path);
  return HR_S_OK;
}

HResult executeSql(std::u16string_view callbackId, std::u16string_view args, ResultSlot*) {
  JsonList list;
  // A malformed list is the one failure returned as an HRESULT; later ones reach the page as an
  // error callback, with HR_S_OK returned here.
  if (!jsonParseArgs(args, list, {JSON_INTEGER, JSON_STRING, JSON_ARRAY, JSON_STRING, JSON_END}))
    return HR_E_FAIL;
  const JsonValue* handleArg = list.head;
  const JsonValue* sqlArg = handleArg->next;
  const JsonValue* paramsArg = sqlArg->next;
  const JsonValue* idArg = paramsArg->next;

  // Keeps the low 32 bits and reads them as signed, so 4294967295 looks up handle -1.
  auto handle = static_cast<std::int32_t>(static_cast<std::uint32_t>(handleArg->integer));
  OpenDatabase* db = findDatabaseByHandle(handle);
  if (!db) {
    // No connection to run on: nothing is prepared or touched.
    sendError(callbackId, CALLBACK_ERROR, SQL_DATABASE_ERROR_MESSAGE);
    return HR_S_OK;
  }
  // jsonText may return views into these strings, so they must live until runStatement returns;
  // the SQL and the id are in use together and need one each.
  std::u16string sqlScratch, idScratch;
  std::string cause;
  SqlOutcome outcome = runStatement(db->connection.get(), jsonText(*sqlArg, sqlScratch),
                                    paramsArg->child, jsonText(*idArg, idScratch), g_message,
                                    statementLimits(), &cause);
  if (!cause.empty())
    platform::logFailure("Storage executeSql", text::utf16ToUtf8(db->name), cause);
  switch (outcome) {
    case SqlOutcome::SUCCESS: sendSuccess(callbackId, false, g_message.view()); break;
    case SqlOutcome::SYNTAX_ERROR:
      sendError(callbackId, CALLBACK_ERROR, SQL_SYNTAX_ERROR_MESSAGE);
      break;
    case SqlOutcome::DATABASE_ERROR:
      sendError(callbackId, CALLBACK_ERROR, SQL_DATABASE_ERROR_MESSAGE);
      break;
  }
  // The bound is 8388608: a buffer grown past it gives its storage back, one of exactly that
  // capacity is emptied and kept.
  if (g_message.capacity() > RETAINED_MESSAGE_CHARS)
    g_message.release();
  else
    g_message.clear();
  return HR_S_OK;
}

HResult storageExec(std::u16string_view callbackId, std::u16string_view action,
                    std::u16string_view args, ResultSlot* result) {
  if (ActionFn run = findAction(ACTIONS, action)) return run(callbackId, args, result);
  return HR_DISP_E_MEMBERNOTFOUND;
}

void storageClose() {
  closeAllDatabases();
  g_message.release();
}

}  // namespace

ServiceModule storageService = {u"Storage", storageExec, nullptr, storageClose, nullptr};

}  // namespace tav
