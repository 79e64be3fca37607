// One executeSql statement on an open connection: the schema-statement
// rule, parameter binding by JSON element type, and the rows written as a
// script literal.
#pragma once
#include <sqlite3.h>

#include <string>
#include <string_view>

#include "bridge/json_reader.h"

namespace tav {

enum class SqlOutcome { SUCCESS, SYNTAX_ERROR, DATABASE_ERROR };

struct SqlAnswer {
  SqlOutcome outcome;
  std::u16string message;  // the success message; empty for the errors
};

inline constexpr std::u16string_view SQL_SYNTAX_ERROR_MESSAGE =
    u"{code:SQLError.SYNTAX_ERR,message:\"Syntax error\"}";
inline constexpr std::u16string_view SQL_DATABASE_ERROR_MESSAGE =
    u"{code:SQLError.DATABASE_ERR,message:\"Database error\"}";

// True when the text starts, at its first character, with drop, alter,
// create or truncate in any letter case. Such statements are stepped once
// without parameters and answer no rows.
bool isSchemaStatement(std::u16string_view sql);

// Prepares, binds, steps and finalises one statement. `params` is the
// first element of the parameter array's child list (JSON_EMPTY for []).
SqlAnswer runStatement(sqlite3* db, std::u16string_view sql, const JsonValue* params,
                       std::u16string_view statementId);

}  // namespace tav
