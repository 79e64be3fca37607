// The sampling design shared by the Accelerometer and Compass services:
// a held callback, one sampling thread per service polling the platform
// sensor every 10 ms, and a report on the main thread whenever the
// readings change. Where the sensor interface exists but no usable
// sensor does, the thread makes up readings from a private generator.
#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sensors.h"

namespace tav {

// The thread's private generator: seeded with 1 whenever a thread
// starts, state = state * 214013 + 2531011 (mod 2^32), r = (state >> 16)
// & 0x7FFF; a reading is (r mod 1000) * 0.002 - 1.0, from -1.0 to 0.998.
struct SamplingRandom {
  std::uint32_t state = 1;
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
  double reading() { return (next() % 1000) * 0.002 - 1.0; }
};

// Whether any number of the triple changed; a NaN always counts.
bool tripleChanged(const double previous[3], const double current[3]);

struct SamplingTraits {
  const char* threadName;
  platform::SensorKind kind;
  // The reading text; `heading` for the compass, the triple otherwise.
  std::u16string (*format)(double x, double y, double z, double heading);
};

struct SamplingState {
  explicit SamplingState(const SamplingTraits* t) : traits(t) {}
  const SamplingTraits* traits;
  std::optional<std::u16string> heldCallback;
  // Written by the sampling thread, read by the main thread while the
  // thread waits for its report to be handled.
  std::atomic<double> x{0}, y{0}, z{0}, heading{0};
  std::thread thread;  // the thread started last, held until stopped
  std::atomic<bool> stop{false};
};

// "start" / "getHeading": hold the callback, report zeros (or the
// heading) at once, start the thread when none is held.
void samplingStart(SamplingState& state, std::u16string_view callbackId);
// Sets the stop flag and waits for the thread; releases it and the
// held callback. Gives whether a thread was held.
bool samplingStop(SamplingState& state);
// On the main thread: the reading to the held callback, if any.
void samplingReport(SamplingState& state);

}  // namespace tav
