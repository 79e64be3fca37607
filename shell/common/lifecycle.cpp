#include "shell/common/lifecycle.h"

#include "shell/common/statements.h"

namespace tav::shell {

std::u16string_view documentCompleted(Lifecycle& life) {
  life.state = LifecycleState::RUNNING;
  return kOnNativeReady;
}

std::u16string_view windowActivated(Lifecycle& life, bool active) {
  if (active && life.state == LifecycleState::PAUSED) {
    life.state = LifecycleState::RUNNING;
    return kOnResume;
  }
  if (!active && life.state == LifecycleState::RUNNING) {
    life.state = LifecycleState::PAUSED;
    return kOnPause;
  }
  return {};
}

std::u16string_view windowClosing(Lifecycle& life) {
  life.state = LifecycleState::CLOSING;
  return kOnDestroy;
}

}  // namespace tav::shell
