// A module of another build is refused, and says so in the log: its table
// may have another layout, or the same layout of other types.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/mime.h"

namespace tav::test {
namespace {

TEST(ModuleBuild, AModuleOfAnotherBuildIsRefusedOnce) {
  // Read at the first line logged: nothing is logged before.
  ASSERT_EQ(setenv("TAVRINE_LOG", "1", 1), 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::mediaTypeForExtension(u"txt"), std::nullopt);
  // Not looked for again.
  EXPECT_EQ(platform::mediaTypeForExtension(u"txt"), std::nullopt);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tavrine: module libtavrine-mime.so: of another build\n");
}

}  // namespace
}  // namespace tav::test
