// Motion and orientation sensors, opened and read on a sampling thread.
#pragma once
#include "platform/handle.h"

namespace tav::platform {

enum class SensorKind {
  MOTION,       // acceleration along x, y, z in units of g
  ORIENTATION,  // field strength x, y, z in milligauss and the compensated heading in degrees
};

// What one data report carries. A reader writes only the values the
// report gives; the others keep their last values.
struct SensorValues {
  double x = 0, y = 0, z = 0;
  double heading = 0;  // orientation only
};

// The platform's sensor interface and the first sensor of a kind, held
// by the thread that opened them (Windows: COM on that thread).
struct SensorSession;
void sensorSessionClose(SensorSession* session);
using SensorSessionPtr = Handle<SensorSession, sensorSessionClose>;

enum class SensorOpenStatus {
  OPENED,              // the interface is there; a sensor may or may not be
  DISABLED_BY_POLICY,  // the interface refused by the system's policy
  UNAVAILABLE,         // no sensor interface at all
};

// Opens the interface and takes the first sensor of the kind, asking
// the user's permission where the platform does. On OPENED `session` is
// set, with or without a sensor.
SensorOpenStatus openSensorSession(SensorKind kind, SensorSessionPtr& session);
// One data report into `values`; false when the sensor gave none (or
// there is no sensor), with `values` untouched.
bool readSensorReport(SensorSession& session, SensorValues& values);

}  // namespace tav::platform
