// Settings as a key file: $XDG_CONFIG_HOME/Halvo/Tavrine/settings.ini,
// group [Tavrine]. Every write replaces the file atomically.
#include "platform/settings.h"

#include <glib.h>
#include <glib/gstdio.h>

#include "platform/log.h"
#include "platform/utf.h"

namespace tav::platform {

struct SettingsStore {
  GKeyFile* file = g_key_file_new();
  std::string path;
  ~SettingsStore() { g_key_file_free(file); }
};

void SettingsStoreCloser::operator()(SettingsStore* s) const {
  std::unique_ptr<SettingsStore> owned(s);
}

namespace {
constexpr const char* kGroup = "Tavrine";

std::string settingsFolder() {
  gchar* dir = g_build_filename(g_get_user_config_dir(), "Halvo", "Tavrine", nullptr);
  std::string s = dir;
  g_free(dir);
  return s;
}
}  // namespace

SettingsHandle settingsOpen(bool* existed) {
  std::string folder = settingsFolder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    logFailure("settings folder", utf8ToUtf16(folder), Status::lastError(Operation::MAKE_FOLDER));
    return nullptr;
  }
  SettingsHandle h(std::make_unique<SettingsStore>().release());
  h->path = folder + "/settings.ini";
  bool there = g_file_test(h->path.c_str(), G_FILE_TEST_EXISTS);
  if (there) {
    GError* err = nullptr;
    if (!g_key_file_load_from_file(h->file, h->path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &err)) {
      // A damaged file reads as empty; the next write replaces it.
      g_clear_error(&err);
    }
  } else {
    // Create the store itself, as opening a registry key would.
    gsize len = 0;
    gchar* data = g_key_file_to_data(h->file, &len, nullptr);
    GError* err = nullptr;
    bool ok = g_file_set_contents(h->path.c_str(), data, static_cast<gssize>(len), &err);
    g_free(data);
    if (!ok) {
      logFailure("settings store", h->path, err ? err->message : "cannot be written");
      g_clear_error(&err);
      return nullptr;
    }
  }
  if (existed) *existed = there;
  return h;
}

std::optional<std::u16string> settingsRead(SettingsStore& s, std::u16string_view name,
                                           std::size_t maxChars) {
  std::string key = utf16ToUtf8(name);
  gchar* value = g_key_file_get_string(s.file, kGroup, key.c_str(), nullptr);
  if (!value) return std::nullopt;
  std::u16string text = utf8ToUtf16(value);
  g_free(value);
  if (text.size() > maxChars) return std::nullopt;
  return text;
}

bool settingsWrite(SettingsStore& s, std::u16string_view name, std::u16string_view value) {
  std::string key = utf16ToUtf8(name);
  std::string v = utf16ToUtf8(value);
  g_key_file_set_string(s.file, kGroup, key.c_str(), v.c_str());
  GError* err = nullptr;
  // g_key_file_save_to_file writes a temporary file and renames it over.
  bool ok = g_key_file_save_to_file(s.file, s.path.c_str(), &err);
  g_clear_error(&err);
  return ok;
}

}  // namespace tav::platform
