/*
 * Checks two pure conversions for notifications: the command a dialog ended with into a page's
 * button number, and raw argument text into a number of beeps.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "services/device/notification_service.h"

namespace tav {
namespace {

TEST(NotificationResult, CommandsToPageNumbers) {
  struct Case {
    std::optional<int> command;
    int result;
  };
  // Button ids start at 100 and results at 1, so a result is the command less 99; only 2 and no
  // command give -1.
  const Case cases[] = {
      {std::nullopt, -1},  // the dialog could not be shown
      {2, -1},             // Escape or the close box
      {100, 1},
      {101, 2},
      {109, 10},
      {1, -98},  // Enter with no button focused
      {0, -99},
      {-1, -100},
      {32767, 32668},
      {-32768, -32867},
  };
  for (const Case& c : cases)
    EXPECT_EQ(notificationResult(c.command), c.result) << (c.command ? *c.command : 99999);
}

TEST(NotificationBeep, CountFromTheArgumentText) {
  struct Case {
    std::u16string args;
    int count;
  };
  // Reading stops at the first non-digit, the closing bracket is required, and huge values clamp
  // to the int limits.
  const Case cases[] = {
      {u"[2]", 2},
      {u"[]", 0},
      {u"[\"2\"]", 0},
      {u"", 0},
      {u"[", 0},
      {u"[3", 0},
      {u"[ \t7]", 7},
      {u"[+4]", 4},
      {u"[-3]", -3},
      {u"[12abc]", 12},
      {u"[2,5]", 2},
      {u"[0]", 0},
      {u"[x]", 0},
      {u"[- 2]", 0},
      {u"[99999999999]", INT_MAX},
      {u"[-99999999999]", INT_MIN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(beepCount(c.args), c.count) << std::string(c.args.begin(), c.args.end());
}

}  // namespace
}  // namespace tav
