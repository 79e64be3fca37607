// The page's lifecycle as the window's events drive it, and which
// notification each transition sends.
#pragma once
#include <string_view>

namespace tav::shell {

enum class LifecycleState { NOT_LOADED = 0, RUNNING = 1, PAUSED = 2, CLOSING = 3 };

struct Lifecycle {
  LifecycleState state = LifecycleState::NOT_LOADED;
};

// Each gives the statement the transition sends (empty for none). The
// caller posts onNativeReady, onPause and onResume, and runs onDestroy at
// once before the window goes.
std::u16string_view documentCompleted(Lifecycle& life);
std::u16string_view windowActivated(Lifecycle& life, bool active);
std::u16string_view windowClosing(Lifecycle& life);

}  // namespace tav::shell
