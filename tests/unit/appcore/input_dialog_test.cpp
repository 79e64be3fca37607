#include <gtest/gtest.h>

#include <optional>

#include "services/appcore/appcore_service.h"
#include "services/common/button_dialog.h"

namespace tav {
namespace {

TEST(InputDialog, ResultNumbering) {
  struct Case {
    std::optional<int> command;
    int result;
  };
  const Case cases[] = {
      {BUTTON_DIALOG_FIRST_ID, 0},      // first button
      {BUTTON_DIALOG_FIRST_ID + 1, 1},  // second button
      {BUTTON_DIALOG_FIRST_ID + 9, 9},  // tenth button
      {BUTTON_DIALOG_ID_CANCEL, -1},    // Escape, close box
      {BUTTON_DIALOG_ID_OK, -99},       // Enter with no button focused
      {std::nullopt, -1},               // no dialog could be shown
      {0, -100},
      {0xFFFF, -101},  // read as a signed 16-bit number
      {0x10000 + BUTTON_DIALOG_FIRST_ID + 3, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(inputDialogResult(c.command), c.result) << (c.command ? *c.command : -12345);
}

}  // namespace
}  // namespace tav
