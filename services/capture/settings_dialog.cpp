#include "services/capture/settings_dialog.h"

#include "platform/capture.h"
#include "platform/capture_dialog.h"
#include "services/capture/capture_settings.h"
#include "services/capture/native_format.h"
#include "text/utf.h"

namespace tav::capture {

namespace {

// Borrows the caller's lists and lives on the stack of showCaptureSettingsDialog, so it is valid
// only while that modal call runs.
struct DialogState {
  CaptureMode mode;
  const CaptureSettingsChoices* lists;
};

std::vector<std::u16string> cameraNames(const CaptureSettingsChoices& lists) {
  std::vector<std::u16string> names;
  for (const CaptureCamera& c : lists.cameras) names.push_back(c.name);
  return names;
}

platform::CaptureDialogList namesList(std::vector<std::u16string> names,
                                      std::u16string_view stored) {
  platform::CaptureDialogList list;
  // The choice comes before the move on the next line, which empties names.
  list.selected = chooseByName(names, stored);
  list.entries = std::move(names);
  return list;
}

// The camera is opened by name as a pipeline would open it: the last
// listed camera the name matches, else the first. Its one video stream
// gives the progressive formats.
platform::CaptureDialogList resolutionsFor(const DialogState& s, std::u16string_view camera) {
  platform::CaptureDialogList out;
  std::optional<std::size_t> i = chooseByName(cameraNames(*s.lists), camera);
  // No index means no camera to take formats from, so the returned list stays empty.
  if (!i) return out;
  ResolutionList list;
  // MODE_VIDEO looks for the remembered video resolution, any other mode for the photo one.
  appendResolutionStream(
      list, s.lists->cameras[*i].formats,
      captureSetting(s.mode == MODE_VIDEO ? SETTING_VIDEO_RESOLUTION : SETTING_PHOTO_RESOLUTION));
  out.entries = std::move(list.entries);
  out.selected = list.selected;
  return out;
}

platform::CaptureDialogList refill(void* context, std::u16string_view camera) {
  return resolutionsFor(*static_cast<DialogState*>(context), camera);
}

platform::CaptureDialogPlace place(int ownerLeft, int ownerTop, int ownerWidth, int ownerHeight,
                                   int width, int height) {
  DialogPosition p = dialogPosition(ownerLeft, ownerTop, ownerWidth, ownerHeight, width, height);
  return {p.x, p.y};
}

bool ok(void* context, const platform::CaptureDialogTexts& t) {
  const auto& s = *static_cast<DialogState*>(context);
  // The texts are passed by position, with the encoder before the resolution.
  return storeDialogChoices(s.mode, {t.camera, t.microphone, t.encoder, t.resolution});
}

}  // namespace

CaptureSettingsChoices listCaptureChoices() {
  CaptureSettingsChoices lists;
  for (const platform::CaptureDevice& d :
       platform::listCaptureDevices(platform::DeviceKind::VIDEO)) {
    // The converted formats are kept with the camera, so a later refill of the resolutions needs
    // no new device query.
    CaptureCamera camera{d.name, {}};
    for (const platform::NativeFormat& f : d.formats) camera.formats.push_back(coreFormat(f));
    lists.cameras.push_back(std::move(camera));
  }
  for (const platform::CaptureDevice& d : platform::listCaptureDevices(platform::DeviceKind::AUDIO))
    lists.microphones.push_back(d.name);
  for (const platform::EncoderInfo& e : platform::listEncoders(platform::EncoderKind::H264))
    lists.encoders.push_back(e.name);
  return lists;
}

int showCaptureSettingsDialog(void* owner, CaptureMode mode, const CaptureSettingsChoices& lists) {
  DialogState state{mode, &lists};
  platform::CaptureDialogContent content;
  content.camera = namesList(cameraNames(lists), captureSetting(SETTING_VIDEO_DEVICE));
  content.microphone = namesList(lists.microphones, captureSetting(SETTING_AUDIO_DEVICE));
  // Takes the same stored name as the camera list, so the resolutions shown first belong to the
  // camera selected there.
  content.resolution = resolutionsFor(state, captureSetting(SETTING_VIDEO_DEVICE));
  content.encoder = namesList(lists.encoders, captureSetting(SETTING_VIDEO_ENCODER));
  DialogListsEnabled enabled = dialogListsEnabled(mode, !lists.cameras.empty(),
                                                  !lists.microphones.empty());
  // The flags are set only now because the assignments above replace each list whole, its enabled
  // flag included.
  content.camera.enabled = enabled.camera;
  content.microphone.enabled = enabled.microphone;
  content.resolution.enabled = enabled.resolution;
  content.encoder.enabled = enabled.encoder;

  platform::CaptureDialogRules rules;
  rules.context = &state;
  rules.resolutions = refill;
  rules.place = place;
  rules.ok = ok;
  return platform::runCaptureSettingsDialog(owner, content, rules).value_or(0);
}

}  // namespace tav::capture
