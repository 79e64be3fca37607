/*
 * Checks how a key press becomes page statements and a full-screen action, how a press that
 * arrives twice is handled once, and how queued statements become one script. The routing table
 * sends each case through both the page route and the window route with the same key and flags.
 * The deduplicator tests feed stamps into one object in sequence, so the order of their checks is
 * part of what they prove. The batch tests compare whole strings, down to the newlines.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/common/keys.h"
#include "shell/common/statement_batch.h"
#include "shell/common/statements.h"

namespace tav::shell {
namespace {

// Takes just the first statementCount entries, so what the remaining slots hold cannot affect a
// comparison.
std::vector<std::u16string_view> statementsOf(const KeyRouting& r) {
  return {r.statements.begin(), r.statements.begin() + static_cast<long>(r.statementCount)};
}

TEST(KeyRouting, StatementsActionsAndPassing) {
  // Both routes must give the same action, so it is listed once; passOn is compared for the page
  // route alone.
  struct Case {
    const char* name;
    Key key;
    bool backButton, fullScreen;
    std::vector<std::u16string_view> statements;  // a key-down in the page
    std::vector<std::u16string_view> window;      // one on the host's window
    FullScreenAction action;
    bool passOn;
  };
  const Case cases[] = {
      {"other key", Key::OTHER, true, false, {KEY_DOWN}, {}, FullScreenAction::NONE, true},
      {"C",
       Key::C,
       true,
       false,
       {KEY_DOWN, PASTE_EVENT, PASTE_DOCUMENT, PASTE_WINDOW},
       {},
       FullScreenAction::NONE,
       true},
      {"Backspace, enabled",
       Key::BACKSPACE,
       true,
       false,
       {KEY_DOWN, BACK_BUTTON},
       {BACK_BUTTON},
       FullScreenAction::NONE,
       true},
      {"Backspace, disabled",
       Key::BACKSPACE,
       false,
       false,
       {KEY_DOWN},
       {},
       FullScreenAction::NONE,
       true},
      {"Escape, normal", Key::ESCAPE, true, false, {KEY_DOWN}, {}, FullScreenAction::NONE, true},
      {"Escape, full screen",
       Key::ESCAPE,
       true,
       true,
       {KEY_DOWN},
       {},
       FullScreenAction::LEAVE,
       true},
      {"F11, normal", Key::F11, true, false, {KEY_DOWN}, {}, FullScreenAction::ENTER, false},
      {"F11, full screen", Key::F11, true, true, {KEY_DOWN}, {}, FullScreenAction::LEAVE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyRouting r = routeKeyDown(c.key, c.backButton, c.fullScreen);
    EXPECT_EQ(statementsOf(r), c.statements);
    EXPECT_EQ(r.fullScreen, c.action);
    EXPECT_EQ(r.passOn, c.passOn);
    KeyRouting w = routeWindowKeyDown(c.key, c.backButton, c.fullScreen);
    EXPECT_EQ(statementsOf(w), c.window);
    EXPECT_EQ(w.fullScreen, c.action);
  }
}

TEST(KeyDeduplicator, SecondArrivalOfAStampIsIgnoredOnce) {
  KeyDeduplicator d;
  // b differs from a only in the first field and shifted only in the last, so a comparison that
  // skipped either field would report a repeat below.
  KeyStamp a{1000, 38, 0}, b{1001, 38, 0}, shifted{1000, 38, 1};
  EXPECT_TRUE(firstArrival(d, a));
  EXPECT_TRUE(firstArrival(d, b));        // autorepeat: a new time
  EXPECT_TRUE(firstArrival(d, shifted));  // same time, other modifiers
  EXPECT_FALSE(firstArrival(d, a));       // back from the page
  EXPECT_FALSE(firstArrival(d, b));
  EXPECT_TRUE(firstArrival(d, a));  // forgotten after its return
}

TEST(KeyDeduplicator, KeysThePageConsumedAgeOut) {
  KeyDeduplicator d;
  // Keys that never come back must not fill the memory for good.
  for (std::uint32_t t = 0; t < 3 * KeyDeduplicator::SLOTS; ++t)
    EXPECT_TRUE(firstArrival(d, {t, 10, 0}));
  // The newest stamp of the loop must still be remembered after three times SLOTS arrivals, so
  // making room may not cost the latest entry.
  KeyStamp last{3 * KeyDeduplicator::SLOTS - 1, 10, 0};
  EXPECT_FALSE(firstArrival(d, last));
}

TEST(StatementBatch, EachStatementIsolatedInOrder) {
  // The second statement ends in a line comment: without the newline put before the closing brace,
  // the comment would swallow that brace and break the whole script.
  std::vector<std::u16string> s = {u"a();", u"b() // trailing comment", u"c();"};
  EXPECT_EQ(buildStatementBatch(s, false),
            u"try{a();\n}catch{}\ntry{b() // trailing comment\n}catch{}\n"
            u"try{c();\n}catch{}\nvoid 0;");
  EXPECT_EQ(buildStatementBatch(std::vector<std::u16string>{u"x();"}, true),
            u"try{x();\n}catch(e){console.error(e);}\nvoid 0;");
  // An empty batch still yields the closing void 0;, so the script evaluates to undefined with or
  // without statements.
  EXPECT_EQ(buildStatementBatch({}, false), u"void 0;");
}

}  // namespace
}  // namespace tav::shell
