#include "services/capture/capture_service.h"

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/action_table.h"
#include "bridge/host.h"
#include "platform/capture.h"
#include "platform/capture_window.h"
#include "platform/log.h"
#include "platform/temp_folder.h"
#include "services/capture/capture_files.h"
#include "services/capture/capture_settings.h"
#include "services/capture/movie_duration.h"
#include "services/capture/native_format.h"
#include "services/capture/photo_rows.h"
#include "services/capture/settings_dialog.h"
#include "text/utf.h"

namespace tav {

namespace capture {

namespace {

constexpr int PHOTO_QUALITY = 85;

// Kept between a pipeline's stop and the correction of its file.
std::int64_t g_elapsed = 0;
// The pipeline started last is a recording, named and not yet stopped.
bool g_recording = false;
// The recording stopped last made its file.
bool g_movieMade = false;
// The default stride of the format the running pipeline's camera uses;
// written before the pipeline starts, read by the frame thread.
std::int32_t g_chosenStride = 0;

// Declared ahead because the calls are circular: a step opens the window with onCommand and
// onDestroyed, and both of those run steps.
void runSteps(const StepList& steps);

// Without a private folder nothing is written: a bare file name would land
// in whatever folder the process runs in.
bool canWriteFiles() { return !captureState().tempFolder.empty(); }

bool writePhoto(const std::u16string& path, const platform::RgbFrame& frame) {
  if (!canWriteFiles()) {
    platform::logFailure("Capture photo", text::utf16ToUtf8(path), "no temporary folder");
    return false;
  }
  PhotoRows rows = photoRows(frame.width, frame.height, g_chosenStride);
  if (!frame.pixels || frame.height == 0 || frame.size < rows.rowLength * frame.height) {
    platform::logFailure("Capture photo", text::utf16ToUtf8(path),
                         "the frame holds fewer bytes than its size needs");
    return false;
  }
  return platform::writeJpegFile(path, frame.width, frame.height, frame.pixels + rows.firstRow,
                                 rows.stride, PHOTO_QUALITY);
}

// The frame thread's step for the one frame taken after the photo button.
// A photo that could not be written is not named in the result.
void photoStep(void*, const platform::RgbFrame& frame) {
  std::optional<std::u16string> path = claimPhotoRequest();
  if (!path) return;
  if (writePhoto(*path, frame)) captureFileMade();
  finishPhotoRequest();
}

// Keeps the order of the list, so an index chosen among the names also picks the device.
std::vector<std::u16string> deviceNames(const std::vector<platform::CaptureDevice>& devices) {
  std::vector<std::u16string> names;
  names.reserve(devices.size());
  for (const platform::CaptureDevice& d : devices) names.push_back(d.name);
  return names;
}

// The remembered camera (or the first) and its format for the mode.
void chooseCamera(platform::PipelineRequest& r, CaptureMode mode) {
  std::vector<platform::CaptureDevice> cameras = platform::listCaptureDevices(
      platform::DeviceKind::VIDEO);
  std::optional<std::size_t> i = chooseByName(deviceNames(cameras),
                                              captureSetting(SETTING_VIDEO_DEVICE));
  // Without a camera the request keeps its default source and format, and startPipelineOf starts
  // it all the same.
  if (!i) return;
  const platform::CaptureDevice& camera = cameras[*i];
  r.camera = camera.source;
  if (camera.formats.empty()) return;
  std::vector<CaptureFormat> formats;
  for (const platform::NativeFormat& f : camera.formats) formats.push_back(coreFormat(f));
  const std::u16string& preferred = captureSetting(mode == MODE_VIDEO ? SETTING_VIDEO_RESOLUTION
                                                                      : SETTING_PHOTO_RESOLUTION);
  // formats was filled in the order of camera.formats, so the chosen index fits both.
  r.format = camera.formats[chooseFormat(formats, preferred)];
}

void chooseRecording(platform::PipelineRequest& r) {
  std::vector<platform::CaptureDevice> mics = platform::listCaptureDevices(
      platform::DeviceKind::AUDIO);
  if (std::optional<std::size_t> i = chooseByName(deviceNames(mics),
                                                  captureSetting(SETTING_AUDIO_DEVICE)))
    r.microphone = mics[*i].source;
  std::vector<platform::EncoderInfo> video = platform::listEncoders(platform::EncoderKind::H264);
  std::vector<std::u16string> names;
  names.reserve(video.size());
  for (const platform::EncoderInfo& e : video) names.push_back(e.name);
  if (std::optional<std::size_t> i = chooseByName(names, captureSetting(SETTING_VIDEO_ENCODER)))
    r.videoEncoder = video[*i].id;
  std::vector<platform::EncoderInfo> audio = platform::listEncoders(platform::EncoderKind::AAC);
  if (!audio.empty()) r.audioEncoder = audio.front().id;
  const std::u16string& path = nameCaptureFile(localTimeNow(), FILE_MOVIE);
  if (canWriteFiles())
    r.outputPath = path;
  else
    platform::logFailure("Capture recording", text::utf16ToUtf8(path), "no temporary folder");
}

void startPipelineOf(platform::PipelineKind kind) {
  CaptureState& m = captureState();
  platform::PipelineRequest r;
  r.kind = kind;
  chooseCamera(r, kind == platform::PIPELINE_RECORDING ? MODE_VIDEO : m.window.mode);
  if (kind == platform::PIPELINE_RECORDING) chooseRecording(r);
  if (kind == platform::PIPELINE_PHOTO_PREVIEW) r.photoStep = photoStep;
  r.preview = platform::PreviewSink::FRAMES;
  r.previewNotify = platform::capturePreviewArrived;
  r.previewWindow = platform::capturePreviewArea();
  g_chosenStride = r.format.defaultStride;
  g_recording = kind == platform::PIPELINE_RECORDING;
  platform::startPipeline(r);
}

void onCommand(int command) {
  runSteps(runCommand(captureState().window, ToolbarCommand(command)));
}
void onDestroyed() { runSteps(windowDestroyed(captureState().window)); }

bool openWindow() {
  std::vector<platform::CaptureToolButton> buttons;
  for (const ToolbarButton& b : toolbarButtons(captureState().window.mode))
    buttons.push_back({b.image, b.command, b.hiddenAtFirst});
  const HostInterface* h = host();
  void* main = h && h->mainWindow ? h->mainWindow() : nullptr;
  return platform::openCaptureWindow(main, buttons, CMD_SETTINGS, {onCommand, onDestroyed});
}

void updateToolbar() {
  const CaptureWindow& w = captureState().window;
  for (const ToolbarButton& b : toolbarButtons(w.mode))
    if (std::optional<ButtonState> s = buttonState(w, b.command))
      platform::setCaptureButton(b.command, s->shown, s->enabled);
}

void runSteps(const StepList& steps) {
  CaptureState& m = captureState();
  for (CaptureStep step : steps) {
    switch (step) {
      case STEP_NONE: break;
      case STEP_OPEN_WINDOW:
        // No window to show (no main window, as in the console): the
        // request ends as a window closed at once would end it.
        if (!openWindow()) return runSteps(windowDestroyed(m.window));
        break;
      case STEP_STOP_PIPELINE:
        g_elapsed = platform::stopPipeline();
        // A photo asked for and not taken ends with its preview.
        finishPhotoRequest();
        // A recording that made no file (why is logged) is not named.
        if (g_recording) {
          g_movieMade = platform::recordingFileMade();
          if (g_movieMade) captureFileMade();
        }
        g_recording = false;
        break;
      case STEP_FIX_MOVIE_DURATION:
        if (g_movieMade) fixMovieDuration(m.captureFilePath, g_elapsed);
        g_movieMade = false;
        break;
      case STEP_UPDATE_TOOLBAR: updateToolbar(); break;
      case STEP_START_PHOTO_PREVIEW: startPipelineOf(platform::PIPELINE_PHOTO_PREVIEW); break;
      case STEP_START_VIDEO_PREVIEW: startPipelineOf(platform::PIPELINE_VIDEO_PREVIEW); break;
      case STEP_START_RECORDING: startPipelineOf(platform::PIPELINE_RECORDING); break;
      case STEP_REQUEST_PHOTO:
        m.photoRequested.store(true, std::memory_order_release);
        platform::requestPhoto();
        break;
      case STEP_SHOW_SETTINGS:
        showCaptureSettingsDialog(platform::captureWindowOwner(), m.window.mode,
                                  listCaptureChoices());
        return runSteps(settingsDialogEnded(m.window));
      case STEP_DESTROY_WINDOW: platform::destroyCaptureWindow(); break;
      case STEP_SEND_RESULT: sendCaptureResult(); break;
    }
  }
}

HResult startCapture(std::u16string_view callbackId, CaptureMode mode) {
  captureState().pendingCallbackId.assign(callbackId);
  runSteps(requestCapture(captureState().window, mode));
  return HR_S_OK;
}

HResult photo(std::u16string_view id) { return startCapture(id, MODE_PHOTO); }
HResult video(std::u16string_view id) { return startCapture(id, MODE_VIDEO); }
// Recognised, but there is no sound-only capture: the waiting request is
// dropped and nothing answers it.
HResult audio(std::u16string_view) {
  captureState().pendingCallbackId.clear();
  return HR_S_OK;
}

using ActionFn = HResult (*)(std::u16string_view callbackId);
constexpr NamedAction<ActionFn> CAMERA_ACTIONS[] = {{u"getPicture", photo}};
constexpr NamedAction<ActionFn> CAPTURE_ACTIONS[] = {
    {u"captureImage", photo}, {u"captureVideo", video}, {u"captureAudio", audio}};

template <std::size_t N>
HResult dispatch(const NamedAction<ActionFn> (&actions)[N], std::u16string_view callbackId,
                 std::u16string_view action) {
  // An unknown action leaves the waiting request untouched.
  if (ActionFn run = findAction(actions, action)) return run(callbackId);
  return HR_DISP_E_MEMBERNOTFOUND;
}

// The argument lists are not read.
HResult cameraExec(std::u16string_view callbackId, std::u16string_view action, std::u16string_view,
                   ResultSlot*) {
  return dispatch(CAMERA_ACTIONS, callbackId, action);
}
HResult captureExec(std::u16string_view callbackId, std::u16string_view action, std::u16string_view,
                    ResultSlot*) {
  return dispatch(CAPTURE_ACTIONS, callbackId, action);
}

// A pipeline still running at shutdown (a window the host never
// destroyed) ends with the process's services.
void captureClose() {
  if (platform::pipelineHeld()) platform::stopPipeline();
}

}  // namespace

int captureInit() {
  // No folder becomes an empty text, which canWriteFiles tests; start-up still succeeds, and
  // previews run without writing files.
  captureInitWith(platform::captureTempFolder().value_or(std::u16string()));
  return 0;
}

}  // namespace capture

// Camera has no start-up or close of its own: both services work on the module state that
// Capture's init prepares.
ServiceModule cameraService = {u"Camera", capture::cameraExec, nullptr, nullptr, nullptr};
ServiceModule captureService = {u"Capture", capture::captureExec, capture::captureInit,
                                capture::captureClose, nullptr};

}  // namespace tav
