/*
 * Keeps the open connections in one vector, in the order they were added, and finds an entry by
 * scanning for its name or handle. The finders and addDatabase give addresses inside that vector,
 * so a later add or take can leave them dangling. addDatabase does not look for an equal name: the
 * caller searches first to keep one entry per name.
 */
#include "services/storage/database_list.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tav {

namespace {

// Oldest first; the page opens a handful of databases at most, so a
// linear search is the whole index.
std::vector<OpenDatabase> g_databases;
std::int32_t g_nextHandle = 1;

std::int32_t newHandle() {
  for (;;) {
    std::int32_t h = g_nextHandle;
    // After the largest value the count restarts at 1, so handles stay positive; the search below
    // then skips numbers still in use.
    g_nextHandle = h == std::numeric_limits<std::int32_t>::max() ? 1 : h + 1;
    if (!findDatabaseByHandle(h)) return h;
  }
}

}  // namespace

bool isPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // The explicit length 4 keeps the zero character in the set; a view made from the pointer alone
  // would end before it.
  return name.find_first_of(std::u16string_view(u"\\/:\0", 4)) == std::u16string_view::npos;
}

OpenDatabase* findDatabaseByName(std::u16string_view name) {
  for (OpenDatabase& d : g_databases)
    if (d.name == name) return &d;
  return nullptr;
}

OpenDatabase* findDatabaseByHandle(std::int32_t handle) {
  for (OpenDatabase& d : g_databases)
    if (d.handle == handle) return &d;
  return nullptr;
}

bool anyDatabaseOpen() { return !g_databases.empty(); }

OpenDatabase& addDatabase(Connection connection, std::u16string name) {
  std::int32_t handle = newHandle();
  return g_databases.emplace_back(OpenDatabase{std::move(connection), std::move(name), handle});
}

std::optional<OpenDatabase> takeDatabase(std::u16string_view name) {
  auto it = std::find_if(g_databases.begin(), g_databases.end(),
                         [&](const OpenDatabase& d) { return d.name == name; });
  if (it == g_databases.end()) return std::nullopt;
  OpenDatabase taken = std::move(*it);
  g_databases.erase(it);
  return taken;
}

void closeAllDatabases() {
  while (!g_databases.empty()) g_databases.pop_back();
}

}  // namespace tav
