#include "services/storage/sql_statement.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "bridge/results.h"
#include "services/storage/sql_confinement.h"
#include "services/storage/sqlite_handles.h"
#include "text/ascii.h"
#include "text/scan.h"
#include "text/utf.h"

namespace tav {

namespace {

int byteLength(std::u16string_view text) {
  // Statements and texts beyond 1 GiB are refused by SQLite anyway; clamp
  // so the length cannot wrap.
  constexpr std::size_t LIMIT = 0x3FFFFFFF;
  return static_cast<int>((text.size() < LIMIT ? text.size() : LIMIT) * 2);
}

// The statement, or null for a text without SQL (blanks or comments).
bool prepare(sqlite3* db, std::u16string_view sql, Statement& out) {
  sqlite3_stmt* raw = nullptr;
  PageStatementCompile compiling;
  int rc = sqlite3_prepare16_v2(db, sql.data(), byteLength(sql), &raw, nullptr);
  out.reset(raw);
  return rc == SQLITE_OK;
}

// An integer as the page wrote it: its whole 64-bit value, and beyond
// that range (the reader's value has wrapped) the double nearest to the
// digits, as SQLite itself reads an integer literal too large for it.
int bindInteger(sqlite3_stmt* stmt, int position, const JsonValue& p) {
  // Fewer than 19 digits always fit.
  if (p.text && p.length >= 19) {
    std::string digits(p.text, p.text + p.length);  // ASCII: a sign and digits
    const char* first = digits.data();
    const char* last = first + digits.size();
    std::int64_t exact = 0;
    if (std::from_chars(first, last, exact).ec == std::errc::result_out_of_range) {
      double nearest = 0;
      if (std::from_chars(first, last, nearest).ec == std::errc::result_out_of_range)
        nearest = digits[0] == '-' ? -HUGE_VAL : HUGE_VAL;  // past the largest double
      return sqlite3_bind_double(stmt, position, nearest);
    }
  }
  return sqlite3_bind_int64(stmt, position, p.integer);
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
      case JSON_LARGE_INTEGER: rc = bindInteger(stmt, position, *p); break;
      case JSON_REAL: rc = sqlite3_bind_double(stmt, position, p->real); break;
      case JSON_NULL: rc = sqlite3_bind_null(stmt, position); break;
      default:  // booleans, arrays and objects have no binding
        return false;
    }
    if (rc != SQLITE_OK) return false;
    ++position;
  }
  return true;
}

// Room asked for ahead of a fixed-size piece: a member head of up to
// HEAD_SLOT characters is written as one fixed-size copy.
constexpr std::size_t HEAD_SLOT = 16;
constexpr std::size_t INT_CHARS = 20;   // "-9223372036854775808"
constexpr std::size_t REAL_CHARS = 24;  // "-2.2250738585072014e-308"

// The start of each member, "\"name\":" with "{" before the first column
// and "," before the others. The names are the same for every row, so they
// are quoted once per statement. Heads that fit are kept in fixed slots.
struct MemberHeads {
  std::vector<char16_t> slots;            // HEAD_SLOT characters per column
  std::vector<std::u16string> longHeads;  // heads longer than a slot, else empty
  std::vector<std::size_t> lengths;

  MemberHeads(sqlite3_stmt* stmt, int columns) {
    auto n = static_cast<std::size_t>(columns);
    slots.assign(n * HEAD_SLOT, u'\0');
    longHeads.resize(n);
    lengths.resize(n);
    std::u16string head;
    for (std::size_t i = 0; i < n; ++i) {
      head.assign(i == 0 ? u"{\"" : u",\"");
      if (auto name = static_cast<const char16_t*>(
              sqlite3_column_name16(stmt, static_cast<int>(i))))
        appendQuoted(head, name, u'"');
      head.append(u"\":");
      lengths[i] = head.size();
      if (head.size() <= HEAD_SLOT)
        head.copy(slots.data() + i * HEAD_SLOT, head.size());
      else
        longHeads[i] = head;
    }
  }
  std::size_t room(std::size_t i) const { return lengths[i] > HEAD_SLOT ? lengths[i] : HEAD_SLOT; }
  char16_t* write(char16_t* to, std::size_t i) const {
    if (lengths[i] <= HEAD_SLOT) {
      // The whole slot, whatever the head's length: one fixed-size move.
      std::memcpy(to, slots.data() + i * HEAD_SLOT, HEAD_SLOT * sizeof(char16_t));
    } else {
      std::memcpy(to, longHeads[i].data(), lengths[i] * sizeof(char16_t));
    }
    return to + lengths[i];
  }
};

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal of the whole value, two digits per step. Every integer of
// up to 20 significant digits reads in script as the number nearest to
// it, so beyond 2^53 the page gets the nearest number it can hold.
char16_t* writeInt(char16_t* to, std::int64_t value) {
  auto u = static_cast<std::uint64_t>(value);
  if (value < 0) {
    *to++ = u'-';
    u = 0u - u;
  }
  // The digit count from the bit length, corrected by one comparison.
  static constexpr auto POWERS = [] {
    std::array<std::uint64_t, 20> powers{};  // 0, then 10 to 10^19
    std::uint64_t power = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = power *= 10;
    return powers;
  }();
  auto guess = (static_cast<std::uint32_t>(64 - __builtin_clzll(u | 1)) * 1233) >> 12;
  std::size_t digits = guess + (u >= POWERS[guess] ? 1 : 0);
  char16_t* at = to + digits;
  while (u >= 100) {
    auto pair = static_cast<std::size_t>(u % 100) * 2;
    u /= 100;
    *--at = static_cast<char16_t>(DIGIT_PAIRS[pair + 1]);
    *--at = static_cast<char16_t>(DIGIT_PAIRS[pair]);
  }
  if (u >= 10) {
    *--at = static_cast<char16_t>(DIGIT_PAIRS[u * 2 + 1]);
    *--at = static_cast<char16_t>(DIGIT_PAIRS[u * 2]);
  } else {
    *--at = static_cast<char16_t>(u'0' + u);
  }
  return to + digits;
}

char16_t* writeNull(char16_t* to) {
  for (char16_t c : std::u16string_view(u"null")) *to++ = c;
  return to;
}

// The shortest decimal that reads back as exactly this double ("-0" for
// negative zero, which a script literal keeps). NaN and the infinities
// have no literal a page can read as data: null.
char16_t* writeReal(char16_t* to, double value) {
  if (!std::isfinite(value)) return writeNull(to);
  char text[32];
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  for (const char* c = text; c != end; ++c) *to++ = static_cast<char16_t>(*c);
  return to;
}

enum class RowResult { WRITTEN, NO_LITERAL, NO_ROOM };

// Writes one row at `w`, which advances past it. A blob has no literal:
// `column` then names the column that holds it.
RowResult writeRow(AnswerText& out, char16_t*& w, sqlite3_stmt* stmt, const MemberHeads& heads,
                   std::u16string& scratch, int& column) {
  std::size_t columns = heads.lengths.size();
  for (std::size_t i = 0; i < columns; ++i) {
    int col = static_cast<int>(i);
    switch (sqlite3_column_type(stmt, col)) {
      case SQLITE_INTEGER: {
        if (!(w = out.room(w, heads.room(i) + INT_CHARS))) return RowResult::NO_ROOM;
        w = heads.write(w, i);
        w = writeInt(w, sqlite3_column_int64(stmt, col));
        break;
      }
      case SQLITE_FLOAT: {
        if (!(w = out.room(w, heads.room(i) + REAL_CHARS))) return RowResult::NO_ROOM;
        w = heads.write(w, i);
        w = writeReal(w, sqlite3_column_double(stmt, col));
        break;
      }
      case SQLITE_TEXT: {
        auto text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, col));
        // The byte count, not the terminator, ends the text: a stored text
        // may hold zero characters and must reach the page whole.
        std::size_t chars = text ? static_cast<std::size_t>(sqlite3_column_bytes16(stmt, col)) / 2
                                 : 0;
        if (!(w = out.room(w, heads.room(i) + chars + 2))) return RowResult::NO_ROOM;
        w = heads.write(w, i);
        *w++ = u'"';
        const char16_t* stop = scan::copyUntilQuotable(text, text + chars, w, u'"');
        w += stop - text;
        if (stop != text + chars) {
          // Texts that need escapes are rare: the rest of this one goes
          // through the common quoting rule.
          scratch.clear();
          appendQuoted(scratch,
                       std::u16string_view(stop, static_cast<std::size_t>(text + chars - stop)),
                       u'"');
          if (!(w = out.room(w, scratch.size() + 1))) return RowResult::NO_ROOM;
          std::memcpy(w, scratch.data(), scratch.size() * sizeof(char16_t));
          w += scratch.size();
        }
        *w++ = u'"';
        break;
      }
      case SQLITE_NULL: {
        if (!(w = out.room(w, heads.room(i) + 4))) return RowResult::NO_ROOM;
        w = heads.write(w, i);
        w = writeNull(w);
        break;
      }
      default: column = col; return RowResult::NO_LITERAL;
    }
  }
  // The closing brace and the comma a following row may need.
  if (!(w = out.room(w, 2))) return RowResult::NO_ROOM;
  *w++ = u'}';
  return RowResult::WRITTEN;
}

// Room the row writer may ask for beyond what it then writes: a member
// head's whole slot and the widest value of its kind.
constexpr std::size_t ROOM_SLACK = 64;

// While it lives, the connection's statements are stopped once `limit`
// has passed: SQLite asks every few thousand steps of its machine whether
// to go on, and the answer is no from the deadline on.
class StatementClock {
 public:
  StatementClock(sqlite3* db, std::chrono::milliseconds limit) : db_(db) {
    if (limit.count() <= 0) return;
    deadline_ = std::chrono::steady_clock::now() + limit;
    sqlite3_progress_handler(db_, STEPS_PER_LOOK, look, this);
    armed_ = true;
  }
  ~StatementClock() {
    if (armed_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
  }
  StatementClock(const StatementClock&) = delete;
  StatementClock& operator=(const StatementClock&) = delete;

  bool expired() const { return expired_; }

 private:
  static constexpr int STEPS_PER_LOOK = 1000;
  static int look(void* self) {
    auto* clock = static_cast<StatementClock*>(self);
    if (std::chrono::steady_clock::now() >= clock->deadline_) clock->expired_ = true;
    return clock->expired_ ? 1 : 0;
  }

  sqlite3* db_;
  std::chrono::steady_clock::time_point deadline_{};
  bool armed_ = false;
  bool expired_ = false;
};

// Ends a statement that is still running the way SQLite ends an
// interrupted one: a statement that changed data rolls back the
// transaction it ran in, so no change stands that the page was told failed.
void stopRunning(sqlite3* db, sqlite3_stmt* stmt) {
  sqlite3_interrupt(db);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
  }
}

void describe(std::string* cause, std::string text) {
  if (cause) *cause = std::move(text);
}

std::string timeLimitCause(const StatementLimits& limits) {
  return "the statement ran past its time limit of " + std::to_string(limits.time.count()) + " ms";
}

}  // namespace

bool isSchemaStatement(std::u16string_view sql) {
  return ascii::startsWithNoCase(sql, u"drop") || ascii::startsWithNoCase(sql, u"alter") ||
         ascii::startsWithNoCase(sql, u"create") || ascii::startsWithNoCase(sql, u"truncate");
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
                        std::u16string_view statementId, AnswerText& out,
                        const StatementLimits& limits, std::string* cause) {
  out.clear();
  StatementClock clock(db, limits.time);
  Statement stmt;
  if (!prepare(db, sql, stmt)) return SqlOutcome::SYNTAX_ERROR;

  std::u16string scratch = u"{id:'";
  appendQuoted(scratch, statementId, u'\'');

  if (isSchemaStatement(sql)) {
    // Schema statements take no parameters, whatever the array holds.
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_DONE) {
      if (clock.expired()) describe(cause, timeLimitCause(limits));
      return SqlOutcome::DATABASE_ERROR;
    }
    scratch.append(u"',data:''}");
    return out.append(scratch) ? SqlOutcome::SUCCESS : SqlOutcome::DATABASE_ERROR;
  }

  if (!bindParameters(stmt.get(), params)) return SqlOutcome::SYNTAX_ERROR;
  scratch.append(u"',data:[");
  if (!stmt || !out.append(scratch)) return SqlOutcome::DATABASE_ERROR;

  // The answer may hold this many characters, the closing "]}" included.
  std::size_t limitChars = limits.answerBytes ? limits.answerBytes / 2 : SIZE_MAX;
  out.setBound(limits.answerBytes ? limitChars + ROOM_SLACK : 0);
  auto tooLarge = [&] {
    describe(cause,
             "the answer grew past its limit of " + std::to_string(limits.answerBytes) + " bytes");
    stopRunning(db, stmt.get());
    return SqlOutcome::DATABASE_ERROR;
  };

  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    MemberHeads heads(stmt.get(), sqlite3_column_count(stmt.get()));
    char16_t* w = out.end();
    for (;;) {
      int column = 0;
      switch (writeRow(out, w, stmt.get(), heads, scratch, column)) {
        case RowResult::WRITTEN: break;
        case RowResult::NO_LITERAL: {
          auto name = static_cast<const char16_t*>(sqlite3_column_name16(stmt.get(), column));
          std::u16string quoted;
          if (name) appendQuoted(quoted, name, u'"');
          describe(cause, "column " + std::to_string(column + 1) + " \"" +
                              text::utf16ToUtf8(quoted) +
                              "\" holds a blob, which has no value the page can be given");
          return SqlOutcome::DATABASE_ERROR;
        }
        case RowResult::NO_ROOM:
          if (out.refusedAtBound()) return tooLarge();
          describe(cause, "out of memory for the answer");
          return SqlOutcome::DATABASE_ERROR;
      }
      if (out.offsetOf(w) + 2 > limitChars) return tooLarge();
      rc = sqlite3_step(stmt.get());
      if (rc != SQLITE_ROW) break;
      *w++ = u',';  // writeRow left room for it
    }
    out.commit(w);
  }
  out.setBound(0);  // the closing "]}" was counted with each row
  // An error part-way through the rows fails the whole statement: the page
  // must not take a cut-off result for the full one.
  if (rc != SQLITE_DONE) {
    if (clock.expired()) describe(cause, timeLimitCause(limits));
    return SqlOutcome::DATABASE_ERROR;
  }
  return out.append(u"]}") ? SqlOutcome::SUCCESS : SqlOutcome::DATABASE_ERROR;
}

}  // namespace tav
