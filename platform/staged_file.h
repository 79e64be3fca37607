// A file that replaces its target only once it is complete. The bytes go
// to a file of a passing name in the target's folder; commit() puts it to
// disk and moves it over the target in one step. Until then, and after
// any failure, the target is as it was (or still missing), so a transfer
// cut off half way or a disk that fills leaves no piece of the new content
// under the target's name. Replacing a file briefly needs room for both.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/handle.h"
#include "platform/status.h"

namespace tav::platform {

class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // An uncommitted file is removed.
  ~StagedFile();

  // Creates the passing file beside `target`. A link at the target is
  // followed: the file it names is the one replaced. Fails when the target
  // is a folder or its folder cannot take a new file.
  Status open(std::u16string_view target);
  // Writes all bytes (writeAll); fails when nothing is open.
  Status write(const void* bytes, std::size_t count);
  // Flushes the file to disk and moves it over the target. On failure the
  // passing file is removed and the target left as it was.
  Status commit();
  // Removes the passing file; the target is left as it was.
  void discard();

 private:
#ifdef _WIN32
  FileHandle file_;
#else
  Fd file_;
#endif
  std::u16string target_;
  std::u16string staging_;
};

}  // namespace tav::platform
