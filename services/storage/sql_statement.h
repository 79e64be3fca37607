// One executeSql statement on an open connection: the schema-statement
// rule, parameter binding by JSON element type, and the rows written as a
// script literal.
#pragma once
#include <sqlite3.h>

#include <string>
#include <string_view>

#include "bridge/json_reader.h"
#include "services/storage/answer_text.h"
#include "services/storage/statement_limits.h"

namespace tav {

enum class SqlOutcome { SUCCESS, SYNTAX_ERROR, DATABASE_ERROR };

inline constexpr std::u16string_view SQL_SYNTAX_ERROR_MESSAGE =
    u"{code:SQLError.SYNTAX_ERR,message:\"Syntax error\"}";
inline constexpr std::u16string_view SQL_DATABASE_ERROR_MESSAGE =
    u"{code:SQLError.DATABASE_ERR,message:\"Database error\"}";

// True when the text starts, at its first character, with drop, alter,
// create or truncate in any letter case. Such statements are stepped once
// without parameters and answer no rows.
bool isSchemaStatement(std::u16string_view sql);

// The text of a string element. Texts without escapes are the raw
// characters themselves and are not copied; others are unescaped into
// `scratch`.
std::u16string_view jsonText(const JsonValue& element, std::u16string& scratch);

// Prepares, binds, steps and finalises one statement. `params` is the
// first element of the parameter array's child list (JSON_EMPTY for []).
// On success the message is in `message`, which is cleared first so that
// a caller can reuse one buffer's storage. A statement that reaches one of
// `limits` is stopped, as SQLite stops an interrupted one (a statement
// that changed data takes its changes back), and answers the database
// error. When the database error has a cause of the service's own (a
// limit, a value with no literal, memory), `cause` receives its
// description for the log.
SqlOutcome runStatement(sqlite3* db, std::u16string_view sql, const JsonValue* params,
                        std::u16string_view statementId, AnswerText& message,
                        const StatementLimits& limits = {}, std::string* cause = nullptr);

}  // namespace tav
