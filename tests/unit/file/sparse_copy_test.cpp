// A page can make a file of a terabyte of holes with one "truncate"; copying
// it must neither fill the disk nor read a terabyte of zeros.
#include <cstdint>
#include <fstream>

#include "tests/unit/file/file_session.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tav::filetest {
namespace {

constexpr std::int64_t TEBIBYTE = std::int64_t{1} << 40;

std::string bytesAt(const fs::path& path, std::int64_t offset, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string out(count, '?');
  in.read(out.data(), static_cast<std::streamsize>(count));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

class SparseCopy : public FileSession {
 protected:
  // A 1 TiB file of holes with three marks in it, made through the page's
  // own actions. False when the file system cannot hold such a file.
  bool makeSparse(const std::string& name) {
    put(name, "");
    const std::string file = "\"" + url(name) + "\"";
    if (outcome(u"truncate", "[" + file + "," + std::to_string(TEBIBYTE) + "]") !=
        "ok:" + std::to_string(TEBIBYTE))
      return false;
    for (const auto& [text, at] : MARKS)
      EXPECT_EQ(outcome(u"write", "[" + file + ",\"" + text + "\"," + std::to_string(at) + "]"),
                "ok:" + std::to_string(std::string(text).size()));
    return true;
  }
  void expectSameContent(const std::string& copy) {
    EXPECT_EQ(fs::file_size(at(copy)), static_cast<std::uintmax_t>(TEBIBYTE));
    for (const auto& [text, at] : MARKS)
      EXPECT_EQ(bytesAt(this->at(copy), at, std::string(text).size()), text) << "at " << at;
    for (std::int64_t zeros : {std::int64_t{4096}, TEBIBYTE / 3, TEBIBYTE - 4096})
      EXPECT_EQ(bytesAt(at(copy), zeros, 8), std::string(8, '\0')) << "at " << zeros;
  }

  static constexpr std::pair<const char*, std::int64_t> MARKS[] = {
      {"head", 0}, {"middle", TEBIBYTE / 2 + 12345}, {"tail", TEBIBYTE - 4}};
};

#ifndef _WIN32

std::uint64_t allocated(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

TEST_F(SparseCopy, ATerabyteOfHolesCopiesAsHoles) {
  if (!makeSparse("sparse.bin")) GTEST_SKIP() << "this file system holds no 1 TiB file";
  ASSERT_LT(allocated(at("sparse.bin")), std::uint64_t{1} << 20);
  fs::create_directories(at("to"));
  const std::string args = "[\"" + url("sparse.bin") + "\",\"" + url("to") + "\",\"copy.bin\"]";
  EXPECT_EQ(outcome(u"copyTo", args).rfind("ok:{isFile:true", 0), 0u);
  EXPECT_LT(allocated(at("to/copy.bin")), std::uint64_t{1} << 20);
  expectSameContent("to/copy.bin");
}

#else

// The shell copies every byte, so a copy larger than the room left is
// refused before it starts.
TEST_F(SparseCopy, ACopyLargerThanTheFreeSpaceIsRefused) {
  std::optional<std::uint64_t> free = platform::freeBytesAvailable(folder_.u16string());
  ASSERT_TRUE(free);
  if (*free >= static_cast<std::uint64_t>(TEBIBYTE)) GTEST_SKIP() << "more than 1 TiB free";
  if (!makeSparse("sparse.bin")) GTEST_SKIP() << "this file system holds no 1 TiB file";
  fs::create_directories(at("to"));
  const std::string args = "[\"" + url("sparse.bin") + "\",\"" + url("to") + "\",\"copy.bin\"]";
  EXPECT_EQ(outcome(u"copyTo", args), "error:INVALID_MODIFICATION_ERR");
  EXPECT_FALSE(fs::exists(at("to/copy.bin")));
  // A move within the volume renames and needs no room.
  EXPECT_EQ(outcome(u"moveTo", args).rfind("ok:{isFile:true", 0), 0u);
  expectSameContent("to/copy.bin");
}

#endif

}  // namespace
}  // namespace tav::filetest
