#include "services/storage/sql_statement.h"

#include <charconv>
#include <vector>

#include "bridge/results.h"
#include "services/storage/sqlite_handles.h"

namespace tav {

namespace {

bool startsWithWord(std::u16string_view text, std::u16string_view lowerWord) {
  if (text.size() < lowerWord.size()) return false;
  for (std::size_t i = 0; i < lowerWord.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

int byteLength(std::u16string_view text) {
  // Statements and texts beyond 1 GiB are refused by SQLite anyway; clamp
  // so the length cannot wrap.
  constexpr std::size_t limit = 0x3FFFFFFF;
  return static_cast<int>((text.size() < limit ? text.size() : limit) * 2);
}

// The statement, or null for a text without SQL (blanks or comments).
bool prepare(sqlite3* db, std::u16string_view sql, Statement& out) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare16_v2(db, sql.data(), byteLength(sql), &raw, nullptr);
  out.reset(raw);
  return rc == SQLITE_OK;
}

bool bindParameters(sqlite3_stmt* stmt, const JsonValue* params) {
  int position = 1;
  for (const JsonValue* p = params; p; p = p->next) {
    if (p->type == JSON_EMPTY) continue;
    // A text without SQL prepares to no statement: it has no placeholder
    // to bind to.
    if (!stmt) return false;
    int rc;
    switch (p->type) {
      case JSON_STRING: {
        std::u16string text = jsonUnescape(*p);
        rc = sqlite3_bind_text16(stmt, position, text.data(), byteLength(text), SQLITE_TRANSIENT);
        break;
      }
      case JSON_INTEGER:
        rc = sqlite3_bind_int(stmt, position, static_cast<int>(static_cast<std::uint32_t>(p->integer)));
        break;
      case JSON_REAL:
        rc = sqlite3_bind_double(stmt, position, p->real);
        break;
      case JSON_NULL:
        rc = sqlite3_bind_null(stmt, position);
        break;
      default:  // large integers, booleans, arrays and objects have no binding
        return false;
    }
    if (rc != SQLITE_OK) return false;
    ++position;
  }
  return true;
}

void appendInt(std::u16string& out, int value) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  for (const char* p = digits; p < end; ++p) out.push_back(static_cast<char16_t>(*p));
}

// "\"name\":" for each column, with a leading comma for all but the first;
// the names stay the same for every row of the statement.
std::vector<std::u16string> memberHeads(sqlite3_stmt* stmt, int columns) {
  std::vector<std::u16string> heads(static_cast<std::size_t>(columns));
  for (int i = 0; i < columns; ++i) {
    std::u16string& h = heads[static_cast<std::size_t>(i)];
    if (i > 0) h.push_back(u',');
    h.push_back(u'"');
    if (auto name = static_cast<const char16_t*>(sqlite3_column_name16(stmt, i)))
      appendQuoted(h, name, u'"');
    h.append(u"\":");
  }
  return heads;
}

// Appends one row; false for a real or blob value, which has no literal.
bool appendRow(std::u16string& out, sqlite3_stmt* stmt, const std::vector<std::u16string>& heads) {
  out.push_back(u'{');
  for (std::size_t i = 0; i < heads.size(); ++i) {
    int col = static_cast<int>(i);
    out.append(heads[i]);
    switch (sqlite3_column_type(stmt, col)) {
      case SQLITE_INTEGER:
        appendInt(out, sqlite3_column_int(stmt, col));
        break;
      case SQLITE_TEXT: {
        auto text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, col));
        // The byte count, not the terminator, ends the text: a stored text
        // may hold zero characters and must reach the page whole.
        std::size_t chars = static_cast<std::size_t>(sqlite3_column_bytes16(stmt, col)) / 2;
        out.push_back(u'"');
        if (text) appendQuoted(out, std::u16string_view(text, chars), u'"');
        out.push_back(u'"');
        break;
      }
      case SQLITE_NULL:
        out.append(u"null");
        break;
      default:
        return false;
    }
  }
  out.push_back(u'}');
  return true;
}

SqlAnswer success(std::u16string message) { return {SqlOutcome::SUCCESS, std::move(message)}; }
SqlAnswer failure(SqlOutcome outcome) { return {outcome, {}}; }

}  // namespace

bool isSchemaStatement(std::u16string_view sql) {
  return startsWithWord(sql, u"drop") || startsWithWord(sql, u"alter") ||
         startsWithWord(sql, u"create") || startsWithWord(sql, u"truncate");
}

SqlAnswer runStatement(sqlite3* db, std::u16string_view sql, const JsonValue* params,
                       std::u16string_view statementId) {
  Statement stmt;
  if (!prepare(db, sql, stmt)) return failure(SqlOutcome::SYNTAX_ERROR);

  std::u16string out = u"{id:'";
  appendQuoted(out, statementId, u'\'');

  if (isSchemaStatement(sql)) {
    // Schema statements take no parameters, whatever the array holds.
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_DONE) return failure(SqlOutcome::DATABASE_ERROR);
    out.append(u"',data:''}");
    return success(std::move(out));
  }

  if (!bindParameters(stmt.get(), params)) return failure(SqlOutcome::SYNTAX_ERROR);
  out.append(u"',data:[");
  if (!stmt) return failure(SqlOutcome::DATABASE_ERROR);

  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    std::vector<std::u16string> heads = memberHeads(stmt.get(), sqlite3_column_count(stmt.get()));
    for (;;) {
      if (!appendRow(out, stmt.get(), heads)) return failure(SqlOutcome::DATABASE_ERROR);
      rc = sqlite3_step(stmt.get());
      if (rc != SQLITE_ROW) break;
      out.push_back(u',');
    }
  }
  // An error part-way through the rows fails the whole statement: the page
  // must not take a cut-off result for the full one.
  if (rc != SQLITE_DONE) return failure(SqlOutcome::DATABASE_ERROR);
  out.append(u"]}");
  return success(std::move(out));
}

}  // namespace tav
