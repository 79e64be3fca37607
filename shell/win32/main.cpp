/*
 * Hands the show command to runHost, whose result is the exit code.
 */
#include <windows.h>

#include "shell/win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  return tav::win32shell::runHost(showCommand);
}
