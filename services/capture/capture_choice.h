// Which listed device, encoder or camera format a remembered choice
// picks, and the rules of the settings dialog that need no window.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "services/capture/capture_format.h"

namespace tav::capture {

// Cameras, microphones and encoders: the last name that settingMatches the
// stored text, else the first; nothing when the list is empty.
std::optional<std::size_t> chooseByName(std::span<const std::u16string> names,
                                        std::u16string_view stored);

// The camera format of a pipeline: the first progressive format whose
// description settingMatches the preferred text, else format 0 whatever
// its interlacing (also for an empty list: the caller checks the count).
std::size_t chooseFormat(std::span<const CaptureFormat> formats, std::u16string_view preferred);

// The dialog's resolution list: the descriptions of the progressive
// formats in order, with the last one matching the preferred text
// selected; after each stream, entry 0 when nothing is selected yet.
struct ResolutionList {
  std::vector<std::u16string> entries;
  std::optional<std::size_t> selected;
};
void appendResolutionStream(ResolutionList& list, std::span<const CaptureFormat> formats,
                            std::u16string_view preferred);

enum CaptureMode : int { MODE_PHOTO = 0, MODE_VIDEO = 1 };

// Which of the dialog's four lists can be used.
struct DialogListsEnabled {
  bool camera, microphone, resolution, encoder;
  friend bool operator==(const DialogListsEnabled&, const DialogListsEnabled&) = default;
};
DialogListsEnabled dialogListsEnabled(CaptureMode mode, bool haveCamera, bool haveMicrophone);

// The dialog's top-left corner against its owner's window rectangle: 15/16
// of the free width across, 1/8 of the free height down, both divisions
// truncating toward zero.
struct DialogPosition {
  int x, y;
  friend bool operator==(const DialogPosition&, const DialogPosition&) = default;
};
DialogPosition dialogPosition(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight,
                              int width, int height);

// OK: the four list texts stored in this order (the resolution into the
// mode's setting); true when any of them changed a setting.
struct DialogTexts {
  std::u16string_view camera, microphone, encoder, resolution;
};
bool storeDialogChoices(CaptureMode mode, const DialogTexts& texts);

}  // namespace tav::capture
