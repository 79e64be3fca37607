#include "services/device/motion_sampling.h"

#include <chrono>
#include <cmath>

#include "bridge/results.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"

namespace tav {

namespace {

constexpr auto CYCLE = std::chrono::milliseconds(10);

void samplingThread(SamplingState* state) {
  platform::setThreadName(state->traits->threadName);
  platform::SensorSessionPtr session;
  // No interface: the thread ends, and the page keeps its first report.
  if (platform::openSensorSession(state->traits->kind, session) !=
      platform::SensorOpenStatus::OPENED)
    return;
  SamplingRandom random;
  while (!state->stop.load()) {
    double previous[3] = {state->x.load(), state->y.load(), state->z.load()};
    platform::SensorValues values{previous[0], previous[1], previous[2], state->heading.load()};
    if (platform::readSensorReport(*session, values)) {
      state->heading.store(values.heading);
    } else {
      values.x = random.reading();
      values.y = random.reading();
      values.z = random.reading();
    }
    state->x.store(values.x);
    state->y.store(values.y);
    state->z.store(values.z);
    double current[3] = {values.x, values.y, values.z};
    // The report is made while this thread waits; once a stop is asked
    // for it no longer waits, so "stop" never waits on a report.
    if (tripleChanged(previous, current))
      platform::sendToMain([state] { samplingReport(*state); }, &state->stop);
    std::this_thread::sleep_for(CYCLE);
  }
}

}  // namespace

bool tripleChanged(const double previous[3], const double current[3]) {
  for (int i = 0; i < 3; ++i)
    if (!(previous[i] == current[i])) return true;  // NaN never equals
  return false;
}

void samplingReport(SamplingState& state) {
  if (!state.heldCallback) return;
  std::u16string text = state.traits->format(state.x.load(), state.y.load(), state.z.load(),
                                             state.heading.load());
  sendSuccess(*state.heldCallback, true, text);
}

void samplingStart(SamplingState& state, std::u16string_view callbackId) {
  state.heldCallback = std::u16string(callbackId);
  state.x = 0;
  state.y = 0;
  state.z = 0;
  samplingReport(state);
  if (state.thread.joinable()) return;  // the held thread goes on, to the new callback
  state.x = 0;
  state.y = 0;
  state.z = 0;
  state.stop = false;
  state.thread = std::thread(samplingThread, &state);
}

bool samplingStop(SamplingState& state) {
  if (!state.thread.joinable()) return false;
  state.stop = true;
  state.thread.join();
  state.heldCallback.reset();
  return true;
}

}  // namespace tav
