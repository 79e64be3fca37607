#include "shell/win32/startup.h"

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "platform/app_identity.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"
#include "platform/whole_file.h"
#include "shell/common/command_line.h"
#include "shell/common/manifest.h"
#include "shell/common/placement.h"
#include "shell/common/prerequisites.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/host_trace.h"
#include "shell/win32/main_window.h"
#include "shell/win32/page_script.h"
#include "shell/win32/product.h"
#include "shell/win32/win_handles.h"
#include "text/wide.h"

namespace tav::win32shell {

namespace {

constexpr int EXIT_NO_OLE = 30;
constexpr wchar_t CAPTION[] = L"Missing Prerequisites";
constexpr wchar_t OLD_SYSTEM[] = L"This program requires Windows 7 or newer.";
constexpr wchar_t OLD_BROWSER[] = L"This program requires Internet Explorer 9 or newer";
constexpr wchar_t FEATURE_ROOT[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";

void* hostMainWindow() { return mainWindow(); }

const HostInterface WIN32_HOST = {postStatement, runStatement,    hostMainWindow,
                                  isFullScreen,  enterFullScreen, leaveFullScreen};

[[noreturn]] void missingPrerequisite(const wchar_t* text, int code) {
  MessageBoxW(GetForegroundWindow(), text, CAPTION, MB_OK);
  ExitProcess(static_cast<UINT>(code));
}

shell::Rect rectOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// tavrine.exe [APP_FOLDER]: the folder becomes the current folder, where
// the start page is looked for. Without arguments nothing changes. A
// wrong command line ends the process; --help and --version answer in a
// box, since the program has no console.
void readCommandLine() {
  int count = 0;
  wchar_t** raw = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!raw) return;
  std::vector<std::string> texts;
  for (int i = 1; i < count; ++i) texts.push_back(text::utf16ToUtf8(text::wideView(raw[i])));
  LocalFree(raw);
  std::vector<std::string_view> args(texts.begin(), texts.end());
  // No scaffold and no development mode here: they are the Linux host's.
  shell::CommandLine line = shell::parseCommandLine(args, false);
  switch (line.action) {
    case shell::CommandLine::HELP:
      MessageBoxW(nullptr, text::utf8ToWide(shell::usageText("tavrine.exe")).c_str(), PRODUCT_TITLE,
                  MB_OK);
      ExitProcess(0);
    case shell::CommandLine::VERSION:
      MessageBoxW(nullptr, (L"tavrine " + text::utf8ToWide(TAVRINE_VERSION)).c_str(), PRODUCT_TITLE,
                  MB_OK);
      ExitProcess(0);
    case shell::CommandLine::USAGE_ERROR:
    case shell::CommandLine::NEW_APP: ExitProcess(shell::EXIT_USAGE);
    case shell::CommandLine::RUN: break;
  }
  if (!line.appFolder.empty() && !SetCurrentDirectoryW(text::utf8ToWide(line.appFolder).c_str()))
    ExitProcess(shell::EXIT_USAGE);
}

// The current folder's manifest (tavrine.json), as the Linux host reads
// it: the caption, the window's sizes and the identifier of the per-user
// places. A wrong one is shown in a box and ends the process with 66.
shell::Manifest readManifest() {
  std::optional<std::u16string> path = platform::absolutePathFromCurrent(u"tavrine.json");
  if (!path || GetFileAttributesW(text::wide(*path)) == INVALID_FILE_ATTRIBUTES) return {};
  platform::Result<std::string> text = platform::readWholeFile(*path);
  std::string file = text::utf16ToUtf8(*path);
  shell::ManifestResult result;
  if (text) result = shell::parseManifest(*text);
  if (!text || !result.ok) {
    std::string fault = text ? shell::manifestFault(file, result) : "cannot read " + file;
    MessageBoxW(nullptr, text::utf8ToWide(fault).c_str(), PRODUCT_TITLE, MB_OK);
    ExitProcess(shell::EXIT_NO_START_PAGE);
  }
  if (!result.manifest.id.empty()) platform::adoptAppId(result.manifest.id);
  return result.manifest;
}

}  // namespace

int readBrowserVersion() {
  HKEY raw = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &raw,
                      &disposition) != ERROR_SUCCESS)
    return -1;
  RegKey key(raw);
  // RegCreateKeyExW makes a key that is not there, so a key just created means that no browser was
  // found.
  if (disposition != REG_OPENED_EXISTING_KEY) return -1;
  wchar_t text[21] = {};
  // In bytes: 40 of the buffer's 42, or 20 characters. The last one stays zero and ends the text
  // even if the registry's string has no terminator.
  DWORD size = 40;
  if (RegQueryValueExW(key.get(), L"Version", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                       &size) != ERROR_SUCCESS)
    return -1;
  int version = 0;
  // Reads the leading digits only: "9.0.8112" gives 9, and text that starts with no digit gives 0,
  // which is below the required 9.
  for (const wchar_t* c = text; *c >= L'0' && *c <= L'9'; ++c) {
    version = version * 10 + (*c - L'0');
    // Stops long before int overflows: the largest value reached is 1000009.
    if (version > 100000) break;
  }
  return version;
}

void setBrowserFeature(const wchar_t* feature, DWORD value) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return;
  const wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash) return;
  std::wstring keyPath = std::wstring(FEATURE_ROOT) + feature;
  HKEY raw = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_READ | KEY_WRITE, nullptr, &raw, nullptr) != ERROR_SUCCESS)
    return;
  RegKey key(raw);
  DWORD type = 0, current = 0, size = sizeof current;
  if (RegQueryValueExW(key.get(), slash + 1, nullptr, &type, reinterpret_cast<BYTE*>(&current),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    RegSetValueExW(key.get(), slash + 1, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

void checkPrerequisites() {
  DWORD version = GetVersion();
  int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
  if (major < 6 || (major == 6 && minor == 0))
    missingPrerequisite(OLD_SYSTEM, shell::EXIT_OLD_SYSTEM);
  if (readBrowserVersion() < 9) missingPrerequisite(OLD_BROWSER, shell::EXIT_OLD_BROWSER);

  // Against the current directory, where the application's www folder is.
  wchar_t page[MAX_PATH];
  DWORD n = GetFullPathNameW(L"www\\index.html", MAX_PATH, page, nullptr);
  std::wstring startPage = n > 0 && n < MAX_PATH ? std::wstring(page, n) : std::wstring();
  std::wstring::size_type slash = startPage.rfind(L'\\');
  setStartPage(startPage,
               slash == std::wstring::npos ? std::wstring() : startPage.substr(0, slash));

  makeScriptLanguage();
  setBrowserFeature(L"FEATURE_GPU_RENDERING", 1);
  setBrowserFeature(L"FEATURE_BROWSER_EMULATION", 9999);
  if (FAILED(OleInitialize(nullptr))) ExitProcess(EXIT_NO_OLE);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

void installHost() { setHost(&WIN32_HOST); }

int runHost(int showCommand) {
  readCommandLine();
  shell::Manifest manifest = readManifest();
  setMinimumClientSize(manifest.window.minWidth, manifest.window.minHeight);
  HWND taskBar = FindWindowW(L"Shell_TrayWnd", nullptr);
  platform::setThreadName("Primary Thread");
  traceToFileFromEnvironment();
  checkPrerequisites();

  platform::mainLoopInit();
  installHost();
  registerServices();
  registerMainWindowClass();

  RECT bar{};
  if (taskBar) GetWindowRect(taskBar, &bar);
  RECT desktop{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  RECT frame{0, 0, manifest.window.width, manifest.window.height};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  shell::Placement placement = shell::placeMainWindow(
      rectOf(bar), rectOf(desktop), frame.right - frame.left, frame.bottom - frame.top);

  std::wstring title = manifest.title.empty() ? PRODUCT_TITLE : text::utf8ToWide(manifest.title);
  HWND window = createMainWindow(placement, title.c_str());
  if (!window) return 0;
  createBrowser();
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG msg{};
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) break;
    if (got == -1) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  closeServices();
  setHost(nullptr);
  OleUninitialize();
  return static_cast<int>(msg.wParam);
}

}  // namespace tav::win32shell
