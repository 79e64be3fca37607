// The five remembered capture choices and the rule that matches a listed
// device, encoder or format against one of them.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tav::capture {

// Settings hold at most this many characters.
inline constexpr std::size_t SETTING_CHARS = 80;

enum CaptureSettingField : std::size_t {
  SETTING_VIDEO_DEVICE = 0,
  SETTING_AUDIO_DEVICE = 1,
  SETTING_VIDEO_ENCODER = 2,
  SETTING_VIDEO_RESOLUTION = 3,
  SETTING_PHOTO_RESOLUTION = 4,
  SETTING_FIELD_COUNT = 5,
};

// One per process, each field empty until loaded; an empty field is no
// choice (the first device, encoder or format is used).
struct CaptureSettings {
  std::array<std::u16string, SETTING_FIELD_COUNT> fields;
};

CaptureSettings& captureSettings();
const std::u16string& captureSetting(CaptureSettingField field);

// The settings-store value that keeps the field, in load order.
std::u16string_view captureSettingName(CaptureSettingField field);

// True when `stored` begins with the whole of `candidate`, compared as
// 16-bit units with case. An empty candidate matches everything; a
// candidate longer than the stored text never matches.
bool settingMatches(std::u16string_view candidate, std::u16string_view stored);

// Reads the five values into the record, in table order. Values are read
// only when the store already existed; one that is missing, unreadable or
// longer than SETTING_CHARS leaves its field empty.
void loadCaptureSettings();

// Stores the first SETTING_CHARS characters of `text` into the field and
// the settings store, unless the field already begins with them (then
// nothing changes, and an empty text never changes anything). True when
// the field changed; a failed write is not reported.
bool storeCaptureSetting(CaptureSettingField field, std::u16string_view text);

}  // namespace tav::capture
