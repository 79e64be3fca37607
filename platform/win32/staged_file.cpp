#include "platform/staged_file.h"

#include <windows.h>

#include <atomic>
#include <cwchar>

#include "platform/files.h"
#include "platform/syscalls.h"
#include "text/wide.h"

namespace tav::platform {

namespace {

// "C:\a\b.txt" gives "C:\a", and a bare name gives the current folder.
std::u16string folderOf(const std::u16string& path) {
  std::size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string(u".") : path.substr(0, slash);
}

// A hidden name that no other transfer of this or another process uses.
std::u16string stagingPath(const std::u16string& folder) {
  static std::atomic<unsigned> counter{0};
  unsigned mix = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^
                 static_cast<unsigned>(GetTickCount64()) ^ (counter.fetch_add(1) << 20);
  wchar_t name[32];
  std::swprintf(name, 32, L"\\.tavrine-%08x.part", mix);
  return folder + text::fromWide(name);
}

}  // namespace

StagedFile::~StagedFile() { discard(); }

Status StagedFile::open(std::u16string_view target) {
  discard();
  std::u16string path = pathWithLinksResolved(target).value_or(std::u16string(target));
  DWORD attributes = GetFileAttributesW(text::wide(path));
  // What the system answers for a folder opened to be written.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Status(Operation::OPEN, ERROR_ACCESS_DENIED);
  std::u16string folder = folderOf(path);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::u16string staging = stagingPath(folder);
    HANDLE h = sys::createFileW(text::wide(staging), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return Status::lastError(Operation::OPEN);
    }
    file_.reset(h);
    target_ = path;
    staging_ = staging;
    return Status();
  }
  return Status(Operation::OPEN, ERROR_FILE_EXISTS);
}

Status StagedFile::write(const void* bytes, std::size_t count) {
  if (!file_) return Status(Operation::WRITE, ERROR_INVALID_HANDLE);
  return writeAll(file_.get(), bytes, count);
}

Status StagedFile::commit() {
  if (!file_) return Status(Operation::FLUSH, ERROR_INVALID_HANDLE);
  Status done;
  if (!FlushFileBuffers(static_cast<HANDLE>(file_.get())))
    done = Status::lastError(Operation::FLUSH);
  if (!CloseHandle(static_cast<HANDLE>(file_.release())) && done)
    done = Status::lastError(Operation::CLOSE);
  if (done && !sys::moveFileExW(text::wide(staging_), text::wide(target_),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    done = Status::lastError(Operation::MOVE);
  if (!done) {
    discard();
    return done;
  }
  staging_.clear();
  return Status();
}

void StagedFile::discard() {
  file_.reset();
  if (!staging_.empty()) DeleteFileW(text::wide(staging_));
  staging_.clear();
}

}  // namespace tav::platform
