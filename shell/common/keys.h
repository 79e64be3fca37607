// What a key-down in the page makes the host do.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tav::shell {

enum class Key { OTHER, C, BACKSPACE, ESCAPE, F11 };
enum class FullScreenAction { NONE, ENTER, LEAVE };

struct KeyRouting {
  // Statements to run at once, in this order.
  std::array<std::u16string_view, 4> statements{};
  std::size_t statementCount = 0;
  FullScreenAction fullScreen = FullScreenAction::NONE;
  // Whether the page still receives the key.
  bool passOn = true;
};

KeyRouting routeKeyDown(Key key, bool backButtonEnabled, bool fullScreen);
// A key-down that reaches the host's window itself rather than the page
// (the page does not have the focus): the same back button and full
// screen switches, none of the page's own key and paste statements.
KeyRouting routeWindowKeyDown(Key key, bool backButtonEnabled, bool fullScreen);

// A key event as the window system stamps it. On GTK a key the page did
// not consume comes back to the window after the page, with the same
// stamp; the host acts on its first arrival only.
struct KeyStamp {
  std::uint32_t time = 0;
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;
  friend bool operator==(const KeyStamp&, const KeyStamp&) = default;
};

struct KeyDeduplicator {
  static constexpr std::size_t SLOTS = 32;
  std::array<KeyStamp, SLOTS> seen{};
  std::array<bool, SLOTS> used{};
  std::size_t next = 0;
};

// True the first time a stamp is seen; a second arrival is false and is
// forgotten, so a third (a real new press with the same stamp) counts again.
bool firstArrival(KeyDeduplicator& dedup, const KeyStamp& stamp);

}  // namespace tav::shell
