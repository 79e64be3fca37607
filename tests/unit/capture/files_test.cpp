/*
 * Follows a capture from its file name to the script posted to the host. nameCaptureFile builds a
 * path from a time and the temporary folder, captureFileMade makes that name the one to report,
 * and sendCaptureResult answers the waiting callback with it. Until a file has been made, the
 * answer names the folder alone. All of this works on one shared CaptureState, so the fixture
 * resets its fields before each test and replaces the host with one that records what is posted.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bridge/host.h"
#include "services/capture/capture_files.h"

namespace tav::capture {
namespace {

// Global because keep receives no context argument; SetUp empties it so that answers from one test
// do not reach the next.
std::vector<std::u16string> g_posted;
void keep(std::u16string s) { g_posted.push_back(std::move(s)); }
void runNow(std::u16string_view) {}
const HostInterface HOST = {keep, runNow, nullptr, nullptr, nullptr, nullptr};

const LocalTime MAY4 = {2013, 5, 4, 9, 8, 7};

TEST(CaptureFileName, FromTheLocalTime) {
  struct {
    LocalTime t;
    CaptureFileKind kind;
    const char16_t* want;
  } cases[] = {
      {MAY4, FILE_PHOTO, u"20130504-090807.jpg"},
      {MAY4, FILE_MOVIE, u"20130504-090807.mp4"},
      {{2024, 12, 31, 23, 59, 59}, FILE_PHOTO, u"20241231-235959.jpg"},
      {{2000, 1, 1, 0, 0, 0}, FILE_MOVIE, u"20000101-000000.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(captureFileNameAt(c.t, c.kind), c.want);

  // The live clock can only be checked by range, and a machine set to a year before 2020 fails
  // here.
  LocalTime now = localTimeNow();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60);
}

TEST(FolderUrl, BackslashesBecomeSlashes) {
  EXPECT_EQ(folderUrl(u"C:\\Users\\user\\AppData\\Local\\Temp\\"),
            u"file://C:/Users/user/AppData/Local/Temp/");
  EXPECT_EQ(folderUrl(u"/tmp/tavrine-1000/"), u"file:///tmp/tavrine-1000/");
  EXPECT_EQ(folderUrl(u""), u"file://");
}

TEST(CaptureResultMessage, QuotesUrlAndNameTogether) {
  EXPECT_EQ(
      captureResultMessage(u"file://C:/Users/user/AppData/Local/Temp/", u"20130504-090807.jpg"),
      u"[{fullPath: 'file://C:/Users/user/AppData/Local/Temp/20130504-090807.jpg'}]");
  // In the posted script the quote and the backslash each get a backslash in front; a bare quote
  // would end the JavaScript string early.
  EXPECT_EQ(captureResultMessage(u"file:///tmp/o'brien\\x/", u""),
            u"[{fullPath: 'file:///tmp/o\\'brien\\\\x/'}]");
}

class CaptureStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posted.clear();
    setHost(&HOST);
    CaptureState& m = captureState();
    m.pendingCallbackId.clear();
    m.captureFileName.clear();
    m.newFileName.clear();
    m.captureFilePath.clear();
    m.photoRequested = false;
    m.tempFolder = u"C:\\Users\\user\\AppData\\Local\\Temp\\";
    // The URL is stored separately from the folder, so a test that assigns tempFolder directly
    // must update it too if it reads the answers.
    m.tempFolderUrl = folderUrl(m.tempFolder);
  }
  void TearDown() override { setHost(nullptr); }
};

TEST_F(CaptureStateTest, ResultNamesTheFolderUntilAFileIsCaptured) {
  CaptureState& m = captureState();
  sendCaptureResult();  // nothing waits
  EXPECT_TRUE(g_posted.empty());

  m.pendingCallbackId = u"Capture7";
  sendCaptureResult();
  // A capture whose file was not made names nothing new.
  m.pendingCallbackId = u"Capture8";
  // Named but never followed by captureFileMade, so the answer stays the folder. Its time is one
  // second before MAY4, which makes a wrongly reported name visible.
  nameCaptureFile({2013, 5, 4, 9, 8, 6}, FILE_MOVIE);
  sendCaptureResult();
  m.pendingCallbackId = u"Camera2";
  EXPECT_EQ(nameCaptureFile(MAY4, FILE_PHOTO),
            u"C:\\Users\\user\\AppData\\Local\\Temp\\20130504-090807.jpg");
  captureFileMade();
  sendCaptureResult();
  // A later request closed without capturing, or whose capture failed,
  // names the earlier file again.
  m.pendingCallbackId = u"Capture9";
  sendCaptureResult();
  // Answering clears the callback id, so this call posts nothing: the test makes seven calls and
  // expects five answers.
  sendCaptureResult();  // answered already
  m.pendingCallbackId = u"Capture10";
  nameCaptureFile({2013, 5, 4, 9, 8, 8}, FILE_PHOTO);
  sendCaptureResult();

  auto answer = [](std::u16string_view id, std::u16string_view path) {
    return u"window.tavrine.callbackSuccess('" + std::u16string(id) +
           u"',{status:tavrine.callbackStatus.OK,keepCallback:false,message:[{fullPath: '" +
           std::u16string(path) + u"'}]});";
  };
  const std::u16string file = u"file://C:/Users/user/AppData/Local/Temp/20130504-090807.jpg";
  const std::u16string folder = u"file://C:/Users/user/AppData/Local/Temp/";
  EXPECT_EQ(g_posted,
            (std::vector<std::u16string>{answer(u"Capture7", folder), answer(u"Capture8", folder),
                                         answer(u"Camera2", file), answer(u"Capture9", file),
                                         answer(u"Capture10", file)}));
  EXPECT_TRUE(m.pendingCallbackId.empty());
}

TEST_F(CaptureStateTest, InitTakesTheFolderAndKeepsTheLastFile) {
  CaptureState& m = captureState();
  nameCaptureFile(MAY4, FILE_MOVIE);
  captureFileMade();
  m.photoRequested = true;
  captureInitWith(u"/tmp/tavrine-1000/");
  EXPECT_EQ(m.tempFolderUrl, u"file:///tmp/tavrine-1000/");
  EXPECT_EQ(m.captureFileName, u"20130504-090807.mp4");
  EXPECT_FALSE(m.photoRequested);

  // Exactly TEMP_FOLDER_CHARS long with the slash, the longest folder accepted. One character more
  // is not cut but leaves the folder empty, and the URL is then the bare prefix.
  std::u16string longest(TEMP_FOLDER_CHARS - 1, u'd');
  longest += u'/';
  captureInitWith(longest);
  EXPECT_EQ(m.tempFolder, longest);
  captureInitWith(longest + u"x");
  EXPECT_EQ(m.tempFolder, u"");
  EXPECT_EQ(m.tempFolderUrl, u"file://");
}

TEST_F(CaptureStateTest, PathsAreCutTo254Characters) {
  CaptureState& m = captureState();
  m.tempFolder = std::u16string(TEMP_FOLDER_CHARS - 1, u'd') + u'/';
  // The folder takes TEMP_FOLDER_CHARS and the name has 19 characters, of which 16 still fit: the
  // path ends at the dot and loses "jpg".
  const std::u16string& path = nameCaptureFile(MAY4, FILE_PHOTO);
  EXPECT_EQ(path.size(), CAPTURE_PATH_CHARS);
  EXPECT_EQ(path.substr(TEMP_FOLDER_CHARS), u"20130504-090807.");
  captureFileMade();
  EXPECT_EQ(m.captureFileName, u"20130504-090807.jpg");  // the name itself stays whole
}

TEST_F(CaptureStateTest, PhotoRequestIsClaimedOnceByTheFrameThread) {
  CaptureState& m = captureState();
  EXPECT_FALSE(claimPhotoRequest());
  EXPECT_TRUE(m.captureFileName.empty());

  m.photoRequested = true;
  std::optional<std::u16string> path;
  // The claim, the save and the finish run in this order on another thread; the join makes their
  // writes visible to the checks below.
  std::thread frames([&] {
    path = claimPhotoRequest();
    captureFileMade();
    finishPhotoRequest();
    EXPECT_FALSE(claimPhotoRequest());  // the next frame is not saved
  });
  frames.join();
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, m.captureFilePath);
  EXPECT_EQ(path->substr(0, m.tempFolder.size()), m.tempFolder);
  // The claim takes its time from the clock, so only the shape is fixed: 8 date digits, a dash, 6
  // time digits and a 4-character extension make 19.
  EXPECT_EQ(m.captureFileName.size(), 19u);
  EXPECT_EQ(m.captureFileName.substr(15), u".jpg");
  EXPECT_FALSE(m.photoRequested);
}

}  // namespace
}  // namespace tav::capture
