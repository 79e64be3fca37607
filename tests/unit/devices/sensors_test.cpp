// The Linux sensor reader on fixture trees shaped like the IIO sysfs.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <string>

#include "platform/sensors.h"

namespace tav::platform {
namespace {

class IioSensors : public ::testing::Test {
 protected:
  // Points the reader at one fixture tree through the environment, so it must run before a session
  // is opened. TearDown removes the variable again, which keeps the tree from leaking into later
  // tests.
  void use(const char* fixture) {
    const char* src = std::getenv("TAVRINE_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    setenv("TAVRINE_SYSFS_ROOT", (std::string(src) + "/tests/fixtures/sysfs/" + fixture).c_str(),
           1);
  }
  void TearDown() override { unsetenv("TAVRINE_SYSFS_ROOT"); }
};

TEST_F(IioSensors, AccelerationInG) {
  use("iio-steady");
  SensorSessionPtr session;
  ASSERT_EQ(openSensorSession(SensorKind::MOTION, session), SensorOpenStatus::OPENED);
  ASSERT_TRUE(session);
  // The starting values differ from the expected ones, so a read that leaves x, y or z alone is
  // caught, and 42 shows whether heading was touched.
  SensorValues v{7, 7, 7, 42};
  ASSERT_TRUE(readSensorReport(*session, v));
  EXPECT_NEAR(v.x, 0.5, 1e-9);
  EXPECT_NEAR(v.y, -0.25, 1e-9);
  EXPECT_NEAR(v.z, 1.0, 1e-9);
  EXPECT_EQ(v.heading, 42);  // not the motion sensor's
}

TEST_F(IioSensors, FieldInMilligaussAndHeading) {
  use("iio-steady");
  SensorSessionPtr session;
  ASSERT_EQ(openSensorSession(SensorKind::ORIENTATION, session), SensorOpenStatus::OPENED);
  SensorValues v;
  ASSERT_TRUE(readSensorReport(*session, v));
  EXPECT_NEAR(v.x, 210, 1e-9);
  EXPECT_NEAR(v.y, -40, 1e-9);
  EXPECT_NEAR(v.z, 390, 1e-9);
  EXPECT_NEAR(v.heading, 123.4, 1e-9);
}

// A bus with no suitable device still opens; the lack shows only when a report is read. That read
// returns false and must leave the caller's earlier values in place.
TEST_F(IioSensors, BusWithoutMatchingDevice) {
  use("iio-no-motion");
  for (SensorKind kind : {SensorKind::MOTION, SensorKind::ORIENTATION}) {
    SensorSessionPtr session;
    ASSERT_EQ(openSensorSession(kind, session), SensorOpenStatus::OPENED);
    SensorValues v{1, 2, 3, 4};
    EXPECT_FALSE(readSensorReport(*session, v));
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.heading, 4);
  }
}

// Without a bus the open itself fails, and the session pointer stays empty.
TEST_F(IioSensors, NoBus) {
  use("iio-absent");
  SensorSessionPtr session;
  EXPECT_EQ(openSensorSession(SensorKind::MOTION, session), SensorOpenStatus::UNAVAILABLE);
  EXPECT_FALSE(session);
}

}  // namespace
}  // namespace tav::platform
#endif
