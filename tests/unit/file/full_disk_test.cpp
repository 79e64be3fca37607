// The File service's write on a file system that is really full: a small
// tmpfs inside the persistent root, no injected faults.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "tests/unit/file/file_session.h"

namespace tav::filetest {
namespace {

const ::testing::Environment* const kServices =
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);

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

}  // namespace
}  // namespace tav::filetest
