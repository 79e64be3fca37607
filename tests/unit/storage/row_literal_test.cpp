// The row list of executeSql, written by the statement runner on a real
// database file, against the literal built the slow, obvious way: every
// name and text through quoteScriptText, every integer through
// std::to_string. The cases aim at the fast paths' edges: texts around the
// 8-character blocks with an escape at every position, integers at every
// digit count, member heads just inside and outside their fixed slot,
// reals of the widest forms, and answers large enough to regrow the
// buffer.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/results.h"
#include "services/storage/answer_text.h"
#include "services/storage/sql_statement.h"
#include "services/storage/sqlite_handles.h"

namespace {

using namespace tav;

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One value of a row, as stored and as the page must read it.
struct Cell {
  enum Kind { INTEGER, TEXT, NUL } kind;
  std::int64_t integer = 0;
  std::u16string text;
};
Cell integer(std::int64_t v) { return {Cell::INTEGER, v, {}}; }
Cell text(std::u16string t) { return {Cell::TEXT, 0, std::move(t)}; }
Cell null() { return {Cell::NUL, 0, {}}; }

class RowLiteral : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("tavrine-row-literal-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    std::u16string path = ascii((folder_ / "rows.db").string());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open16(path.c_str(), &raw), SQLITE_OK);
    db_.reset(raw);
  }
  void TearDown() override {
    db_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Creates table t with the given column names and stores the rows.
  void store(const std::vector<std::u16string>& names, const std::vector<std::vector<Cell>>& rows) {
    std::u16string create = u"CREATE TABLE t(";
    std::u16string insert = u"INSERT INTO t VALUES(";
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::u16string quotedName;
      for (char16_t c : names[i]) {
        if (c == u'"') quotedName.push_back(u'"');
        quotedName.push_back(c);
      }
      create += (i ? u",\"" : u"\"") + quotedName + u"\"";
      insert += i ? u",?" : u"?";
    }
    create += u")";
    insert += u")";
    exec(create);
    exec(u"BEGIN");
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare16_v2(db_.get(), insert.data(), static_cast<int>(insert.size() * 2),
                                   &raw, nullptr),
              SQLITE_OK);
    Statement stmt(raw);
    for (const std::vector<Cell>& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
        int pos = static_cast<int>(i + 1);
        const Cell& c = row[i];
        if (c.kind == Cell::INTEGER)
          sqlite3_bind_int64(stmt.get(), pos, c.integer);
        else if (c.kind == Cell::TEXT)
          sqlite3_bind_text16(stmt.get(), pos, c.text.data(), static_cast<int>(c.text.size() * 2),
                              SQLITE_TRANSIENT);
        else
          sqlite3_bind_null(stmt.get(), pos);
      }
      ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_DONE);
      sqlite3_reset(stmt.get());
    }
    stmt.reset();
    exec(u"COMMIT");
  }

  void exec(const std::u16string& sql) {
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare16_v2(db_.get(), sql.data(), static_cast<int>(sql.size() * 2), &raw,
                                   nullptr),
              SQLITE_OK);
    Statement stmt(raw);
    ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_DONE);
  }

  static std::u16string expected(const std::u16string& id, const std::vector<std::u16string>& names,
                                 const std::vector<std::vector<Cell>>& rows) {
    std::u16string out = u"{id:'" + quoteScriptText(id, u'\'') + u"',data:[";
    for (std::size_t r = 0; r < rows.size(); ++r) {
      out += r ? u",{" : u"{";
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += u',';
        out += u"\"" + quoteScriptText(names[i], u'"') + u"\":";
        const Cell& c = rows[r][i];
        if (c.kind == Cell::INTEGER)
          out += ascii(std::to_string(c.integer));
        else if (c.kind == Cell::TEXT)
          out += u"\"" + quoteScriptText(c.text, u'"') + u"\"";
        else
          out += u"null";
      }
      out += u'}';
    }
    return out + u"]}";
  }

  // Runs SELECT * through the runner, twice on one buffer: the second
  // answer must not keep anything of the first.
  void checkRows(const std::vector<std::u16string>& names,
                 const std::vector<std::vector<Cell>>& rows) {
    store(names, rows);
    const std::u16string id = u"it's \"q\"";
    AnswerText answer;
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(runStatement(db_.get(), u"SELECT * FROM t ORDER BY rowid", nullptr, id, answer),
                SqlOutcome::SUCCESS);
      std::u16string want = expected(id, names, rows);
      std::u16string got(answer.view());
      ASSERT_EQ(got.size(), want.size()) << "round " << round;
      // The first difference, rather than two screens of text.
      std::size_t at = 0;
      while (at < got.size() && got[at] == want[at]) ++at;
      EXPECT_EQ(at, got.size()) << "first difference at " << at << " in round " << round;
    }
  }

  std::filesystem::path folder_;
  Connection db_;
};

TEST_F(RowLiteral, TextsWithAnEscapeAtEveryPositionAroundTheBlocks) {
  // Characters that need an escape, and neighbours that must pass as they are.
  const std::u16string special = u"\"\\\n\r\t\x01\x1f\u2028\u2029";
  const std::u16string plain = u"'\x20\x7f\u2027\u202a\u00e9\uffff";
  std::vector<std::vector<Cell>> rows;
  for (std::size_t length = 0; length <= 34; ++length) {
    std::u16string base;
    for (std::size_t i = 0; i < length; ++i) base.push_back(static_cast<char16_t>(u'a' + i % 26));
    rows.push_back({text(base)});
    for (std::size_t at = 0; at < length; ++at) {
      std::u16string t = base;
      t[at] = special[(length + at) % special.size()];
      rows.push_back({text(t)});
      t[at] = plain[(length + at) % plain.size()];
      rows.push_back({text(t)});
    }
  }
  // Two escapes in one text, a text that is all escapes, a zero character
  // inside, a surrogate pair, and one long text.
  rows.push_back({text(u"ab\"cdefghijklmnop\\qrstu")});
  rows.push_back({text(std::u16string(20, u'"'))});
  rows.push_back({text(std::u16string(u"nul\0inside and on", 17))});
  rows.push_back({text(u"caf\u00e9 \U0001F600 and more text")});
  rows.push_back({text(std::u16string(5000, u'x') + u"\n")});
  checkRows({u"v"}, rows);
}

TEST_F(RowLiteral, IntegersAtEveryDigitCount) {
  std::vector<std::vector<Cell>> rows;
  std::int64_t power = 1;
  for (int digits = 1; digits <= 19; ++digits) {
    for (std::int64_t v : {power - 1, power, power + 1, power * 5 - 1}) {
      rows.push_back({integer(v), integer(-v)});
    }
    if (digits < 19) {
      rows.push_back({integer(power * 10 - 1), integer(-(power * 10 - 1))});
      power *= 10;
    }
  }
  for (std::int64_t v :
       {std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{-2147483648},
        std::int64_t{-2147483649}, std::int64_t{4294967295}, std::int64_t{4294967297},
        std::int64_t{9007199254740993}, INT64_MIN, INT64_MAX})
    rows.push_back({integer(v), integer(v / 3)});
  checkRows({u"a", u"b"}, rows);
}

TEST_F(RowLiteral, ColumnNamesOfEveryHeadLengthAndMixedValues) {
  // Heads are "{\"" or ",\"" + the quoted name + "\":": 14, 15 and 16
  // characters fit the fixed slot, 17 does not.
  std::vector<std::u16string> names = {u"a",
                                       u"name_ten_c",
                                       u"name_eleven",
                                       u"name_twelve_",
                                       u"name_thirteen",
                                       u"a name that is a good deal longer than any slot",
                                       u"quote\"and\\slash",
                                       u"line\nbreak",
                                       u"\u2028"};
  std::vector<std::vector<Cell>> rows;
  for (int r = 0; r < 3000; ++r) {
    std::vector<Cell> row;
    for (std::size_t i = 0; i < names.size(); ++i) {
      switch ((r + static_cast<int>(i)) % 4) {
        case 0: row.push_back(integer(r * 7919 - 1000000)); break;
        case 1: row.push_back(text(ascii("row " + std::to_string(r)))); break;
        case 2: row.push_back(null()); break;
        default:
          row.push_back(text(ascii(std::string(static_cast<std::size_t>(r % 40), 'z')) + u"\""));
          break;
      }
    }
    rows.push_back(std::move(row));
  }
  checkRows(names, rows);
}

// Reals are written whole into room asked for ahead: rows of the widest
// forms, across the buffer's regrowth, each read back as the same double.
TEST_F(RowLiteral, WidestRealsAcrossRegrowth) {
  const double widths[] = {-2.2250738585072014e-308, -1.7976931348623157e308,  -4.9e-324,
                           -0.30000000000000004,     -1.2345678901234567e-300, 0.1};
  exec(u"CREATE TABLE r(a, b)");
  exec(u"BEGIN");
  sqlite3_stmt* raw = nullptr;
  const std::u16string insert = u"INSERT INTO r VALUES(?, ?)";
  ASSERT_EQ(sqlite3_prepare16_v2(db_.get(), insert.data(), static_cast<int>(insert.size() * 2),
                                 &raw, nullptr),
            SQLITE_OK);
  Statement stmt(raw);
  std::vector<double> stored;
  for (int r = 0; r < 4000; ++r) {
    double a = widths[r % std::size(widths)];
    double b = std::nextafter(widths[(r + 1) % std::size(widths)], 0.0);
    sqlite3_bind_double(stmt.get(), 1, a);
    sqlite3_bind_double(stmt.get(), 2, b);
    ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_DONE);
    sqlite3_reset(stmt.get());
    stored.push_back(a);
    stored.push_back(b);
  }
  stmt.reset();
  exec(u"COMMIT");

  AnswerText answer;
  ASSERT_EQ(runStatement(db_.get(), u"SELECT a, b FROM r ORDER BY rowid", nullptr, u"q", answer),
            SqlOutcome::SUCCESS);
  std::string text(answer.view().begin(), answer.view().end());
  ASSERT_TRUE(text.starts_with("{id:'q',data:[{") && text.ends_with("}]}"));
  std::size_t at = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const std::string key = i % 2 ? ",\"b\":" : (i ? "},{\"a\":" : "{\"a\":");
    at = text.find(key, at);
    ASSERT_NE(at, std::string::npos) << "value " << i;
    at += key.size();
    char* end = nullptr;
    double read = std::strtod(text.c_str() + at, &end);
    ASSERT_TRUE(*end == ',' || *end == '}') << "value " << i;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(stored[i]))
        << "value " << i;
    at = static_cast<std::size_t>(end - text.c_str());
  }
  EXPECT_EQ(text.substr(at), "}]}");
}

}  // namespace
