// The Storage service's cost over SQLite itself: 100 000 single-row
// INSERTs in one transaction, and one SELECT of 100 000 rows, each once
// through the service's exec (argument parsing, binding, the result
// literal and its statement) and once with the SQLite C API directly.
// The databases live in a temporary XDG_DATA_HOME; the host keeps the
// size of the last statement so that nothing is optimised away.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "services/storage/storage_service.h"

namespace {

using namespace tav;

constexpr int ROWS = 100000;

std::size_t g_posted = 0;
std::size_t g_lastLength = 0;
bool g_lastOk = false;

// By value, as HostInterface::postScript takes it.
void keepPost(std::u16string statement) {  // NOLINT(performance-unnecessary-value-param)
  ++g_posted;
  g_lastLength = statement.size();
  g_lastOk = statement.starts_with(u"window.tavrine.callbackSuccess(");
}
void dropRun(std::u16string_view) {}
void* noWindow() { return nullptr; }
bool notFullScreen() { return false; }
void noEnter(bool) {}
void noLeave() {}
const HostInterface BENCH_HOST = {keepPost, dropRun, noWindow, notFullScreen, noEnter, noLeave};

// Widens byte by byte, which is right for ASCII alone; a UTF-8 sequence would come out as several
// wrong characters. The digits, SQL and row texts passed here meet that.
std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The text holds no quote or backslash, so it can be pasted unescaped into JSON arguments and
// result literals. Its length runs from 18 characters for one digit to 22 for five.
std::u16string rowText(int i) { return ascii("name " + std::to_string(i) + " of the list"); }

struct Folder {
  std::filesystem::path path;
  Folder() {
    char tmpl[] = "/tmp/tavrine-storage-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path = tmpl;
    setenv("XDG_DATA_HOME", tmpl, 1);
  }
  ~Folder() {
    // The overload with an error code keeps a failed removal from throwing out of a destructor
    // that runs at program exit.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

Folder& folder() {
  // Created on the first call, which also sets XDG_DATA_HOME. The benchmarks therefore call
  // folder() before they open a database, whichever of them a filter selects.
  static Folder f;
  return f;
}

// Calls the service as the page would, with the arguments as JSON text.
HResult call(std::u16string_view action, std::u16string_view args, ResultSlot* result = nullptr) {
  return storageService.exec(u"Storage1", action, args, result);
}

std::int32_t openThroughService(const std::u16string& name) {
  ResultSlot handle;
  // The name is pasted into the JSON as it stands, so it must need no escaping. A failed call and
  // a success without a handle both end the program, since no figure would mean anything after
  // that.
  if (call(u"openDatabase", u"[\"" + name + u"\",\"1.0\",\"" + name + u"\",5242880]", &handle) !=
          HR_S_OK ||
      !handle)
    std::abort();
  return *handle;
}

void serviceSql(std::int32_t handle, std::u16string_view sql) {
  // For handle 1 and BEGIN the text becomes [1,"BEGIN",[],"q"]. The SQL is not escaped, so it must
  // contain no double quote or backslash.
  std::u16string args = ascii("[" + std::to_string(handle) + ",\"");
  args += sql;
  args += u"\",[],\"q\"]";
  // This checks only that the call was accepted; whether the statement posted back was a success
  // callback is left in g_lastOk.
  if (call(u"executeSql", args) != HR_S_OK) std::abort();
}

std::vector<std::u16string> insertArgs(std::int32_t handle) {
  std::vector<std::u16string> out;
  out.reserve(ROWS);
  std::u16string head = ascii("[" + std::to_string(handle) + ",\"INSERT INTO t VALUES(?,?)\",[");
  for (int i = 0; i < ROWS; ++i)
    out.push_back(head + ascii(std::to_string(i)) + u",\"" + rowText(i) + u"\"],\"q" +
                  ascii(std::to_string(i)) + u"\"]");
  return out;
}

// In the service's database folder, so the service can open the same file.
sqlite3* openRaw(const char* name) {
  std::filesystem::path dir = folder().path / "Tavrine" / "db";
  // SQLite creates a missing database file but not its folders, and a raw benchmark may be the
  // first to run. Folders that already exist are no error.
  std::filesystem::create_directories(dir);
  std::u16string path = ascii((dir / name).string());
  sqlite3* db = nullptr;
  // A database created through the UTF-16 open call stores its text as UTF-16 by default, so the
  // 16-bit bind and column calls need no conversion.
  if (sqlite3_open16(path.c_str(), &db) != SQLITE_OK) std::abort();
  return db;
}

void rawSql(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
}

void BM_insert_service(benchmark::State& state) {
  folder();
  setHost(&BENCH_HOST);
  std::int32_t h = openThroughService(u"insert_service");
  serviceSql(h, u"CREATE TABLE IF NOT EXISTS t(a INTEGER, b TEXT)");
  std::vector<std::u16string> args = insertArgs(h);
  for (auto _ : state) {
    serviceSql(h, u"BEGIN");
    for (const std::u16string& a : args) call(u"executeSql", a);
    bool inserted = g_lastOk;
    serviceSql(h, u"COMMIT");
    state.PauseTiming();
    if (!inserted) std::abort();
    serviceSql(h, u"DELETE FROM t");
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(g_lastLength);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// The same statements, each prepared, bound, stepped and finalised, as the
// service does per call.
void BM_insert_raw(benchmark::State& state) {
  folder();
  sqlite3* db = openRaw("insert_raw");
  rawSql(db, "CREATE TABLE IF NOT EXISTS t(a INTEGER, b TEXT)");
  const std::u16string sql = u"INSERT INTO t VALUES(?,?)";
  std::vector<std::u16string> texts;
  texts.reserve(ROWS);
  for (int i = 0; i < ROWS; ++i) texts.push_back(rowText(i));
  for (auto _ : state) {
    rawSql(db, "BEGIN");
    for (int i = 0; i < ROWS; ++i) {
      sqlite3_stmt* stmt = nullptr;
      sqlite3_prepare16_v2(db, sql.data(), static_cast<int>(sql.size() * 2), &stmt, nullptr);
      sqlite3_bind_int(stmt, 1, i);
      const std::u16string& t = texts[static_cast<std::size_t>(i)];
      sqlite3_bind_text16(stmt, 2, t.data(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
      sqlite3_finalize(stmt);
    }
    rawSql(db, "COMMIT");
    state.PauseTiming();
    rawSql(db, "DELETE FROM t");
    state.ResumeTiming();
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// For reference: one statement prepared once and reset per row, which the
// service cannot do since a statement lives only within one call.
void BM_insert_raw_reused_statement(benchmark::State& state) {
  folder();
  sqlite3* db = openRaw("insert_raw_reused");
  rawSql(db, "CREATE TABLE IF NOT EXISTS t(a INTEGER, b TEXT)");
  const std::u16string sql = u"INSERT INTO t VALUES(?,?)";
  std::vector<std::u16string> texts;
  texts.reserve(ROWS);
  for (int i = 0; i < ROWS; ++i) texts.push_back(rowText(i));
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare16_v2(db, sql.data(), static_cast<int>(sql.size() * 2), &stmt, nullptr);
  for (auto _ : state) {
    rawSql(db, "BEGIN");
    for (int i = 0; i < ROWS; ++i) {
      sqlite3_bind_int(stmt, 1, i);
      const std::u16string& t = texts[static_cast<std::size_t>(i)];
      sqlite3_bind_text16(stmt, 2, t.data(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
      sqlite3_reset(stmt);
    }
    rawSql(db, "COMMIT");
    state.PauseTiming();
    rawSql(db, "DELETE FROM t");
    state.ResumeTiming();
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

void fill(sqlite3* db) {
  rawSql(db, "DROP TABLE IF EXISTS t");
  rawSql(db, "CREATE TABLE t(a INTEGER, b TEXT)");
  rawSql(db, "BEGIN");
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?)", -1, &stmt, nullptr);
  for (int i = 0; i < ROWS; ++i) {
    std::u16string t = rowText(i);
    sqlite3_bind_int(stmt, 1, i);
    sqlite3_bind_text16(stmt, 2, t.data(), static_cast<int>(t.size() * 2), SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  rawSql(db, "COMMIT");
}

void BM_select_service(benchmark::State& state) {
  folder();
  setHost(&BENCH_HOST);
  sqlite3* db = openRaw("select_service");
  fill(db);
  sqlite3_close(db);
  std::int32_t h = openThroughService(u"select_service");
  std::u16string args = ascii("[" + std::to_string(h) + ",\"SELECT a,b FROM t\",[],\"q1\"]");
  std::size_t before = g_posted;
  for (auto _ : state) call(u"executeSql", args);
  if (g_posted == before || !g_lastOk || g_lastLength < static_cast<std::size_t>(ROWS) * 20)
    std::abort();
  state.counters["statement_chars"] = static_cast<double>(g_lastLength);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// Stepping and reading every value with the UTF-16 calls the service uses,
// without writing them anywhere.
void BM_select_raw(benchmark::State& state) {
  folder();
  sqlite3* db = openRaw("select_raw");
  fill(db);
  const std::u16string sql = u"SELECT a,b FROM t";
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare16_v2(db, sql.data(), static_cast<int>(sql.size() * 2), &stmt, nullptr);
    long long sum = 0;
    std::size_t chars = 0;
    int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(sqlite3_column_name16(stmt, c));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
          sum += sqlite3_column_int(stmt, c);
        } else {
          benchmark::DoNotOptimize(sqlite3_column_text16(stmt, c));
          chars += static_cast<std::size_t>(sqlite3_column_bytes16(stmt, c)) / 2;
        }
      }
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(chars);
  }
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// For reference: the raw reading plus the same row literal written with
// plain string appends, as a caller of the C API would have to.
void BM_select_raw_with_literal(benchmark::State& state) {
  folder();
  sqlite3* db = openRaw("select_raw_literal");
  fill(db);
  const std::u16string sql = u"SELECT a,b FROM t";
  std::size_t chars = 0;
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare16_v2(db, sql.data(), static_cast<int>(sql.size() * 2), &stmt, nullptr);
    std::u16string out = u"{id:'q1',data:[";
    int columns = sqlite3_column_count(stmt);
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
      names.emplace_back(static_cast<const char16_t*>(sqlite3_column_name16(stmt, c)));
    bool first = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      out += first ? u"{" : u",{";
      first = false;
      for (int c = 0; c < columns; ++c) {
        if (c) out += u',';
        out += u'"';
        out += names[static_cast<std::size_t>(c)];
        out += u"\":";
        if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
          std::string digits = std::to_string(sqlite3_column_int(stmt, c));
          out.append(digits.begin(), digits.end());
        } else {
          auto text = static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
          out += u'"';
          out.append(text, static_cast<std::size_t>(sqlite3_column_bytes16(stmt, c)) / 2);
          out += u'"';
        }
      }
      out += u'}';
    }
    out += u"]}";
    sqlite3_finalize(stmt);
    chars = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  sqlite3_close(db);
  state.counters["literal_chars"] = static_cast<double>(chars);
  state.SetItemsProcessed(state.iterations() * ROWS);
}

// With --benchmark_repetitions, the fastest run is the figure least
// disturbed by other work on the machine.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_insert_service)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_insert_raw)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_insert_raw_reused_statement)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_select_service)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_select_raw)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_select_raw_with_literal)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);

}  // namespace

BENCHMARK_MAIN();
