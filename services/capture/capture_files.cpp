#include "services/capture/capture_files.h"

#include <ctime>

#include "bridge/results.h"
#include "services/capture/capture_settings.h"

namespace tav::capture {

namespace {

CaptureModule g_module;

void appendTwoDigits(std::u16string& out, int v) {
  if (v >= 0 && v < 10) out += u'0';
  appendDecimal(out, v);
}

}  // namespace

CaptureModule& captureModule() { return g_module; }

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
  g_module.tempFolder.assign(tempFolder.size() <= TEMP_FOLDER_CHARS ? tempFolder
                                                                    : std::u16string_view());
  g_module.tempFolderUrl = folderUrl(g_module.tempFolder);
  g_module.photoRequested.store(false);
}

const std::u16string& nameCaptureFile(const LocalTime& when, CaptureFileKind kind) {
  g_module.newFileName = captureFileNameAt(when, kind);
  g_module.captureFilePath = g_module.tempFolder + g_module.newFileName;
  if (g_module.captureFilePath.size() > CAPTURE_PATH_CHARS)
    g_module.captureFilePath.resize(CAPTURE_PATH_CHARS);
  return g_module.captureFilePath;
}

void captureFileMade() { g_module.captureFileName = g_module.newFileName; }

std::optional<std::u16string> claimPhotoRequest() {
  if (!g_module.photoRequested.load(std::memory_order_acquire)) return std::nullopt;
  return nameCaptureFile(localTimeNow(), FILE_PHOTO);
}

void finishPhotoRequest() { g_module.photoRequested.store(false, std::memory_order_release); }

void sendCaptureResult() {
  if (g_module.pendingCallbackId.empty()) return;
  std::u16string id = std::move(g_module.pendingCallbackId);
  g_module.pendingCallbackId.clear();
  sendSuccess(id, false, captureResultMessage(g_module.tempFolderUrl, g_module.captureFileName));
}

}  // namespace tav::capture
