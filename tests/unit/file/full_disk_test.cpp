// The File service's write on a file system that is really full: a small
// tmpfs inside the persistent root, no injected faults.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "tests/unit/file/file_session.h"

namespace tav::filetest {
namespace {

// A 1 MiB tmpfs mounted for one test, unmounted when it ends.
class SmallVolume {
 public:
  explicit SmallVolume(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=1m") == 0)
      mounted_ = true;
    else
      error_ = errno;
  }
  ~SmallVolume() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  int error_ = 0;
};

using FullDisk = FileSession;

TEST_F(FullDisk, AWriteLargerThanTheVolumeAnswersAbortAndKeepsWhatFitted) {
  SmallVolume volume(at("small"));
  if (!volume.mounted())
    GTEST_SKIP() << "mounting a small tmpfs needs root or CAP_SYS_ADMIN: "
                 << std::strerror(volume.error());
  const std::string data(2 << 20, 'x');
  EXPECT_EQ(outcome(u"write", "[\"" + url("small/big.txt") + "\",\"" + data + "\",0]"),
            "error:ABORT_ERR");
  // The bytes that fitted stay, and they are the start of the data.
  const std::string left = onDisk("small/big.txt");
  EXPECT_GT(left.size(), 0u);
  EXPECT_LT(left.size(), data.size());
  EXPECT_EQ(left.find_first_not_of('x'), std::string::npos);

  // With the volume full a new file is still made, and stays empty.
  EXPECT_EQ(outcome(u"write", "[\"" + url("small/more.txt") + "\",\"more\",0]"), "error:ABORT_ERR");
  EXPECT_TRUE(fs::exists(at("small/more.txt")));
  EXPECT_EQ(fs::file_size(at("small/more.txt")), 0u);
}

std::uint64_t allocated(const fs::path& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

TEST_F(FullDisk, CopiesThatCannotFitAreRefusedAndSparseOnesFit) {
  SmallVolume volume(at("small"));
  if (!volume.mounted())
    GTEST_SKIP() << "mounting a small tmpfs needs root or CAP_SYS_ADMIN: "
                 << std::strerror(volume.error());
  const std::string dense(600 << 10, 'd');
  put("small/dense.bin", dense);
  put("dense.bin", std::string(2 << 20, 'e'));
  auto args = [&](const std::string& source, const std::string& parent, const std::string& name) {
    return "[\"" + url(source) + "\",\"" + url(parent) + "\",\"" + name + "\"]";
  };
  // On the volume itself, and from another volume (a move that must copy).
  // A new name with a folder in it: not even that folder is made.
  EXPECT_EQ(outcome(u"copyTo", args("small/dense.bin", "small", "deep/copy.bin")),
            "error:INVALID_MODIFICATION_ERR");
  EXPECT_EQ(outcome(u"moveTo", args("dense.bin", "small", "moved.bin")),
            "error:INVALID_MODIFICATION_ERR");
  EXPECT_FALSE(fs::exists(at("small/deep")));
  EXPECT_FALSE(fs::exists(at("small/moved.bin")));
  EXPECT_EQ(onDisk("dense.bin").size(), std::size_t{2} << 20);
  EXPECT_EQ(onDisk("small/dense.bin"), dense);

  // A terabyte of holes takes no room, so it moves onto the small volume.
  const std::int64_t size = std::int64_t{1} << 40;
  put("sparse.bin", "");
  fs::resize_file(at("sparse.bin"), static_cast<std::uintmax_t>(size));
  EXPECT_EQ(
      outcome(u"moveTo", args("sparse.bin", "small", "sparse.bin")).rfind("ok:{isFile:true", 0),
      0u);
  EXPECT_EQ(fs::file_size(at("small/sparse.bin")), static_cast<std::uintmax_t>(size));
  EXPECT_LT(allocated(at("small/sparse.bin")), std::uint64_t{64} << 10);
  EXPECT_FALSE(fs::exists(at("sparse.bin")));
}

}  // namespace
}  // namespace tav::filetest
