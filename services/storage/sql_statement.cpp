#include "services/storage/sql_statement.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "bridge/ascii.h"
#include "bridge/results.h"
#include "bridge/scan.h"
#include "services/storage/sql_confinement.h"
#include "services/storage/sqlite_handles.h"

namespace tav {

namespace {

int byteLength(std::u16string_view text) {
  // Statements and texts beyond 1 GiB are refused by SQLite anyway; clamp
  // so the length cannot wrap.
  constexpr std::size_t limit = 0x3FFFFFFF;
  return static_cast<int>((text.size() < limit ? text.size() : limit) * 2);
}

// The statement, or null for a text without SQL (blanks or comments).
bool prepare(sqlite3* db, std::u16string_view sql, Statement& out) {
  sqlite3_stmt* raw = nullptr;
  PageStatementCompile compiling;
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
        rc = sqlite3_bind_int(stmt, position,
                              static_cast<int>(static_cast<std::uint32_t>(p->integer)));
        break;
      case JSON_REAL: rc = sqlite3_bind_double(stmt, position, p->real); break;
      case JSON_NULL: rc = sqlite3_bind_null(stmt, position); break;
      default:  // large integers, booleans, arrays and objects have no binding
        return false;
    }
    if (rc != SQLITE_OK) return false;
    ++position;
  }
  return true;
}

// Room asked for ahead of a fixed-size piece: a member head of up to
// kHeadSlot characters is written as one fixed-size copy.
constexpr std::size_t kHeadSlot = 16;
constexpr std::size_t kIntChars = 11;  // "-2147483648"

// The start of each member, "\"name\":" with "{" before the first column
// and "," before the others. The names are the same for every row, so they
// are quoted once per statement. Heads that fit are kept in fixed slots.
struct MemberHeads {
  std::vector<char16_t> slots;            // kHeadSlot characters per column
  std::vector<std::u16string> longHeads;  // heads longer than a slot, else empty
  std::vector<std::size_t> lengths;

  MemberHeads(sqlite3_stmt* stmt, int columns) {
    auto n = static_cast<std::size_t>(columns);
    slots.assign(n * kHeadSlot, u'\0');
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
      if (head.size() <= kHeadSlot)
        head.copy(slots.data() + i * kHeadSlot, head.size());
      else
        longHeads[i] = head;
    }
  }
  std::size_t room(std::size_t i) const { return lengths[i] > kHeadSlot ? lengths[i] : kHeadSlot; }
  char16_t* write(char16_t* to, std::size_t i) const {
    if (lengths[i] <= kHeadSlot) {
      // The whole slot, whatever the head's length: one fixed-size move.
      std::memcpy(to, slots.data() + i * kHeadSlot, kHeadSlot * sizeof(char16_t));
    } else {
      std::memcpy(to, longHeads[i].data(), lengths[i] * sizeof(char16_t));
    }
    return to + lengths[i];
  }
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "%d" of the value, two digits per step.
char16_t* writeInt(char16_t* to, int value) {
  auto u = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *to++ = u'-';
    u = 0u - u;
  }
  // The digit count from the bit length, corrected by one comparison.
  static constexpr std::uint32_t kPowers[] = {0,      10,      100,      1000,      10000,
                                              100000, 1000000, 10000000, 100000000, 1000000000};
  std::uint32_t guess = (static_cast<std::uint32_t>(32 - __builtin_clz(u | 1)) * 1233) >> 12;
  std::size_t digits = guess + (u >= kPowers[guess] ? 1 : 0);
  char16_t* at = to + digits;
  while (u >= 100) {
    std::uint32_t pair = (u % 100) * 2;
    u /= 100;
    *--at = static_cast<char16_t>(kDigitPairs[pair + 1]);
    *--at = static_cast<char16_t>(kDigitPairs[pair]);
  }
  if (u >= 10) {
    *--at = static_cast<char16_t>(kDigitPairs[u * 2 + 1]);
    *--at = static_cast<char16_t>(kDigitPairs[u * 2]);
  } else {
    *--at = static_cast<char16_t>(u'0' + u);
  }
  return to + digits;
}

enum class RowResult { WRITTEN, NO_LITERAL, NO_MEMORY };

// Writes one row at `w`, which advances past it. A real or blob value has
// no literal.
RowResult writeRow(AnswerText& out, char16_t*& w, sqlite3_stmt* stmt, const MemberHeads& heads,
                   std::u16string& scratch) {
  std::size_t columns = heads.lengths.size();
  for (std::size_t i = 0; i < columns; ++i) {
    int col = static_cast<int>(i);
    switch (sqlite3_column_type(stmt, col)) {
      case SQLITE_INTEGER: {
        if (!(w = out.room(w, heads.room(i) + kIntChars))) return RowResult::NO_MEMORY;
        w = heads.write(w, i);
        w = writeInt(w, sqlite3_column_int(stmt, col));
        break;
      }
      case SQLITE_TEXT: {
        auto text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, col));
        // The byte count, not the terminator, ends the text: a stored text
        // may hold zero characters and must reach the page whole.
        std::size_t chars = text ? static_cast<std::size_t>(sqlite3_column_bytes16(stmt, col)) / 2
                                 : 0;
        if (!(w = out.room(w, heads.room(i) + chars + 2))) return RowResult::NO_MEMORY;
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
          if (!(w = out.room(w, scratch.size() + 1))) return RowResult::NO_MEMORY;
          std::memcpy(w, scratch.data(), scratch.size() * sizeof(char16_t));
          w += scratch.size();
        }
        *w++ = u'"';
        break;
      }
      case SQLITE_NULL: {
        if (!(w = out.room(w, heads.room(i) + 4))) return RowResult::NO_MEMORY;
        w = heads.write(w, i);
        for (char16_t c : std::u16string_view(u"null")) *w++ = c;
        break;
      }
      default: return RowResult::NO_LITERAL;
    }
  }
  // The closing brace and the comma a following row may need.
  if (!(w = out.room(w, 2))) return RowResult::NO_MEMORY;
  *w++ = u'}';
  return RowResult::WRITTEN;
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
                        std::u16string_view statementId, AnswerText& out) {
  out.clear();
  Statement stmt;
  if (!prepare(db, sql, stmt)) return SqlOutcome::SYNTAX_ERROR;

  std::u16string scratch = u"{id:'";
  appendQuoted(scratch, statementId, u'\'');

  if (isSchemaStatement(sql)) {
    // Schema statements take no parameters, whatever the array holds.
    if (!stmt || sqlite3_step(stmt.get()) != SQLITE_DONE) return SqlOutcome::DATABASE_ERROR;
    scratch.append(u"',data:''}");
    return out.append(scratch) ? SqlOutcome::SUCCESS : SqlOutcome::DATABASE_ERROR;
  }

  if (!bindParameters(stmt.get(), params)) return SqlOutcome::SYNTAX_ERROR;
  scratch.append(u"',data:[");
  if (!stmt || !out.append(scratch)) return SqlOutcome::DATABASE_ERROR;

  int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    MemberHeads heads(stmt.get(), sqlite3_column_count(stmt.get()));
    char16_t* w = out.end();
    for (;;) {
      if (writeRow(out, w, stmt.get(), heads, scratch) != RowResult::WRITTEN)
        return SqlOutcome::DATABASE_ERROR;
      rc = sqlite3_step(stmt.get());
      if (rc != SQLITE_ROW) break;
      *w++ = u',';  // writeRow left room for it
    }
    out.commit(w);
  }
  // An error part-way through the rows fails the whole statement: the page
  // must not take a cut-off result for the full one.
  if (rc != SQLITE_DONE) return SqlOutcome::DATABASE_ERROR;
  return out.append(u"]}") ? SqlOutcome::SUCCESS : SqlOutcome::DATABASE_ERROR;
}

}  // namespace tav
