// Storage statements whose database writes meet a full disk, driven
// through the page's dispatch: the answer of the statement that fails, and
// afterwards a database that passes its integrity check and holds every
// committed row and nothing else. SQLite does its own file I/O; its OS
// layer lets a test replace the system calls it makes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/folders.h"
#include "tests/unit/support/service_session.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/types.h>
#include <unistd.h>
#endif

namespace tav::test {
namespace {

std::size_t g_room = 0;

// The part of a write that still fits; none once the disk is full.
std::size_t fitting(std::size_t count) {
  std::size_t piece = count < g_room ? count : g_room;
  g_room -= piece;
  return piece;
}

#ifdef _WIN32
const char* const WRITE_CALLS[] = {"WriteFile"};
using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
WriteFileFn g_writeFile;
BOOL WINAPI writeFileUntilFull(HANDLE h, LPCVOID bytes, DWORD count, LPDWORD written,
                               LPOVERLAPPED ov) {
  DWORD piece = static_cast<DWORD>(fitting(count));
  if (piece == 0) {
    if (written) *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return g_writeFile(h, bytes, piece, written, ov);
}
sqlite3_syscall_ptr replacementFor(int) {
  return reinterpret_cast<sqlite3_syscall_ptr>(writeFileUntilFull);
}
void keepOriginal(int, sqlite3_syscall_ptr p) { g_writeFile = reinterpret_cast<WriteFileFn>(p); }
#else
// The unix OS layer writes with whichever of these the build chose.
const char* const WRITE_CALLS[] = {"write", "pwrite", "pwrite64"};
using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
WriteFn g_write;
PwriteFn g_pwrite;
PwriteFn g_pwrite64;  // off64_t is off_t in the builds we make
ssize_t writeUntilFull(int fd, const void* bytes, size_t count) {
  std::size_t piece = fitting(count);
  if (piece == 0) return errno = ENOSPC, -1;
  return g_write(fd, bytes, piece);
}
ssize_t pwriteUntilFull(int fd, const void* bytes, size_t count, off_t at) {
  std::size_t piece = fitting(count);
  if (piece == 0) return errno = ENOSPC, -1;
  return g_pwrite(fd, bytes, piece, at);
}
ssize_t pwrite64UntilFull(int fd, const void* bytes, size_t count, off_t at) {
  std::size_t piece = fitting(count);
  if (piece == 0) return errno = ENOSPC, -1;
  return g_pwrite64(fd, bytes, piece, at);
}
static_assert(sizeof(off_t) == 8);
sqlite3_syscall_ptr replacementFor(int i) {
  return i == 0   ? reinterpret_cast<sqlite3_syscall_ptr>(writeUntilFull)
         : i == 1 ? reinterpret_cast<sqlite3_syscall_ptr>(pwriteUntilFull)
                  : reinterpret_cast<sqlite3_syscall_ptr>(pwrite64UntilFull);
}
void keepOriginal(int i, sqlite3_syscall_ptr p) {
  if (i == 0) g_write = reinterpret_cast<WriteFn>(p);
  if (i == 1) g_pwrite = reinterpret_cast<PwriteFn>(p);
  if (i == 2) g_pwrite64 = reinterpret_cast<PwriteFn>(p);
}
#endif

// While it lives, SQLite's writes fail as on a disk with `room` bytes left.
class FullDisk {
 public:
  explicit FullDisk(std::size_t room) : vfs_(sqlite3_vfs_find(nullptr)) {
    g_room = room;
    for (int i = 0; i < static_cast<int>(std::size(WRITE_CALLS)); ++i) {
      sqlite3_syscall_ptr original = vfs_->xGetSystemCall(vfs_, WRITE_CALLS[i]);
      if (!original) continue;
      keepOriginal(i, original);
      if (vfs_->xSetSystemCall(vfs_, WRITE_CALLS[i], replacementFor(i)) == SQLITE_OK) ++replaced_;
    }
  }
  ~FullDisk() {
    for (const char* name : WRITE_CALLS) vfs_->xSetSystemCall(vfs_, name, nullptr);  // the default
  }
  int replaced() const { return replaced_; }

 private:
  sqlite3_vfs* vfs_;
  int replaced_ = 0;
};

const char* const JOURNALS[] = {"DELETE", "WAL"};
const std::u16string DATABASE_ERROR = u"{code:SQLError.DATABASE_ERR,message:\"Database error\"}";

class StorageFaultTest : public ::testing::Test {
 protected:
  // A new, empty database; one a run before left (the Windows flavour
  // keeps its data in the test prefix) is removed first.
  void open(const std::string& name) {
    std::string args = "[\"" + name + "\",\"1\",\"" + name + "\",0]";
    ASSERT_EQ(call(u"Storage", u"openDatabase", args).hr, HR_S_OK);
    ASSERT_EQ(call(u"Storage", u"removeDatabase", "[\"" + name + "\"]").hr, HR_S_OK);
    CallOutcome out = call(u"Storage", u"openDatabase", args);
    ASSERT_EQ(out.hr, HR_S_OK);
    ASSERT_TRUE(out.result);
    handle_ = std::to_string(*out.result);
  }
  void TearDown() override {
    for (const char* journal : JOURNALS)
      call(u"Storage", u"removeDatabase", std::string("[\"faults-") + journal + "\"]");
  }
  // The answer of one statement: the success message, or the error's.
  std::u16string sql(const std::string& statement) {
    CallOutcome out = call(u"Storage", u"executeSql",
                           "[" + handle_ + ",\"" + statement + "\",[],\"q\"]");
    EXPECT_EQ(out.hr, HR_S_OK);
    std::u16string failure = errorMessage(out);
    return failure.empty() ? successMessage(out) : failure;
  }
  static std::u16string rows(const std::string& data) {
    return utf16("{id:'q',data:" + data + "}");
  }

  // What the table must hold: the length of each committed row's text.
  std::u16string committedRows() const {
    std::string data = "[";
    for (const auto& [id, length] : committed_) {
      if (data.size() > 1) data += ',';
      data += "{\"id\":" + std::to_string(id) + ",\"n\":" + std::to_string(length) + "}";
    }
    return rows(data + "]");
  }
  std::string insert(int id, std::size_t length) {
    std::string body(length, static_cast<char>('a' + id % 26));
    return "INSERT INTO t VALUES(" + std::to_string(id) + ",'" + body + "')";
  }

  // The integrity check and the rows, through a connection of its own, in
  // the form of the service's answers.
  std::u16string readAfresh(const std::string& name) {
    std::optional<std::u16string> data = platform::userDataFolder();
    if (!data) return u"no data folder";
    std::string path = utf8(platform::pathJoin(*data, utf16("Tavrine/db/" + name)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      return u"cannot open";
    }
    std::string found;
    std::string listed = "[";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
      found = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    if (sqlite3_prepare_v2(db, "SELECT id, length(body) FROM t ORDER BY id", -1, &stmt, nullptr) ==
        SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (listed.size() > 1) listed += ',';
        listed += "{\"id\":" + std::to_string(sqlite3_column_int(stmt, 0)) +
                  ",\"n\":" + std::to_string(sqlite3_column_int(stmt, 1)) + "}";
      }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (found != "ok") return utf16("integrity check: " + found);
    return rows(listed + "]");
  }

  std::string handle_;
  std::map<int, std::size_t> committed_;
};

TEST_F(StorageFaultTest, FullDiskFailsTheWriteAndKeepsTheCommittedRows) {
  // Each failing change needs more than the largest room left: a row of
  // 48 KiB spans a dozen pages.
  constexpr std::size_t ROW = 48 * 1024;
  const std::size_t rooms[] = {0, 100, 512, 4096, 4096 + 600, 3 * 4096 + 7, 40000};
  for (const char* journal : JOURNALS) {
    SCOPED_TRACE(journal);
    committed_.clear();
    open(std::string("faults-") + journal);
    if (HasFatalFailure()) return;
    EXPECT_EQ(sql(std::string("PRAGMA journal_mode=") + journal),
              rows(std::string("[{\"journal_mode\":\"") + (journal[0] == 'W' ? "wal" : "delete") +
                   "\"}]"));
    ASSERT_EQ(sql("CREATE TABLE t(id INTEGER PRIMARY KEY, body TEXT)"), rows("''"));
    int next = 1;
    for (; next <= 3; ++next) {
      ASSERT_EQ(sql(insert(next, ROW)), rows("[]"));
      committed_[next] = ROW;
    }
    for (std::size_t room : rooms) {
      SCOPED_TRACE("room " + std::to_string(room));
      {
        FullDisk disk(room);
        ASSERT_GT(disk.replaced(), 0);
        // One statement on its own, then one change that spans statements.
        EXPECT_EQ(sql(insert(next++, ROW)), DATABASE_ERROR);
        EXPECT_EQ(sql("UPDATE t SET body = body || 'x' WHERE id = 1"), DATABASE_ERROR);
        EXPECT_EQ(sql("BEGIN"), rows("[]"));
        sql(insert(next++, ROW));
        sql("DELETE FROM t WHERE id = 2");
        EXPECT_EQ(sql("COMMIT"), DATABASE_ERROR);
      }
      sql("ROLLBACK");  // of what a failed commit may have left open
      // The file as a connection of its own finds it, as after a restart.
      EXPECT_EQ(readAfresh(std::string("faults-") + journal), committedRows());
      EXPECT_EQ(sql("PRAGMA integrity_check"), rows("[{\"integrity_check\":\"ok\"}]"));
      EXPECT_EQ(sql("SELECT id, length(body) AS n FROM t ORDER BY id"), committedRows());
      // With room again the database takes changes as before.
      ASSERT_EQ(sql(insert(next, 100)), rows("[]"));
      committed_[next++] = 100;
    }
  }
}

}  // namespace
}  // namespace tav::test
