/*
 * Maps a key-down to the statements the host runs, a full screen change and whether the page still
 * gets the key. The window variant filters the page variant's result, so both treat the back
 * button and full screen alike. Separately, a ring of recent stamps tells a returning key from a
 * new press.
 */
#include "shell/common/keys.h"

#include "shell/common/statements.h"

namespace tav::shell {

KeyRouting routeKeyDown(Key key, bool backButtonEnabled, bool fullScreen) {
  KeyRouting r;
  // Unchecked: C fills all four slots, so a fifth statement needs a larger array.
  auto add = [&r](std::u16string_view s) { r.statements[r.statementCount++] = s; };
  add(KEY_DOWN);
  switch (key) {
    case Key::C:
      // The copy chord (Control+C; the window code reports no other C):
      // the page's handlers decide what a paste event means.
      add(PASTE_EVENT);
      add(PASTE_DOCUMENT);
      add(PASTE_WINDOW);
      break;
    case Key::BACKSPACE:
      if (backButtonEnabled) add(BACK_BUTTON);
      break;
    case Key::ESCAPE:
      if (fullScreen) r.fullScreen = FullScreenAction::LEAVE;
      break;
    case Key::F11:
      r.fullScreen = fullScreen ? FullScreenAction::LEAVE : FullScreenAction::ENTER;
      r.passOn = false;
      break;
    case Key::OTHER: break;
  }
  return r;
}

KeyRouting routeWindowKeyDown(Key key, bool backButtonEnabled, bool fullScreen) {
  // C becomes OTHER so that no paste statement is added; the loop below drops KEY_DOWN.
  KeyRouting r = routeKeyDown(key == Key::C ? Key::OTHER : key, backButtonEnabled, fullScreen);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < r.statementCount; ++i)
    if (r.statements[i] != KEY_DOWN) r.statements[kept++] = r.statements[i];
  r.statementCount = kept;
  return r;
}

bool firstArrival(KeyDeduplicator& d, const KeyStamp& stamp) {
  for (std::size_t i = 0; i < KeyDeduplicator::SLOTS; ++i) {
    if (d.used[i] && d.seen[i] == stamp) {
      d.used[i] = false;
      return false;
    }
  }
  // After 32 further new stamps this one is overwritten and would count as new.
  d.seen[d.next] = stamp;
  d.used[d.next] = true;
  d.next = (d.next + 1) % KeyDeduplicator::SLOTS;
  return true;
}

}  // namespace tav::shell
