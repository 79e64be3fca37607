// The open databases of the Storage service: one entry per name, each with
// its connection and the handle the page uses to name it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/storage/sqlite_handles.h"

namespace tav {

struct OpenDatabase {
  Connection connection;
  std::u16string name;
  std::int32_t handle;
};

// A name the page may give: not empty, no path separator or drive colon,
// not "." or "..", and no zero character (a file name cannot hold one, and
// SQLite would open the name cut short at it).
bool isPlainFileName(std::u16string_view name);

OpenDatabase* findDatabaseByName(std::u16string_view name);
OpenDatabase* findDatabaseByHandle(std::int32_t handle);
bool anyDatabaseOpen();
// Adds the connection under `name` and gives its new entry, with a handle
// no other open entry has.
OpenDatabase& addDatabase(Connection connection, std::u16string name);
// Takes the entry out of the list; its connection goes with the result.
std::optional<OpenDatabase> takeDatabase(std::u16string_view name);
// Closes every connection, newest first, and empties the list.
void closeAllDatabases();

}  // namespace tav
