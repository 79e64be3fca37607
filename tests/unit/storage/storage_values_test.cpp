// Numbers through the Storage service on a real database file: each value
// a statement selects, and each parameter the page binds, comes back
// written so that the page reads the very number SQLite holds. What SQLite
// holds is asked of a connection of the test's own, so the expectation
// does not come from the code under test.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/support/service_session.h"

namespace tav::test {
namespace {

const std::u16string DATABASE_ERROR = u"{code:SQLError.DATABASE_ERR,message:\"Database error\"}";

// One value as SQLite gives it: its type and its number.
struct Held {
  int type = SQLITE_NULL;
  std::int64_t integer = 0;
  double real = 0;
  std::string typeName;
};

// Runs `sql` (one row, one column) on a scratch database of the test's
// own, the statements in `setup` first.
Held holdOnOwnConnection(const std::vector<std::string>& setup, const std::string& sql) {
  Held held;
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    sqlite3_close(db);
    return held;
  }
  for (const std::string& s : setup) sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    held.type = sqlite3_column_type(stmt, 0);
    held.integer = sqlite3_column_int64(stmt, 0);
    held.real = sqlite3_column_double(stmt, 0);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return held;
}

bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The shortest "%g" text that reads back as exactly the value.
std::string shortestG(double v) {
  char text[40];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(text, sizeof text, "%.*g", p, v);
    if (std::strtod(text, nullptr) == v) break;
  }
  return text;
}

// The literal must be what a script reads as exactly `held`: an integer
// as its decimal, a real as a decimal of the same bits no longer than the
// shortest printf form, null for what has no number.
void expectReadsAs(const std::string& literal, const Held& held) {
  switch (held.type) {
    case SQLITE_INTEGER: EXPECT_EQ(literal, std::to_string(held.integer)); break;
    case SQLITE_FLOAT: {
      if (!std::isfinite(held.real)) {
        EXPECT_EQ(literal, "null");
        break;
      }
      char* end = nullptr;
      double read = std::strtod(literal.c_str(), &end);
      ASSERT_EQ(*end, '\0') << literal;
      EXPECT_TRUE(sameBits(read, held.real)) << literal;
      EXPECT_LE(literal.size(), shortestG(held.real).size()) << literal;
      break;
    }
    case SQLITE_NULL: EXPECT_EQ(literal, "null"); break;
    default: ADD_FAILURE() << "no literal for type " << held.type;
  }
}

class StorageValues : public ::testing::Test {
 protected:
  // A new, empty database; one a run before left (the Windows flavour
  // keeps its data in the test prefix) is removed first.
  void SetUp() override {
    const std::string args = R"(["values","1","values",0])";
    ASSERT_EQ(call(u"Storage", u"openDatabase", args).hr, HR_S_OK);
    ASSERT_EQ(call(u"Storage", u"removeDatabase", R"(["values"])").hr, HR_S_OK);
    CallOutcome out = call(u"Storage", u"openDatabase", args);
    ASSERT_EQ(out.hr, HR_S_OK);
    ASSERT_TRUE(out.result);
    handle_ = std::to_string(*out.result);
  }
  void TearDown() override { call(u"Storage", u"removeDatabase", R"(["values"])"); }

  // The answer of one statement: the success message, or the error's.
  std::u16string sql(const std::string& statement, const std::string& params = "[]") {
    CallOutcome out = call(u"Storage", u"executeSql",
                           "[" + handle_ + ",\"" + statement + "\"," + params + ",\"q\"]");
    EXPECT_EQ(out.hr, HR_S_OK);
    std::u16string failure = errorMessage(out);
    return failure.empty() ? successMessage(out) : failure;
  }

  // The literals of column v, row by row, from a rows answer.
  static std::vector<std::string> literals(const std::u16string& message) {
    std::vector<std::string> found;
    std::string text = utf8(message);
    const std::string key = "\"v\":";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      at += key.size();
      std::size_t end = text.find_first_of(",}", at);
      found.push_back(text.substr(at, end - at));
    }
    return found;
  }

  std::string handle_;
};

TEST_F(StorageValues, SelectedNumbersReadAsWhatSqliteHolds) {
  const char* const expressions[] = {
      // integers: both sides of 32 bits, of 2^53 and the 64-bit ends
      "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967297", "9007199254740992",
      "9007199254740993", "-9007199254740993", "9223372036854775807", "-9223372036854775808", "0",
      "-1",
      // reals: shortest forms, the ends of the range, negative zero
      "9.5", "0.1", "0.1 + 0.2", "-1.5", "2.0", "1e300", "1e21", "1e-7", "123456789.125", "5e-324",
      "2.2250738585072014e-308", "1.7976931348623157e308", "-0.0", "-1e-300", "9007199254740993.0",
      "9223372036854775808", "1.0 / 3",
      // no number: NaN (SQLite's 0.0/0.0 is NULL), the infinities
      "0.0 / 0.0", "1e999", "-1e999"};
  for (const char* e : expressions) {
    SCOPED_TRACE(e);
    std::u16string message = sql(std::string("SELECT ") + e + " AS v");
    std::vector<std::string> found = literals(message);
    ASSERT_EQ(found.size(), 1u) << utf8(message);
    expectReadsAs(found[0], holdOnOwnConnection({}, std::string("SELECT ") + e));
  }
  // A few spelled out: the forms the page reads.
  EXPECT_EQ(sql("SELECT 2147483648 AS v"), u"{id:'q',data:[{\"v\":2147483648}]}");
  EXPECT_EQ(sql("SELECT 9.5 AS v, -0.0 AS w, 1e300 AS x, 1e999 AS y"),
            u"{id:'q',data:[{\"v\":9.5,\"w\":-0,\"x\":1e+300,\"y\":null}]}");
}

TEST_F(StorageValues, RealColumnsReadAsWhatSqliteHolds) {
  // A REAL column keeps whole values in integer form on disk and gives
  // them back as reals; a column without a type keeps what it is given.
  const std::vector<std::string> setup = {"CREATE TABLE r(v REAL, w)"};
  const char* const stored[] = {"9.5",    "0.1",   "-0.0",  "3",          "1e300",
                                "5e-324", "1e999", "-7.25", "2147483648", "9007199254740993"};
  ASSERT_EQ(sql(setup[0]), u"{id:'q',data:''}");
  std::vector<std::string> inserts;
  for (const char* v : stored) {
    std::string insert = std::string("INSERT INTO r VALUES(") + v + "," + v + ")";
    ASSERT_EQ(sql(insert), u"{id:'q',data:[]}") << insert;
    inserts.push_back(insert);
  }
  std::vector<std::string> own = setup;
  own.insert(own.end(), inserts.begin(), inserts.end());
  for (const char* column : {"v", "w"}) {
    SCOPED_TRACE(column);
    std::vector<std::string> found = literals(
        sql(std::string("SELECT ") + column + " AS v FROM r ORDER BY rowid"));
    ASSERT_EQ(found.size(), std::size(stored));
    for (std::size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(stored[i]);
      expectReadsAs(found[i],
                    holdOnOwnConnection(own, std::string("SELECT ") + column +
                                                 " FROM r WHERE rowid = " + std::to_string(i + 1)));
    }
  }
}

TEST_F(StorageValues, ParametersBindTheNumberThePageWrote) {
  struct Case {
    const char* param;     // as the page's JSON writes it
    const char* type;      // what SQLite then holds
    const char* sqlValue;  // the same number as an SQL literal
  };
  const Case cases[] = {
      {"7", "integer", "7"},
      {"-2147483648", "integer", "-2147483648"},
      {"2147483648", "integer", "2147483648"},
      {"-3000000000", "integer", "-3000000000"},
      {"9007199254740993", "integer", "9007199254740993"},
      {"9223372036854775807", "integer", "9223372036854775807"},
      {"-9223372036854775808", "integer", "-9223372036854775808"},
      // Beyond 64 bits the page's number is the nearest double.
      {"9223372036854775808", "real", "9223372036854775808.0"},
      {"-9223372036854775809", "real", "-9223372036854775809.0"},
      {"18446744073709551617", "real", "18446744073709551617.0"},
      {"1000000000000000000000", "real", "1e21"},
      {"1.5", "real", "1.5"},
      {"-0.0", "real", "-0.0"},
      {".5", "real", "0.5"},
      {"0.30000000000000004", "real", "0.30000000000000004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    std::string params = std::string("[") + c.param + "," + c.param + "]";
    std::u16string message = sql("SELECT typeof(?) AS t, ? AS v", params);
    EXPECT_NE(utf8(message).find(std::string("{\"t\":\"") + c.type + "\""), std::string::npos)
        << utf8(message);
    std::vector<std::string> found = literals(message);
    ASSERT_EQ(found.size(), 1u) << utf8(message);
    expectReadsAs(found[0], holdOnOwnConnection({}, std::string("SELECT ") + c.sqlValue));
  }
  // Stored through a parameter and compared in SQL: the same number.
  ASSERT_EQ(sql("CREATE TABLE p(a)"), u"{id:'q',data:''}");
  ASSERT_EQ(sql("INSERT INTO p VALUES(?)", "[-3000000000]"), u"{id:'q',data:[]}");
  ASSERT_EQ(sql("INSERT INTO p VALUES(?)", "[9007199254740993]"), u"{id:'q',data:[]}");
  EXPECT_EQ(sql("SELECT count(*) AS n FROM p WHERE a IN (-3000000000, 9007199254740993)"),
            u"{id:'q',data:[{\"n\":2}]}");
}

TEST_F(StorageValues, BlobsStillAnswerTheDatabaseError) {
  EXPECT_EQ(sql("SELECT 1 AS a, x'00ff' AS b"), DATABASE_ERROR);
  EXPECT_EQ(sql("SELECT zeroblob(0) AS v"), DATABASE_ERROR);
  EXPECT_EQ(sql("SELECT 1.5 AS v"), u"{id:'q',data:[{\"v\":1.5}]}");
}

}  // namespace
}  // namespace tav::test
