#include "shell/common/lifecycle.h"

#include "shell/common/statements.h"

namespace tav::shell {

std::u16string_view documentCompleted(Lifecycle& life) {
  life.state = LifecycleState::Running;
  return kOnNativeReady;
}

std::u16string_view windowActivated(Lifecycle& life, bool active) {
  if (active && life.state == LifecycleState::Paused) {
    life.state = LifecycleState::Running;
    return kOnResume;
  }
  if (!active && life.state == LifecycleState::Running) {
    life.state = LifecycleState::Paused;
    return kOnPause;
  }
  return {};
}

std::u16string_view windowClosing(Lifecycle& life) {
  life.state = LifecycleState::Closing;
  return kOnDestroy;
}

}  // namespace tav::shell
