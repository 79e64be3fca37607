// Loads the backend modules of platform/linux/modules.h, once each.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/build_id.h"
#include "platform/linux/modules.h"
#include "platform/log.h"

namespace tav::platform::modules {

namespace {

struct Slot {
  const char* file;  // libtavrine-<name>.so
  std::atomic<const void*> table{nullptr};
  bool tried = false;  // under g_loading
};

Slot g_ui{"libtavrine-gtk.so"};
Slot g_http{"libtavrine-http.so"};
Slot g_capture{"libtavrine-capture.so"};
Slot g_mime{"libtavrine-mime.so"};
std::mutex g_loading;

std::string executableFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The folders the dynamic loader would search for a library the program
// itself needs (its run path first: the build tree's tests), asked of the
// loader rather than left to dlopen, which searches the run path of its
// caller, and a sanitizer's runtime calls it in the program's place.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  void* program = dlopen(nullptr, RTLD_LAZY);
  Dl_serinfo size;
  if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return folders;
  std::vector<char> room(size.dls_size);
  auto* info = reinterpret_cast<Dl_serinfo*>(room.data());
  *info = size;
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 &&
      dlinfo(program, RTLD_DI_SERINFO, info) == 0)
    for (unsigned i = 0; i < info->dls_cnt; ++i)
      folders.emplace_back(info->dls_serpath[i].dls_name);
  return folders;
}

// RTLD_LOCAL: a module's symbols stay its own; every call goes through its
// table. The first file found is the module: one that does not load is
// not passed over for another.
void* openModule(const char* file, std::string& why) {
  std::vector<std::string> folders;
  if (std::string exe = executableFolder(); !exe.empty()) {
    folders.push_back(exe + "/tavrine-modules");
    folders.push_back(exe + "/../lib/tavrine/modules");
  }
  for (std::string& folder : searchFolders()) folders.push_back(std::move(folder));
  for (const std::string& folder : folders) {
    std::string path = folder + "/" + file;
    if (access(path.c_str(), F_OK) != 0) continue;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    why = dlerror();
    return nullptr;
  }
  why = "not found";
  return nullptr;
}

const void* loadInto(Slot& slot) {
  static Host host{
#ifdef TAVRINE_FAULT_INJECTION
      &sys::calls()
#else
      nullptr
#endif
  };
  std::string why;
  void* handle = openModule(slot.file, why);
  if (!handle) {
    logFailure("module", slot.file, why);
    return nullptr;
  }
  // Never closed: the tables, and objects the module made, stay in use.
  const auto* build = static_cast<const char*>(dlsym(handle, BUILD));
  if (!build || std::strcmp(build, TAVRINE_BUILD_ID) != 0) {
    logFailure("module", slot.file, "of another build");
    return nullptr;
  }
  auto entry = reinterpret_cast<Entry>(dlsym(handle, ENTRY));
  const void* table = entry ? entry(&host) : nullptr;
  if (!table) logFailure("module", slot.file, "no entry");
  return table;
}

const void* get(Slot& slot) {
  if (const void* table = slot.table.load(std::memory_order_acquire)) return table;
  std::lock_guard lock(g_loading);
  if (!slot.tried) {
    slot.tried = true;
    slot.table.store(loadInto(slot), std::memory_order_release);
  }
  return slot.table.load(std::memory_order_relaxed);
}

}  // namespace

const Ui* ui() { return static_cast<const Ui*>(get(g_ui)); }
const Http* http() { return static_cast<const Http*>(get(g_http)); }
const Capture* capture() { return static_cast<const Capture*>(get(g_capture)); }
const Mime* mime() { return static_cast<const Mime*>(get(g_mime)); }

const Capture* captureIfLoaded() {
  return static_cast<const Capture*>(g_capture.table.load(std::memory_order_acquire));
}

const Ui* uiIfCheap() {
  if (const void* table = g_ui.table.load(std::memory_order_acquire))
    return static_cast<const Ui*>(table);
  // GTK's display library in the process already: the module adds little.
  void* gdk = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (!gdk) return nullptr;
  dlclose(gdk);  // only the reference NOLOAD took
  return ui();
}

}  // namespace tav::platform::modules
