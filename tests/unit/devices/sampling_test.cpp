/*
 * Checks the pseudo-random readings that stand in for a motion sensor, and the test that decides
 * whether two x, y, z triples differ. Each generator starts from the same seed, so exact values
 * can be expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/device/motion_sampling.h"

namespace tav {
namespace {

TEST(SamplingRandom, GeneratorSequence) {
  // The linear congruential generator seeded with 1 gives 41, 18467,
  // 6334, 26500, 19169, ...
  SamplingRandom random;
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int r : expected) EXPECT_EQ(random.next(), r);
}

TEST(SamplingRandom, ReadingsInRangeAndSteps) {
  SamplingRandom random;
  EXPECT_DOUBLE_EQ(random.reading(), 41 * 0.002 - 1.0);
  // The second number is 18467, of which only the last three digits count: 467 * 0.002 - 1.0 =
  // -0.066.
  EXPECT_DOUBLE_EQ(random.reading(), 467 * 0.002 - 1.0);
  SamplingRandom again;
  EXPECT_DOUBLE_EQ(again.reading(), -0.918);  // every generator starts over
  for (int i = 0; i < 20000; ++i) {
    double v = again.reading();
    ASSERT_GE(v, -1.0);
    ASSERT_LE(v, 0.998 + 1e-12);
    double steps = (v + 1.0) / 0.002;
    ASSERT_NEAR(steps, std::round(steps), 1e-6);
  }
}

// Comparison is exact: one step of 0.002 is a change, while -0.0 equals 0.0. NaN never equals
// itself, so an unchanged NaN still counts.
TEST(SamplingChange, NaNAlwaysCounts) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double prev[3], cur[3];
    bool changed;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, false},      {{0.5, -0.25, 1}, {0.5, -0.25, 1}, false},
      {{0, 0, 0}, {0, 0, 0.002}, true},   {{1, 0, 0}, {0, 0, 0}, true},
      {{0, nan, 0}, {0, nan, 0}, true},   {{0, 0, 0}, {nan, 0, 0}, true},
      {{-0.0, 0, 0}, {0.0, 0, 0}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(tripleChanged(c.prev, c.cur), c.changed);
}

}  // namespace
}  // namespace tav
