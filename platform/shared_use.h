// A claim on a folder that several running instances of the application
// share (the temporary file-system root): each instance holds a lock file
// beside the folder open while it runs (Linux: with a shared lock;
// Windows: opened for sharing), and only the last one to leave may remove
// the folder.
#pragma once
#include <string>
#include <string_view>

#include "platform/handle.h"

namespace tav::platform {

// The claim is dropped when the object goes.
class SharedUse {
 public:
  // Claims the folder at `path` (lock file: path + ".lock"); false when
  // the lock file cannot be opened or locked.
  bool claim(std::u16string_view path);
  // True when no other instance holds a claim. The claim stays held (now
  // alone) until release, so an instance starting meanwhile waits.
  bool lastUser();
  void release();

 private:
#ifdef _WIN32
  FileHandle file_;
  std::u16string lock_;
#else
  Fd file_;  // closing drops the lock
#endif
};

}  // namespace tav::platform
