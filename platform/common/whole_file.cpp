/*
 * Moves whole files between disk and memory through a File, handing back the status of the first
 * step that fails; early returns leave closing to File's destructor.
 */
#include "platform/whole_file.h"

#include "platform/files.h"

namespace tav::platform {

Result<std::string> readWholeFile(std::u16string_view path) {
  File file;
  if (Status opened = file.open(path, File::READ_EXISTING); !opened) return opened;
  std::optional<std::uint64_t> size = file.size();
  if (!size) return Status::lastError(Operation::LOOK_UP);
  // This size is also the upper limit: bytes appended to the file afterwards are not read.
  std::string content(static_cast<std::size_t>(*size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    Result<std::size_t> got = file.read(content.data() + done, content.size() - done);
    if (!got) return got.status();
    if (*got == 0) break;  // the file shrank meanwhile: keep what was read
    done += *got;
  }
  content.resize(done);
  return content;
}

Status writeWholeFile(std::u16string_view path, std::string_view bytes) {
  File file;
  // Old content is gone once this succeeds, so a later failure can leave the file empty or
  // partial.
  if (Status opened = file.open(path, File::WRITE_REPLACE); !opened) return opened;
  if (Status written = file.write(bytes.data(), bytes.size()); !written) return written;
  return file.close();
}

}  // namespace tav::platform
