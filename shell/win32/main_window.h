// The main window: its class, its procedure, the procedure installed on
// the browser's document window, full screen and the page's lifecycle.
#pragma once
#include <windows.h>

#include "platform/resource_ids.h"
#include "shell/common/full_screen.h"
#include "shell/common/lifecycle.h"
#include "shell/common/placement.h"

namespace tav::win32shell {

inline constexpr wchar_t MAIN_WINDOW_CLASS[] = L"Tavrine Shell Window";
inline constexpr int ICON_RESOURCE = RESOURCE_ICON;
// The style of a window in full screen: none of the frame's bits.
inline constexpr LONG FULL_SCREEN_STYLE = 1;

// Registers the class with the executable's icon (RegisterClassExW; the
// result is not checked: a second registration changes nothing).
void registerMainWindowClass();
// Creates the window at the placement, which also becomes the placement
// full screen returns to; null when it cannot be made.
HWND createMainWindow(const shell::Placement& placement, const wchar_t* title);
// The smallest client area the user can size the window to (the
// application's manifest may lower or raise the usual one).
void setMinimumClientSize(int width, int height);
HWND mainWindow();

LRESULT CALLBACK mainWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK documentWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp);

// Installs documentWindowProc on the document window, keeping its own
// procedure to pass messages on to. False when the window already has it
// or has no procedure.
bool hookWindow(HWND documentWindow);

// A document has completed: the page is running. Gives the statement the
// host then posts.
std::u16string_view pageCompleted();
shell::LifecycleState lifecycleState();

bool isFullScreen();
void enterFullScreen(bool keepPlacement);
void leaveFullScreen();
shell::Placement restorePlacement();

// Back to the state of a process that has not made its window yet
// (tests make several windows in one process).
void resetMainWindowState();

}  // namespace tav::win32shell
