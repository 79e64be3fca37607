// The program's start-up, message loop and shutdown.
#pragma once
#include <windows.h>

namespace tav::win32shell {

// The browser's major version from the registry, or -1.
int readBrowserVersion();
// Writes the executable's feature value as a REG_DWORD unless one is
// already there (whatever number it holds).
void setBrowserFeature(const wchar_t* feature, DWORD value);
// Windows 7 or newer and the browser 9 or newer, else a message box and
// the end of the process; then the start page, the feature values, OLE
// and the common controls.
void checkPrerequisites();

// The services' host table: statements, the main window, full screen.
void installHost();

// Everything from the task bar lookup to OleUninitialize; gives the exit
// code. `showCommand` goes to ShowWindow.
int runHost(int showCommand);

}  // namespace tav::win32shell
