#include "platform/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/handle.h"
#include "platform/syscalls.h"
#include "text/utf.h"

namespace tav::platform {

std::optional<std::u16string> captureTempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string path = base && base[0] == '/' ? base : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  path += "tavrine-" + std::to_string(geteuid());
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // Whatever stands at the name now is checked through a descriptor of it,
  // so it cannot be swapped between the check and the use.
  Fd dir(sys::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return std::nullopt;
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
    return std::nullopt;
  if ((st.st_mode & 077) != 0 && ::fchmod(dir.get(), 0700) != 0) return std::nullopt;
  path += '/';
  return text::utf8ToUtf16(path);
}

}  // namespace tav::platform
