// The page's lifecycle as the window's events drive it, and which
// notification each transition sends.
#pragma once
#include <string_view>

namespace tav::shell {

enum class LifecycleState { NotLoaded = 0, Running = 1, Paused = 2, Closing = 3 };

struct Lifecycle {
  LifecycleState state = LifecycleState::NotLoaded;
};

// Each gives the statement the transition sends (empty for none). The
// caller posts onNativeReady, onPause and onResume, and runs onDestroy at
// once before the window goes.
std::u16string_view documentCompleted(Lifecycle& life);
std::u16string_view windowActivated(Lifecycle& life, bool active);
std::u16string_view windowClosing(Lifecycle& life);

}  // namespace tav::shell
