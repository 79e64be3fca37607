// The capture services' state that outlives one capture window: the
// waiting request, the temporary folder, the name of the last file
// captured and the photo request; and the result that answers a request.
#pragma once
#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "services/capture/capture_window.h"

namespace tav::capture {

// Limits of the folder and file texts, terminators not counted.
inline constexpr std::size_t TEMP_FOLDER_CHARS = 238;
inline constexpr std::size_t CAPTURE_PATH_CHARS = 254;

struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime localTimeNow();

enum CaptureFileKind { FILE_PHOTO, FILE_MOVIE };
// "%d%02d%02d-%02d%02d%02d" and ".jpg" or ".mp4": 20130504-090807.jpg.
std::u16string captureFileNameAt(const LocalTime& when, CaptureFileKind kind);
// "file://" and the folder, every backslash then a slash:
// C:\Users\user\AppData\Local\Temp\ gives file://C:/Users/user/AppData/Local/Temp/.
std::u16string folderUrl(std::u16string_view folder);
// The message of the answer: [{fullPath: '…'}] with the URL and the file
// name quoted together for a single-quoted literal.
std::u16string captureResultMessage(std::u16string_view tempFolderUrl,
                                    std::u16string_view captureFileName);

struct CaptureState {
  // The request waiting for the window to close; empty when none.
  std::u16string pendingCallbackId;
  // The window's state and mode (the mode is set when it opens).
  CaptureWindow window;
  // Ends with a path separator; empty when the platform gave none.
  std::u16string tempFolder;
  std::u16string tempFolderUrl;
  // The last file captured, which the result names: the file of a
  // capture becomes it only once it was made (the photo written, the
  // recording stopped with its file), so a failed capture leaves the
  // earlier one. The name and path of the capture under way are written
  // where it begins. All three are written on the UI thread for a
  // recording and on the frame thread for a photo, and read on the UI
  // thread only after the pipeline has stopped, which ends the frame
  // thread's use.
  std::u16string captureFileName;
  std::u16string newFileName;
  std::u16string captureFilePath;
  // Set on the UI thread only; tested and cleared on the frame thread.
  std::atomic<bool> photoRequested{false};
};
CaptureState& captureState();

// Start-up: loads the settings and takes the temporary folder (one longer
// than TEMP_FOLDER_CHARS counts as none), building its URL. The file name
// of an earlier capture is kept.
void captureInitWith(std::u16string_view tempFolder);

// Names a new capture file from the time: newFileName and
// captureFilePath (cut to CAPTURE_PATH_CHARS). Returns the path.
const std::u16string& nameCaptureFile(const LocalTime& when, CaptureFileKind kind);
// The file named last was made: it becomes the last file captured.
void captureFileMade();

// The frame thread's step for every frame: with no photo asked for,
// nothing after one test of the flag; otherwise names the photo file now
// and gives its path. finishPhotoRequest clears the flag once the frame
// has been handled, whether or not the file could be written.
std::optional<std::u16string> claimPhotoRequest();
void finishPhotoRequest();

// When the capture window has been destroyed: answers the waiting
// request, if any, with the last file captured (the folder alone before
// the first) and empties the slot.
void sendCaptureResult();

}  // namespace tav::capture
