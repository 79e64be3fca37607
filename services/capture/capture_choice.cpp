/*
 * Turns remembered setting texts into list positions and writes the dialog's texts back to the
 * settings, with the dialog's placement and enabling rules alongside. Camera formats are compared
 * by their describeFormat text, and a choice without a match falls back to the first entry.
 */
#include "services/capture/capture_choice.h"

#include "services/capture/capture_settings.h"

namespace tav::capture {

std::optional<std::size_t> chooseByName(std::span<const std::u16string> names,
                                        std::u16string_view stored) {
  if (names.empty()) return std::nullopt;
  // The loop does not stop at a match: with matches at 1 and 3, the result is 3.
  std::size_t chosen = 0;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (settingMatches(names[i], stored)) chosen = i;
  return chosen;
}

// The index counts interlaced formats too, unlike ResolutionList's. If format 0 is interlaced and
// format 1 matches, this gives 1 while the dialog's entry is 0.
std::size_t chooseFormat(std::span<const CaptureFormat> formats, std::u16string_view preferred) {
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (formats[i].progressive && settingMatches(describeFormat(formats[i]), preferred)) return i;
  return 0;
}

void appendResolutionStream(ResolutionList& list, std::span<const CaptureFormat> formats,
                            std::u16string_view preferred) {
  for (const CaptureFormat& f : formats) {
    if (!f.progressive) continue;
    list.entries.push_back(describeFormat(f));
    if (settingMatches(list.entries.back(), preferred)) list.selected = list.entries.size() - 1;
  }
  if (!list.selected && !list.entries.empty()) list.selected = 0;
}

DialogListsEnabled dialogListsEnabled(CaptureMode mode, bool haveCamera, bool haveMicrophone) {
  DialogListsEnabled e{haveCamera, haveMicrophone, haveCamera, haveCamera};
  if (mode == MODE_PHOTO) e.microphone = e.encoder = false;
  return e;
}

DialogPosition dialogPosition(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight,
                              int width, int height) {
  // Multiplying first keeps the fraction, as 15 / 16 alone is 0. An owner at 100, 1000 wide, with
  // a dialog 200 wide gives 100 + 750 = 850.
  return {ownerLeft + (ownerWidth - width) * 15 / 16, ownerTop + (ownerHeight - height) / 8};
}

bool storeDialogChoices(CaptureMode mode, const DialogTexts& t) {
  bool changed = storeCaptureSetting(SETTING_VIDEO_DEVICE, t.camera);
  // Uses |= because || would skip the remaining stores after the first change.
  changed |= storeCaptureSetting(SETTING_AUDIO_DEVICE, t.microphone);
  changed |= storeCaptureSetting(SETTING_VIDEO_ENCODER, t.encoder);
  changed |= storeCaptureSetting(
      mode == MODE_VIDEO ? SETTING_VIDEO_RESOLUTION : SETTING_PHOTO_RESOLUTION, t.resolution);
  return changed;
}

}  // namespace tav::capture
