/*
 * Maps an existing regular file whole, shared and writable, so that writes through the span reach
 * the file itself. One heap object holds descriptor and mapping; the span must not be used after
 * it is closed.
 */
#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/handle.h"
#include "platform/syscalls.h"
#include "text/utf.h"

namespace tav::platform {

struct MappedFile {
  Fd fd;
  // MAP_FAILED stands for no mapping: an object dropped before mmap succeeds skips munmap.
  void* base = MAP_FAILED;
  std::size_t size = 0;
  ~MappedFile() {
    if (base != MAP_FAILED) ::munmap(base, size);
  }
};

void mappedFileClose(MappedFile* file) { delete file; }

MappedFileHandle mapFileReadWrite(std::u16string_view path) {
  std::string p = text::utf16ToUtf8(path);
  MappedFileHandle file(new MappedFile);
  file->fd.reset(sys::open(p.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  if (!file->fd) return nullptr;
  struct stat st {};
  // Size 0 is refused here, as mmap rejects a zero length.
  if (::fstat(file->fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return nullptr;
  if (static_cast<std::uintmax_t>(st.st_size) > SIZE_MAX) return nullptr;
  std::size_t size = static_cast<std::size_t>(st.st_size);
  void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file->fd.get(), 0);
  if (base == MAP_FAILED) return nullptr;
  file->base = base;
  file->size = size;
  return file;
}

std::span<std::uint8_t> mappedBytes(MappedFile& file) {
  return {static_cast<std::uint8_t*>(file.base), file.size};
}

}  // namespace tav::platform
