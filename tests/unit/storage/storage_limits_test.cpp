// Statements that would run or grow without end, through the page's
// dispatch on a real database file, with small limits set in the
// environment as a user would set them: each answers the database error,
// and the database afterwards holds every committed row and takes new
// work as before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "tests/unit/support/service_session.h"

namespace tav::test {
namespace {

constexpr const char* TIME_LIMIT_MS = "250";
constexpr std::size_t ANSWER_LIMIT_BYTES = 65536;

// Set before the service first reads them (at its first statement).
[[maybe_unused]] const bool LIMITS_SET = [] {
  std::string answer = std::to_string(ANSWER_LIMIT_BYTES);
#ifdef _WIN32
  _putenv_s("TAVRINE_STORAGE_TIME_LIMIT", TIME_LIMIT_MS);
  _putenv_s("TAVRINE_STORAGE_ANSWER_LIMIT", answer.c_str());
#else
  setenv("TAVRINE_STORAGE_TIME_LIMIT", TIME_LIMIT_MS, 1);
  setenv("TAVRINE_STORAGE_ANSWER_LIMIT", answer.c_str(), 1);
#endif
  return true;
}();

const std::u16string DATABASE_ERROR = u"{code:SQLError.DATABASE_ERR,message:\"Database error\"}";

// Endless unless stopped: rows without end, and the same counted.
const std::string ENDLESS = "WITH RECURSIVE c(x) AS (VALUES(1) UNION ALL SELECT x+1 FROM c) ";

class StorageLimits : public ::testing::Test {
 protected:
  // A new, empty database; one a run before left (the Windows flavour
  // keeps its data in the test prefix) is removed first.
  void SetUp() override {
    const std::string args = R"(["limits","1","limits",0])";
    ASSERT_EQ(call(u"Storage", u"openDatabase", args).hr, HR_S_OK);
    ASSERT_EQ(call(u"Storage", u"removeDatabase", R"(["limits"])").hr, HR_S_OK);
    CallOutcome out = call(u"Storage", u"openDatabase", args);
    ASSERT_EQ(out.hr, HR_S_OK);
    ASSERT_TRUE(out.result);
    handle_ = std::to_string(*out.result);
  }
  void TearDown() override { call(u"Storage", u"removeDatabase", R"(["limits"])"); }

  // The answer of one statement: the success message, or the error's.
  std::u16string sql(const std::string& statement, const std::string& params = "[]",
                     const std::string& id = "q") {
    CallOutcome out = call(u"Storage", u"executeSql",
                           "[" + handle_ + ",\"" + statement + "\"," + params + ",\"" + id + "\"]");
    EXPECT_EQ(out.hr, HR_S_OK);
    std::u16string failure = errorMessage(out);
    return failure.empty() ? successMessage(out) : failure;
  }
  static std::u16string rows(const std::string& data) {
    return utf16("{id:'q',data:" + data + "}");
  }

  // The integrity check and the ids, through a connection of its own, in
  // the form of the service's answers.
  static std::u16string readAfresh() {
    std::optional<std::u16string> data = platform::userDataFolder();
    if (!data) return u"no data folder";
    std::string path = utf8(platform::pathJoin(*data, u"Tavrine/db/limits"));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return u"cannot open";
    }
    std::string check;
    std::string listed = "[";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      check = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (sqlite3_prepare_v2(db, "SELECT id FROM t ORDER BY id", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (listed.size() > 1) listed += ',';
        listed += "{\"id\":" + std::to_string(sqlite3_column_int64(stmt, 0)) + "}";
      }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (check != "ok") return utf16("integrity check: " + check);
    return rows(listed + "]");
  }

  std::string handle_;
};

TEST_F(StorageLimits, EndlessStatementsAnswerTheDatabaseError) {
  ASSERT_EQ(sql("CREATE TABLE t(id INTEGER PRIMARY KEY)"), rows("''"));
  const std::string statements[] = {
      ENDLESS + "SELECT count(*) AS n FROM c",  // no row until the end
      ENDLESS + "SELECT x FROM c",              // rows without end
      ENDLESS + "SELECT max(x) AS m FROM c WHERE x < 0",
      ENDLESS + "INSERT INTO t SELECT x FROM c",           // a write without end
      "CREATE TABLE u AS " + ENDLESS + "SELECT x FROM c",  // a schema statement
      ENDLESS + "SELECT x FROM c ORDER BY x DESC LIMIT 1",
  };
  for (const std::string& s : statements) {
    SCOPED_TRACE(s);
    EXPECT_EQ(sql(s), DATABASE_ERROR);
    // The next statement runs to its end as before.
    EXPECT_EQ(sql("WITH RECURSIVE c(x) AS (VALUES(1) UNION ALL SELECT x+1 FROM c WHERE x < 999) "
                  "SELECT count(*) AS n FROM c"),
              rows("[{\"n\":999}]"));
  }
  EXPECT_EQ(sql("SELECT count(*) AS n FROM t"), rows("[{\"n\":0}]"));
  EXPECT_EQ(sql("SELECT name FROM sqlite_master"), rows("[{\"name\":\"t\"}]"));
}

TEST_F(StorageLimits, AnswersUpToTheLimitPassAndOneCharacterMoreFails) {
  // {id:'q',data:[{"v":"…"}]} is 24 characters and the text, two bytes a
  // character as the answer is built.
  const std::size_t fits = ANSWER_LIMIT_BYTES / 2 - 24;
  std::u16string answer = sql("SELECT printf('%.*c', ?, 'x') AS v",
                              "[" + std::to_string(fits) + "]");
  EXPECT_EQ(answer, u"{id:'q',data:[{\"v\":\"" + std::u16string(fits, u'x') + u"\"}]}");
  EXPECT_EQ(answer.size() * 2, ANSWER_LIMIT_BYTES);
  EXPECT_EQ(sql("SELECT printf('%.*c', ?, 'x') AS v", "[" + std::to_string(fits + 1) + "]"),
            DATABASE_ERROR);

  // Many small rows: the largest count that fits, and one more.
  std::u16string fitting;  // the answer of `most` rows
  int most = 0;
  for (std::string data = "[";;) {
    data += (most ? ",{\"x\":" : "{\"x\":") + std::to_string(most + 1) + "}";
    std::u16string answerOfMore = rows(data + "]");
    if (answerOfMore.size() * 2 > ANSWER_LIMIT_BYTES) break;
    fitting = answerOfMore;
    ++most;
  }
  const std::string upTo = ENDLESS + "SELECT x FROM c LIMIT ?";
  EXPECT_EQ(sql(upTo, "[" + std::to_string(most) + "]"), fitting);
  EXPECT_EQ(sql(upTo, "[" + std::to_string(most + 1) + "]"), DATABASE_ERROR);
}

TEST_F(StorageLimits, TheLimitCountsRowsNotTheStatementId) {
  // The page's own id is no row: a statement without rows answers with
  // it whatever its length, also right after statements that stopped.
  const std::string id(ANSWER_LIMIT_BYTES, 'i');
  for (const char* before : {"SELECT x'00' AS b", "SELECT printf('%.*c', 40000, 'x') AS v"}) {
    SCOPED_TRACE(before);
    EXPECT_EQ(sql(before), DATABASE_ERROR);
    EXPECT_EQ(sql("CREATE TABLE t(a)", "[]", id), utf16("{id:'" + id + "',data:''}"));
    EXPECT_EQ(sql("DROP TABLE t", "[]", id), utf16("{id:'" + id + "',data:''}"));
    EXPECT_EQ(sql("SELECT 1 WHERE 0", "[]", id), utf16("{id:'" + id + "',data:[]}"));
  }
}

TEST_F(StorageLimits, StoppedStatementsLeaveTheDatabaseConsistentAndUsable) {
  ASSERT_EQ(sql("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)"), rows("''"));
  for (int id = 1; id <= 3; ++id)
    ASSERT_EQ(sql("INSERT INTO t VALUES(" + std::to_string(id) + ", 'committed')"), rows("[]"));

  ASSERT_EQ(sql("BEGIN"), rows("[]"));
  ASSERT_EQ(sql("INSERT INTO t VALUES(4, 'in the transaction')"), rows("[]"));
  // A reading statement stopped on time takes nothing back: the
  // transaction goes on.
  EXPECT_EQ(sql(ENDLESS + "SELECT count(*) AS n FROM c"), DATABASE_ERROR);
  EXPECT_EQ(sql("SELECT id FROM t ORDER BY id"),
            rows("[{\"id\":1},{\"id\":2},{\"id\":3},{\"id\":4}]"));
  // A writing one is stopped as SQLite stops an interrupted statement: the
  // transaction it ran in is rolled back, the committed rows stay.
  EXPECT_EQ(sql(ENDLESS + "INSERT INTO t(id) SELECT x + 100 FROM c"), DATABASE_ERROR);
  EXPECT_EQ(sql("SELECT id FROM t ORDER BY id"), rows("[{\"id\":1},{\"id\":2},{\"id\":3}]"));
  EXPECT_EQ(sql("COMMIT"), DATABASE_ERROR);  // nothing left to commit
  EXPECT_EQ(readAfresh(), rows("[{\"id\":1},{\"id\":2},{\"id\":3}]"));

  // An answer too large for the limit, from a statement that wrote its
  // rows: the rows are taken back with it.
  EXPECT_EQ(sql("INSERT INTO t VALUES(5, ?),(6, ?) RETURNING id, body",
                "[\"" + std::string(ANSWER_LIMIT_BYTES / 4, 'b') + "\",\"" +
                    std::string(ANSWER_LIMIT_BYTES / 4, 'b') + "\"]"),
            DATABASE_ERROR);
  EXPECT_EQ(sql("SELECT id FROM t ORDER BY id"), rows("[{\"id\":1},{\"id\":2},{\"id\":3}]"));

  // New work goes in as before, and a connection of its own finds it.
  ASSERT_EQ(sql("BEGIN"), rows("[]"));
  ASSERT_EQ(sql("INSERT INTO t VALUES(7, 'after')"), rows("[]"));
  ASSERT_EQ(sql("COMMIT"), rows("[]"));
  EXPECT_EQ(sql("PRAGMA integrity_check"), rows("[{\"integrity_check\":\"ok\"}]"));
  EXPECT_EQ(readAfresh(), rows("[{\"id\":1},{\"id\":2},{\"id\":3},{\"id\":7}]"));
}

}  // namespace
}  // namespace tav::test
