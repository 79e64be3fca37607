// The Windows host in a test process: OLE and the services started as the
// program starts them, the main window made by the host's own code, and
// the host's records (statements run or dropped, events) collected.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tav::test {

using Record = std::pair<std::u16string, std::u16string>;  // kind, text

class WinHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Dispatches what is queued for this thread for about `ms`.
  static void pump(int ms = 30);
  // The records since the last take.
  static std::vector<Record> takeRecords();
  // For each record taken last: whether the main window still existed.
  static const std::vector<bool>& windowAtRecords();
  static RECT outer(HWND window);

  HWND window = nullptr;
};

// A real child window of the class the browser gives its document
// window, with a procedure that counts what reaches it.
struct DocumentWindow {
  HWND window = nullptr;
  static std::vector<std::pair<UINT, WPARAM>>& received();
  explicit DocumentWindow(HWND parent);
  ~DocumentWindow();
};

}  // namespace tav::test
