#include "services/capture/capture_files.h"

#include <ctime>

#include "bridge/results.h"
#include "services/capture/capture_settings.h"

namespace tav::capture {

namespace {

CaptureState g_state;

void appendTwoDigits(std::u16string& out, int v) {
  if (v >= 0 && v < 10) out += u'0';
  appendDecimal(out, v);
}

}  // namespace

CaptureState& captureState() { return g_state; }

LocalTime localTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
#ifdef _WIN32
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// 7 March 2024, 09:05:02 gives "20240307-090502.jpg" for a photo; the padding makes names sort by
// time.
std::u16string captureFileNameAt(const LocalTime& w, CaptureFileKind kind) {
  std::u16string out;
  appendDecimal(out, w.year);
  appendTwoDigits(out, w.month);
  appendTwoDigits(out, w.day);
  out += u'-';
  appendTwoDigits(out, w.hour);
  appendTwoDigits(out, w.minute);
  appendTwoDigits(out, w.second);
  out += kind == FILE_PHOTO ? u".jpg" : u".mp4";
  return out;
}

std::u16string folderUrl(std::u16string_view folder) {
  std::u16string url = u"file://";
  url += folder;
  for (char16_t& c : url)
    if (c == u'\\') c = u'/';
  return url;
}

std::u16string captureResultMessage(std::u16string_view tempFolderUrl,
                                    std::u16string_view captureFileName) {
  std::u16string path(tempFolderUrl);
  path += captureFileName;
  std::u16string msg = u"[{fullPath: '";
  appendQuoted(msg, path, u'\'');
  msg += u"'}]";
  return msg;
}

void captureInitWith(std::u16string_view tempFolder) {
  loadCaptureSettings();
  g_state.tempFolder.assign(tempFolder.size() <= TEMP_FOLDER_CHARS ? tempFolder
                                                                   : std::u16string_view());
  g_state.tempFolderUrl = folderUrl(g_state.tempFolder);
  g_state.photoRequested.store(false);
}

const std::u16string& nameCaptureFile(const LocalTime& when, CaptureFileKind kind) {
  g_state.newFileName = captureFileNameAt(when, kind);
  g_state.captureFilePath = g_state.tempFolder + g_state.newFileName;
  if (g_state.captureFilePath.size() > CAPTURE_PATH_CHARS)
    g_state.captureFilePath.resize(CAPTURE_PATH_CHARS);
  return g_state.captureFilePath;
}

void captureFileMade() { g_state.captureFileName = g_state.newFileName; }

std::optional<std::u16string> claimPhotoRequest() {
  if (!g_state.photoRequested.load(std::memory_order_acquire)) return std::nullopt;
  return nameCaptureFile(localTimeNow(), FILE_PHOTO);
}

void finishPhotoRequest() { g_state.photoRequested.store(false, std::memory_order_release); }

void sendCaptureResult() {
  if (g_state.pendingCallbackId.empty()) return;
  std::u16string id = std::move(g_state.pendingCallbackId);
  g_state.pendingCallbackId.clear();
  sendSuccess(id, false, captureResultMessage(g_state.tempFolderUrl, g_state.captureFileName));
}

}  // namespace tav::capture
