// "Accelerometer" and "Compass": sensor readings on a kept callback.
#include "services/device/motion_sensor_services.h"

#include <cstdio>

#include "bridge/action_table.h"
#include "bridge/results.h"
#include "services/device/motion_sampling.h"

namespace tav {

namespace {

// Widens each byte to one UTF-16 unit, which suits the plain number texts made below but would
// garble UTF-8.
std::u16string ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

// The %f format prints six decimals: 0.5, -1 and 0 give {x:0.500000,y:-1.000000,z:0.000000}. The
// unnamed heading is there to match SamplingTraits::format.
std::u16string formatAcceleration(double x, double y, double z, double) {
  char text[100];
  std::snprintf(text, sizeof text, "{x:%f,y:%f,z:%f}", x, y, z);
  return ascii(text);
}

std::u16string formatHeading(double, double, double, double heading) {
  char text[100];
  std::snprintf(text, sizeof text, "{magneticHeading:%f}", heading);
  return ascii(text);
}

const SamplingTraits ACCELEROMETER = {"Accelerometer Sampling", platform::SensorKind::MOTION,
                                      formatAcceleration};
const SamplingTraits COMPASS = {"Compass Sampling", platform::SensorKind::ORIENTATION,
                                formatHeading};

SamplingState g_accelerometer{&ACCELEROMETER};
SamplingState g_compass{&COMPASS};

using ActionFn = void (*)(std::u16string_view callbackId);

void accelerometerStart(std::u16string_view callbackId) {
  // A repeated start while a thread is held only replaces the callback and reports zeros again; no
  // second thread is made.
  samplingStart(g_accelerometer, callbackId);
}
void accelerometerStop(std::u16string_view callbackId) {
  // Waits for the thread to end before answering. The result is ignored, so a stop without a start
  // gets the same answer.
  samplingStop(g_accelerometer);
  sendSuccess(callbackId, false, u"null");
}
// Starts continuing reports rather than a single reading. Compass has no stop action, so its
// thread is held until compassClose. samplingStart does not reset the heading, so the first report
// carries the last one stored.
void compassGetHeading(std::u16string_view callbackId) { samplingStart(g_compass, callbackId); }

constexpr NamedAction<ActionFn> ACCELEROMETER_ACTIONS[] = {
    {u"start", accelerometerStart},
    {u"stop", accelerometerStop},
};
constexpr NamedAction<ActionFn> COMPASS_ACTIONS[] = {
    {u"getHeading", compassGetHeading},
};

// Taking the table as a template argument gives each service its own function with the plain
// signature that ServiceModule holds.
template <const auto& Actions>
HResult sensorExec(std::u16string_view callbackId, std::u16string_view action, std::u16string_view,
                   ResultSlot*) {
  ActionFn run = findAction(Actions, action);
  if (!run) return HR_DISP_E_MEMBERNOTFOUND;
  run(callbackId);
  return HR_S_OK;
}

// The sampling threads end with the program: they read this file's
// state, so they are stopped before it goes away.
void accelerometerClose() { samplingStop(g_accelerometer); }
void compassClose() { samplingStop(g_compass); }

}  // namespace

ServiceModule accelerometerService = {u"Accelerometer", sensorExec<ACCELEROMETER_ACTIONS>, nullptr,
                                      accelerometerClose, nullptr};
ServiceModule compassService = {u"Compass", sensorExec<COMPASS_ACTIONS>, nullptr, compassClose,
                                nullptr};

}  // namespace tav
