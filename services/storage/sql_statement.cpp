#include "services/storage/sql_statement.h"

#include <charconv>
#include <vector>

#include "bridge/results.h"
#include "bridge/scan.h"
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
        std::u16string scratch;
        std::u16string_view text = jsonText(*p, scratch);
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

// Collects the small pieces of the row list in a local block and hands
// them to the message in large appends: a row is a dozen pieces of a few
// characters, and appending each to the string costs more than writing it.
class RowWriter {
 public:
  explicit RowWriter(std::u16string& out) : out_(out) {}
  ~RowWriter() { flush(); }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void put(char16_t c) {
    if (used_ == kBlock) flush();
    block_[used_++] = c;
  }
  void put(std::u16string_view text) {
    if (text.size() > kBlock - used_) {
      flush();
      if (text.size() > kBlock) {
        out_.append(text);
        return;
      }
    }
    copy(text);
  }
  // Texts that need no escapes, the common case, are copied while they are
  // checked; the first character that needs one sends the whole text
  // through the quoting rule instead.
  void putQuoted(std::u16string_view text, char16_t quote) {
    if (text.size() <= kBlock - used_) {
      char16_t* to = block_ + used_;
      for (char16_t c : text) {
        if (scan::needsQuoting(c, quote)) goto quoted;
        *to++ = c;
      }
      used_ += text.size();
      return;
    }
  quoted:
    flush();
    appendQuoted(out_, text, quote);
  }
  void putInt(int value) {
    char digits[12];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (kBlock - used_ < sizeof digits) flush();
    for (const char* p = digits; p < end; ++p) block_[used_++] = static_cast<char16_t>(*p);
  }
  void copy(std::u16string_view text) {
    // The pieces are a few characters: a plain loop beats memcpy's setup.
    char16_t* to = block_ + used_;
    for (char16_t c : text) *to++ = c;
    used_ += text.size();
  }
  void flush() {
    out_.append(block_, used_);
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlock = 4096;
  std::u16string& out_;
  std::size_t used_ = 0;
  char16_t block_[kBlock];
};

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

// Writes one row; false for a real or blob value, which has no literal.
bool writeRow(RowWriter& out, sqlite3_stmt* stmt, const std::vector<std::u16string>& heads) {
  out.put(u'{');
  for (std::size_t i = 0; i < heads.size(); ++i) {
    int col = static_cast<int>(i);
    out.put(heads[i]);
    switch (sqlite3_column_type(stmt, col)) {
      case SQLITE_INTEGER:
        out.putInt(sqlite3_column_int(stmt, col));
        break;
      case SQLITE_TEXT: {
        auto text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, col));
        // The byte count, not the terminator, ends the text: a stored text
        // may hold zero characters and must reach the page whole.
        std::size_t chars = static_cast<std::size_t>(sqlite3_column_bytes16(stmt, col)) / 2;
        out.put(u'"');
        if (text) out.putQuoted(std::u16string_view(text, chars), u'"');
        out.put(u'"');
        break;
      }
      case SQLITE_NULL:
        out.put(u"null");
        break;
      default:
        return false;
    }
  }
  out.put(u'}');
  return true;
}

}  // namespace

bool isSchemaStatement(std::u16string_view sql) {
  return startsWithWord(sql, u"drop") || startsWithWord(sql, u"alter") ||
         startsWithWord(sql, u"create") || startsWithWord(sql, u"truncate");
}

std::u16string_view jsonText(const JsonValue& element, std::u16string& scratch) {
  if (element.type == JSON_STRING) {
    std::u16string_view raw(element.text, element.length);
    if (raw.find(u'\\') == std::u16string_view::npos) return raw;
  }
  scratch = jsonUnescape(element);
  return scratch;
}

SqlOutcome runStatement(sqlite3* db, std::u16string_view sql, const JsonValue* params,
                        std::u16string_view statementId, std::u16string& out) {
  out.clear();
  Statement stmt;
  if (!prepare(db, sql, stmt)) return SqlOutcome::SYNTAX_ERROR;

  out.append(u"{id:'");
  appendQuoted(out, statementId, u'\'');

  if (isSchemaStatement(sql)) {
    // Schema statements take no parameters, whatever the array holds.
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_DONE) return SqlOutcome::DATABASE_ERROR;
    out.append(u"',data:''}");
    return SqlOutcome::SUCCESS;
  }

  if (!bindParameters(stmt.get(), params)) return SqlOutcome::SYNTAX_ERROR;
  out.append(u"',data:[");
  if (!stmt) return SqlOutcome::DATABASE_ERROR;

  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    std::vector<std::u16string> heads = memberHeads(stmt.get(), sqlite3_column_count(stmt.get()));
    RowWriter rows(out);
    for (;;) {
      if (!writeRow(rows, stmt.get(), heads)) return SqlOutcome::DATABASE_ERROR;
      rc = sqlite3_step(stmt.get());
      if (rc != SQLITE_ROW) break;
      rows.put(u',');
    }
  }
  // An error part-way through the rows fails the whole statement: the page
  // must not take a cut-off result for the full one.
  if (rc != SQLITE_DONE) return SqlOutcome::DATABASE_ERROR;
  out.append(u"]}");
  return SqlOutcome::SUCCESS;
}

}  // namespace tav
