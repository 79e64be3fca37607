#include "services/capture/capture_settings.h"

#include "platform/settings.h"

namespace tav::capture {

namespace {

CaptureSettings g_settings;

constexpr std::array<std::u16string_view, SETTING_FIELD_COUNT> VALUE_NAMES = {
    u"DefaultVideoCaptureDevice", u"DefaultAudioCaptureDevice", u"DefaultVideoEncoder",
    u"DefaultVideoResolution",    u"DefaultPhotoResolution",
};

}  // namespace

CaptureSettings& captureSettings() { return g_settings; }

const std::u16string& captureSetting(CaptureSettingField field) { return g_settings.fields[field]; }

std::u16string_view captureSettingName(CaptureSettingField field) { return VALUE_NAMES[field]; }

bool settingMatches(std::u16string_view candidate, std::u16string_view stored) {
  return stored.starts_with(candidate);
}

void loadCaptureSettings() {
  for (std::u16string& f : g_settings.fields) f.clear();
  bool existed = false;
  platform::SettingsHandle store = platform::settingsOpen(&existed);
  if (!store || !existed) return;
  for (std::size_t i = 0; i < SETTING_FIELD_COUNT; ++i) {
    if (auto value = platform::settingsRead(*store, VALUE_NAMES[i], SETTING_CHARS))
      g_settings.fields[i] = std::move(*value);
  }
}

bool storeCaptureSetting(CaptureSettingField field, std::u16string_view text) {
  std::u16string_view cut = text.substr(0, SETTING_CHARS);
  std::u16string& current = g_settings.fields[field];
  if (std::u16string_view(current).starts_with(cut)) return false;
  current.assign(cut);
  if (platform::SettingsHandle store = platform::settingsOpen(nullptr))
    platform::settingsWrite(*store, VALUE_NAMES[field], current);
  return true;
}

}  // namespace tav::capture
