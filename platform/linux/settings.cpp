// Settings as a key file: $XDG_CONFIG_HOME/<settings path>/settings.ini
// (Halvo/Tavrine for the host's own application identifier), group
// [Tavrine]. Every write replaces the file atomically.
#include "platform/settings.h"

#include <glib.h>
#include <glib/gstdio.h>

#include "platform/app_identity.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "text/utf.h"

namespace tav::platform {

struct SettingsStore {
  Handle<GKeyFile, g_key_file_free> file{g_key_file_new()};
  std::string path;
};

void settingsClose(SettingsStore* s) { delete s; }

namespace {
constexpr const char* KEY_FILE_GROUP = "Tavrine";

std::string settingsFolder() {
  std::string relative = text::utf16ToUtf8(appSettingsPath());
  Handle<gchar, g_free> dir(g_build_filename(g_get_user_config_dir(), relative.c_str(), nullptr));
  return dir.get();
}
}  // namespace

SettingsHandle settingsOpen(bool* existed) {
  std::string folder = settingsFolder();
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    logFailure("settings folder", text::utf8ToUtf16(folder),
               Status::lastError(Operation::MAKE_FOLDER));
    return nullptr;
  }
  SettingsHandle h(new SettingsStore);
  h->path = folder + "/settings.ini";
  bool there = g_file_test(h->path.c_str(), G_FILE_TEST_EXISTS);
  if (there) {
    GError* err = nullptr;
    if (!g_key_file_load_from_file(h->file.get(), h->path.c_str(), G_KEY_FILE_KEEP_COMMENTS,
                                   &err)) {
      // A damaged file reads as empty; the next write replaces it.
      g_clear_error(&err);
    }
  } else {
    // Create the store itself, as opening a registry key would.
    gsize len = 0;
    Handle<gchar, g_free> data(g_key_file_to_data(h->file.get(), &len, nullptr));
    GError* err = nullptr;
    if (!g_file_set_contents(h->path.c_str(), data.get(), static_cast<gssize>(len), &err)) {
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
  std::string key = text::utf16ToUtf8(name);
  Handle<gchar, g_free> value(
      g_key_file_get_string(s.file.get(), KEY_FILE_GROUP, key.c_str(), nullptr));
  if (!value) return std::nullopt;
  std::u16string text = text::utf8ToUtf16(value.get());
  if (text.size() > maxChars) return std::nullopt;
  return text;
}

bool settingsWrite(SettingsStore& s, std::u16string_view name, std::u16string_view value) {
  std::string key = text::utf16ToUtf8(name);
  std::string v = text::utf16ToUtf8(value);
  g_key_file_set_string(s.file.get(), KEY_FILE_GROUP, key.c_str(), v.c_str());
  GError* err = nullptr;
  // g_key_file_save_to_file writes a temporary file and renames it over.
  bool ok = g_key_file_save_to_file(s.file.get(), s.path.c_str(), &err);
  g_clear_error(&err);
  return ok;
}

}  // namespace tav::platform
