/*
 * Each function updates the caller's Lifecycle and returns the statement to send, so repeated
 * activation reports send one notification per real change.
 */
#include "shell/common/lifecycle.h"

#include "shell/common/statements.h"

namespace tav::shell {

std::u16string_view documentCompleted(Lifecycle& life) {
  life.state = LifecycleState::Running;
  return ON_NATIVE_READY;
}

std::u16string_view windowActivated(Lifecycle& life, bool active) {
  // In NotLoaded and Closing neither branch matches, so activation changes send nothing.
  if (active && life.state == LifecycleState::Paused) {
    life.state = LifecycleState::Running;
    return ON_RESUME;
  }
  if (!active && life.state == LifecycleState::Running) {
    life.state = LifecycleState::Paused;
    return ON_PAUSE;
  }
  return {};
}

std::u16string_view windowClosing(Lifecycle& life) {
  life.state = LifecycleState::Closing;
  return ON_DESTROY;
}

}  // namespace tav::shell
