// The "Capture Settings" dialog: four drop-down lists (camera, microphone,
// resolution, encoder) with their labels and OK / Cancel, 350 × 130
// dialog units of an 8-point "MS Shell Dlg". The window only shows lists
// and reports; what fills them, what a change of camera puts in the
// resolution list, where the dialog goes and what OK stores are the
// capture service's rules, handed in as plain data and callbacks.
// Linux: GTK (platform/linux/capture/capture_dialog.cpp); Windows: the
// program's dialog resource (platform/win32/capture_dialog.cpp, capture.rc).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resource_ids.h"

namespace tav::platform {

// Control numbers, as the dialog resource numbers them.
inline constexpr int CAPTURE_DIALOG_OK = 1;
inline constexpr int CAPTURE_DIALOG_CANCEL = 2;
inline constexpr int CAPTURE_DIALOG_CAMERA = CONTROL_CAPTURE_CAMERA;
inline constexpr int CAPTURE_DIALOG_MICROPHONE = CONTROL_CAPTURE_MICROPHONE;
inline constexpr int CAPTURE_DIALOG_RESOLUTION = CONTROL_CAPTURE_RESOLUTION;
inline constexpr int CAPTURE_DIALOG_ENCODER = CONTROL_CAPTURE_ENCODER;

// One drop-down list: its entries in the order they are added, the
// selected one (none: the list shows no text) and whether it can be used.
struct CaptureDialogList {
  std::vector<std::u16string> entries;
  std::optional<std::size_t> selected;
  bool enabled = true;
};

struct CaptureDialogContent {
  CaptureDialogList camera, microphone, resolution, encoder;
};

// The lists' texts at OK, at most 80 characters each; empty for a list
// without a selection. Disabled lists are read too.
struct CaptureDialogTexts {
  std::u16string camera, microphone, encoder, resolution;
};

struct CaptureDialogPlace {
  int x, y;
};

struct CaptureDialogRules {
  void* context = nullptr;
  // The resolution list for the camera of this name (the camera list's
  // text, at most 80 characters), when the camera list's selection
  // changes; its `enabled` is not used.
  CaptureDialogList (*resolutions)(void* context, std::u16string_view camera) = nullptr;
  // The dialog's top-left corner from its owner's window rectangle and
  // its own window size (the size stays).
  CaptureDialogPlace (*place)(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight,
                              int width, int height) = nullptr;
  // OK: stores the texts; true when any setting changed.
  bool (*ok)(void* context, const CaptureDialogTexts& texts) = nullptr;
};

// Shows the dialog modally over `owner` (a top-level window of the
// platform; null: placed against the screen's work area) and returns when
// it ends: 1 when OK changed a setting, 0 for OK without a change, for
// Cancel, Escape and the close box (nothing is stored then). Nothing when
// the dialog cannot be shown.
std::optional<int> runCaptureSettingsDialog(void* owner, const CaptureDialogContent& content,
                                            const CaptureDialogRules& rules);

}  // namespace tav::platform
