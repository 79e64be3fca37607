/*
 * Checks the correction of the duration in an MP4 movie header, given an elapsed time that counts
 * 10 000 000 units to the second. The tests go from the division alone, through files held in
 * memory, to files on disk. Input and expected content come from the same box builders, so
 * comparing whole contents exposes a write in the wrong place. Files that cannot be corrected must
 * give the right reason and keep their bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mp4_builder.h"
#include "services/capture/movie_duration.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tav::capture {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The span views the string's own storage, so the correction shows up in the caller's string, and
// its length cannot change.
DurationFix fix(std::string& file, std::int64_t elapsed) {
  return fixMovieDurationBytes(std::span(reinterpret_cast<std::uint8_t*>(file.data()), file.size()),
                               elapsed);
}

// The examples of the arithmetic: the divisor is 10 000 000 / time scale
// in integers, so 90 kHz gives 111 and ten seconds 900 900, not 900 000.
TEST(MovieDuration, Arithmetic) {
  // The division happens twice and truncates twice. For scale 600 the divisor is 10 000 000 / 600
  // = 16 666, and 50 000 000 / 16 666 gives 3000.
  struct {
    std::uint32_t scale;
    std::int64_t elapsed;
    std::int64_t want;
  } cases[] = {
      {1000, 123456789, 12345},
      {90000, 100000000, 900900},
      {600, 50000000, 3000},
      {10000000, 123, 123},
      {1, 50000000, 5},
      {3, 100000000, 30},
      {1000, -123456789, -12345},  // truncated toward zero
      {1000, 9, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(movieDurationUnits(c.scale, c.elapsed), c.want) << c.scale;
}

// Only the duration field changes, in both header versions: the file after
// the correction is the one built with the new duration.
TEST(MovieDuration, WritesTheDurationOfEitherHeaderVersion) {
  struct {
    int version;
    std::uint32_t scale;
    std::int64_t elapsed;
    // Negative results keep their two's complement bits: -10 000 at scale 1000 is -1 unit, which
    // fills the 4 or 8 bytes of the field with ones.
    std::uint64_t want;  // as stored in the field
  } cases[] = {
      {0, 1000, 123456789, 12345},
      {0, 90000, 100000000, 900900},
      {0, 600, 50000000, 3000},
      {1, 1000, 123456789, 12345},
      {1, 90000, 100000000, 900900},
      // 500 s at 10 MHz: 5 000 000 000 units, which only version 1 holds
      // whole; version 0 keeps the low 32 bits.
      {0, 10000000, 5000000000, 5000000000u & 0xFFFFFFFFu},
      {1, 10000000, 5000000000, 5000000000u},
      {0, 1000, -10000, 0xFFFFFFFFu},
      {1, 1000, -10000, 0xFFFFFFFFFFFFFFFFu},
  };
  for (const auto& c : cases) {
    // Builds the same file around a given duration. The starting value 777 is none of the expected
    // ones, so a correction that wrote nothing would fail the comparison.
    auto file = [&](std::uint64_t duration) {
      return ftyp() + box("moov", mvhd(c.version, c.scale, duration) + trak()) + mdat(64);
    };
    std::string bytes = file(777);
    EXPECT_EQ(fix(bytes, c.elapsed), DURATION_FIXED);
    EXPECT_EQ(bytes, file(c.want)) << c.version << " " << c.scale << " " << c.elapsed;
  }
}

TEST(MovieDuration, FindsTheBoxesWhereverTheyStand) {
  struct {
    const char* what;
    // The two differ only in the duration. A size field that claims too much, as in the last case,
    // must stay as it was.
    std::string before, after;
  } cases[] = {
      {"movie box after the media data",
       ftyp() + mdat(5000) + box("moov", mvhd(0, 1000, 1) + trak()),
       ftyp() + mdat(5000) + box("moov", mvhd(0, 1000, 12345) + trak())},
      {"header after other children", box("moov", trak() + box("udta", "x") + mvhd(1, 1000, 1)),
       box("moov", trak() + box("udta", "x") + mvhd(1, 1000, 12345))},
      {"movie box claiming more than the file", ftyp() + box("moov", mvhd(0, 1000, 1), 1 << 20),
       ftyp() + box("moov", mvhd(0, 1000, 12345), 1 << 20)},
  };
  for (auto& c : cases) {
    std::string bytes = c.before;
    EXPECT_EQ(fix(bytes, 123456789), DURATION_FIXED) << c.what;
    EXPECT_EQ(bytes, c.after) << c.what;
  }
}

TEST(MovieDuration, LeavesOtherFilesUnchanged) {
  // In a version 0 header box the duration fills bytes 24 to 27, after the box header, version and
  // flags, two times and the time scale. The last case's substr(8, 16) keeps the fields before it,
  // so that box ends where the duration would start.
  std::string header = mvhd(0, 1000, 1);
  std::string shortHeader = header.substr(0, 27);  // ends one byte into the duration
  // With 64-bit times the duration fills bytes 32 to 39, so 39 bytes hold all of it but the last.
  std::string cutV1 = mvhd(1, 1000, 1).substr(0, 39);
  struct {
    const char* what;
    std::string file;
    // The reason tells how far the search came. Sizes of 0, 1 or below 8 end the walk even when
    // the wanted box follows, and only direct children of the movie box count as its header.
    // Scales of 0 and above 10 000 000 have their own results because neither can be used in the
    // division: 10 000 000 / 10 000 001 is 0 in integers, which would then be the divisor.
    DurationFix want;
  } cases[] = {
      {"empty", "", DURATION_NO_MOVIE_BOX},
      {"no movie box", ftyp() + mdat(100) + box("free", ""), DURATION_NO_MOVIE_BOX},
      {"header outside the movie box", ftyp() + header + mdat(10), DURATION_NO_MOVIE_BOX},
      {"size 0 before the movie box", ftyp() + box("mdat", "abc", 0) + box("moov", header),
       DURATION_NO_MOVIE_BOX},
      {"64-bit size before the movie box",
       ftyp() + box("mdat", be(28, 8) + "abcd", 1) + box("moov", header), DURATION_NO_MOVIE_BOX},
      {"size below 8 before the movie box", box("free", "", 4) + box("moov", header),
       DURATION_NO_MOVIE_BOX},
      {"no header in the movie box", box("moov", trak()), DURATION_NO_MOVIE_HEADER},
      {"header only inside a track", box("moov", box("trak", header)), DURATION_NO_MOVIE_HEADER},
      {"child of size 0 before the header", box("moov", box("trak", "", 0) + header),
       DURATION_NO_MOVIE_HEADER},
      {"header after the movie box's end", box("moov", trak(), 8) + header,
       DURATION_NO_MOVIE_HEADER},
      {"movie box of size 0", box("moov", header, 0), DURATION_NO_MOVIE_HEADER},
      {"time scale 0", box("moov", mvhd(0, 0, 1)), DURATION_ZERO_TIME_SCALE},
      {"time scale 0, version 1", box("moov", mvhd(1, 0, 1)), DURATION_ZERO_TIME_SCALE},
      {"time scale above 10 MHz", box("moov", mvhd(0, 10000001, 1)), DURATION_SCALE_TOO_FINE},
      {"unknown version", box("moov", mvhd(2, 1000, 1)), DURATION_UNKNOWN_VERSION},
      {"file ends inside the duration", box("moov", shortHeader, 200), DURATION_SHORT_HEADER},
      {"version 1 file ends inside the duration", box("moov", cutV1, 200), DURATION_SHORT_HEADER},
      // A header box too small for its fields: writing would land in the
      // next box.
      {"header box too small", box("moov", box("mvhd", header.substr(8, 16)) + trak()),
       DURATION_SHORT_HEADER},
  };
  for (auto& c : cases) {
    std::string bytes = c.file;
    EXPECT_EQ(fix(bytes, 123456789), c.want) << c.what;
    EXPECT_EQ(bytes, c.file) << c.what;
  }
}

class MovieFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so the tests of this fixture do not share one.
    // Removing it first clears what an interrupted run left behind.
    dir_ = fs::temp_directory_path() /
           (std::string("tavrine-movie-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const char* name, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement. A
    // stream still open could hold back bytes or, on Windows, block the exclusive open that
    // follows.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::path dir_;
};

TEST_F(MovieFile, CorrectsTheFileInPlace) {
  fs::path p = write("20130504-090807.mp4", ftyp() + mdat(100000) + box("moov", mvhd(0, 90000, 1)));
  EXPECT_EQ(fixMovieDuration(p.u16string(), 100000000), DURATION_FIXED);
  // The whole file is compared, so bytes shifted, cut off or added around the corrected field
  // would show as well.
  EXPECT_EQ(read(p), ftyp() + mdat(100000) + box("moov", mvhd(0, 90000, 900900)));
}

TEST_F(MovieFile, MissingEmptyOrUnopenableFilesAreLeftAlone) {
  EXPECT_EQ(fixMovieDuration((dir_ / "missing.mp4").u16string(), 1), DURATION_NO_FILE);
  EXPECT_FALSE(fs::exists(dir_ / "missing.mp4"));  // not created
  fs::path empty = write("empty.mp4", "");
  EXPECT_EQ(fixMovieDuration(empty.u16string(), 1), DURATION_NO_FILE);
  EXPECT_EQ(fs::file_size(empty), 0u);
  EXPECT_EQ(fixMovieDuration(dir_.u16string(), 1), DURATION_NO_FILE);  // a folder

  // A valid movie, so the refusals below can only come from how the file is reached and not from
  // its content.
  const std::string movie = box("moov", mvhd(0, 1000, 1));
  fs::path target = write("target.mp4", movie);
#ifdef _WIN32
  // Held open by someone else: the file is opened without sharing.
  HANDLE other = CreateFileW(target.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(fixMovieDuration(target.u16string(), 123456789), DURATION_NO_FILE);
  // The handle must be closed before the last correction, which needs the file to itself.
  CloseHandle(other);
#else
  // A link in the file's place is not followed.
  fs::create_symlink(target, dir_ / "link.mp4");
  EXPECT_EQ(fixMovieDuration((dir_ / "link.mp4").u16string(), 123456789), DURATION_NO_FILE);
#endif
  EXPECT_EQ(read(target), movie);
  // The same path and elapsed time now succeed: 123456789 / 10 000 gives 12345.
  EXPECT_EQ(fixMovieDuration(target.u16string(), 123456789), DURATION_FIXED);
  EXPECT_EQ(read(target), box("moov", mvhd(0, 1000, 12345)));
}

}  // namespace
}  // namespace tav::capture
