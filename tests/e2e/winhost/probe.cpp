// Looks at the host from outside, as another Windows program: finds its
// window, reads its placement and style, sends it messages, answers a
// message box, reads the executable's resources. One command per run,
// one JSON line out.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "text/wide.h"

namespace {

std::string utf8(const std::wstring& s) { return tav::text::utf16ToUtf8(tav::text::wideView(s)); }

// Works on the UTF-8 bytes, so a multi-byte character passes through unchanged: its bytes are all
// 0x80 or above and match neither the quote, the backslash nor the control range.
std::string json(const std::wstring& s) {
  std::string out = "\"";
  for (char c : utf8(s)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

void print(const std::string& line) {
  std::string l = line + "\n";
  DWORD written = 0;
  // Writing to the handle directly skips the C runtime's text mode, so the line ends in a bare \n
  // and the UTF-8 bytes go out as they are.
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), l.data(), static_cast<DWORD>(l.size()), &written,
            nullptr);
}

// Polls every 20 ms until the window exists and is visible, since the host may still be starting.
// The window is looked for before the clock, so even a zero wait gets one look; null means the
// time ran out.
HWND waitWindow(const wchar_t* cls, const wchar_t* title, DWORD ms) {
  DWORD end = GetTickCount() + ms;
  for (;;) {
    HWND w = FindWindowW(cls, title);
    if (w && IsWindowVisible(w)) return w;
    if (GetTickCount() > end) return nullptr;
    Sleep(20);
  }
}

std::string rectJson(const RECT& r) {
  char buf[96];
  // Four 32-bit values take at most 11 characters each, so with brackets, commas and terminator
  // the text needs 50 bytes at most.
  std::snprintf(buf, sizeof buf, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
  return buf;
}

// find CLASS TITLE: the window's placement, client size, style, icon.
int find(const wchar_t* cls, const wchar_t* title) {
  HWND w = waitWindow(cls, title, 20000);
  if (!w) {
    print("{\"found\":false}");
    return 1;
  }
  RECT r, c, desktop;
  GetWindowRect(w, &r);
  // A client rectangle starts at 0,0, so right and bottom serve below as width and height.
  GetClientRect(w, &c);
  GetWindowRect(GetDesktopWindow(), &desktop);
  HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
  // Stays all zero when there is no taskbar, which then prints as [0,0,0,0].
  RECT t{};
  if (tray) GetWindowRect(tray, &t);
  // The outer size a plain overlapped window without a menu needs around a 1024 by 768 client
  // area. The call moves left and top below zero, hence the subtractions when printing.
  RECT frame{0, 0, 1024, 768};
  AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
  char buf[160];
  std::snprintf(buf, sizeof buf,
                ",\"client\":[%ld,%ld],\"style\":%lu,\"icon\":%s,\"frame\":[%ld,%ld]", c.right,
                c.bottom, static_cast<unsigned long>(GetWindowLongW(w, GWL_STYLE)),
                GetClassLongPtrW(w, GCLP_HICON) ? "true" : "false", frame.right - frame.left,
                frame.bottom - frame.top);
  print("{\"found\":true,\"rect\":" + rectJson(r) + buf + ",\"desktop\":" + rectJson(desktop) +
        ",\"taskbar\":" + rectJson(t) + "}");
  return 0;
}

// post CLASS TITLE MSG WPARAM: posts one message to the window.
int post(const wchar_t* cls, const wchar_t* title, UINT msg, WPARAM wp) {
  HWND w = waitWindow(cls, title, 20000);
  // Success means the message was queued, not that the window has handled it.
  bool ok = w && PostMessageW(w, msg, wp, 0);
  print(ok ? "{\"posted\":true}" : "{\"posted\":false}");
  return ok ? 0 : 1;
}

// Called by EnumChildWindows before it returns, so the caller's local vector, passed through the
// LPARAM, is still alive. Returning TRUE keeps the enumeration going.
BOOL CALLBACK collectText(HWND child, LPARAM texts) {
  wchar_t cls[32], text[512];
  // A message box may also show its icon in a Static control; requiring some text leaves out the
  // empty ones.
  if (GetClassNameW(child, cls, 32) && std::wcscmp(cls, L"Static") == 0 &&
      GetWindowTextW(child, text, 512) > 0)
    reinterpret_cast<std::vector<std::wstring>*>(texts)->push_back(text);
  return TRUE;
}

// msgbox TITLE: waits for a message box of that caption, gives its text
// and presses OK.
int msgbox(const wchar_t* title) {
  // #32770 is the system's class for dialog boxes, so the caption is what tells this box from
  // others.
  HWND box = waitWindow(L"#32770", title, 20000);
  if (!box) {
    print("{\"found\":false}");
    return 1;
  }
  std::vector<std::wstring> texts;
  EnumChildWindows(box, collectText, reinterpret_cast<LPARAM>(&texts));
  std::string list = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) list += (i ? "," : "") + json(texts[i]);
  list += "]";
  // Posted only once the texts are read, because OK closes the box and destroys its children.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  print("{\"found\":true,\"texts\":" + list + "}");
  return 0;
}

std::wstring versionString(const std::vector<BYTE>& info, const wchar_t* name) {
  // The block is named by language and code page in hex: 0409 is US English, 04B0 is 1200,
  // Unicode.
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT size = 0;
  if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &size) || !value)
    return L"";
  // The pointer leads into info; returning a wstring copies the text out of it.
  return value;
}

// resources EXE: the icon, the manifest and the version information.
int resources(const wchar_t* exe) {
  // Mapped as data only: none of the program's code runs.
  HMODULE m = LoadLibraryExW(exe, nullptr,
                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!m) {
    print("{\"loaded\":false}");
    return 1;
  }
  HRSRC group = FindResourceW(m, MAKEINTRESOURCEW(107), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
  // Goes further than the lookup above: the icon must actually load.
  HANDLE small = LoadImageW(m, MAKEINTRESOURCEW(107), IMAGE_ICON, 48, 48, 0);
  // The capture window's toolbar strip and its settings dialog.
  bool strip = FindResourceW(m, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(2)) !=
               nullptr;  // RT_BITMAP
  bool dialog = FindResourceW(m, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(5)) !=
                nullptr;  // RT_DIALOG
  HANDLE large = LoadImageW(m, MAKEINTRESOURCEW(107), IMAGE_ICON, 256, 256, 0);
  std::string manifest;
  if (HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    HGLOBAL g = LoadResource(m, r);
    // The resource carries its own length and no terminator, and its memory belongs to the module,
    // so it is copied before FreeLibrary.
    manifest.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  if (small) DestroyIcon(static_cast<HICON>(small));
  if (large) DestroyIcon(static_cast<HICON>(large));
  FreeLibrary(m);
  DWORD ignored = 0;
  // Takes the path rather than the module, so it works after the module is released; zero means no
  // version information.
  DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
  std::vector<BYTE> info(size ? size : 1);
  bool haveVersion = size && GetFileVersionInfoW(exe, 0, size, info.data());
  std::wstring wmanifest(manifest.begin(), manifest.end());
  print(std::string("{\"loaded\":true,\"iconGroup\":") + (group ? "true" : "false") +
        ",\"icon48\":" + (small ? "true" : "false") + ",\"icon256\":" + (large ? "true" : "false") +
        ",\"toolbarStrip\":" + (strip ? "true" : "false") +
        ",\"settingsDialog\":" + (dialog ? "true" : "false") + ",\"manifest\":" + json(wmanifest) +
        ",\"product\":" + json(haveVersion ? versionString(info, L"ProductName") : L"") +
        ",\"version\":" + json(haveVersion ? versionString(info, L"ProductVersion") : L"") + "}");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring cmd = argc > 1 ? argv[1] : L"";
  if (cmd == L"find" && argc == 4) return find(argv[2], argv[3]);
  // Base 0 accepts both notations: 0x10 and 16 each give 16, while a leading zero means octal.
  if (cmd == L"post" && argc == 6)
    return post(argv[2], argv[3], static_cast<UINT>(std::wcstoul(argv[4], nullptr, 0)),
                static_cast<WPARAM>(std::wcstoul(argv[5], nullptr, 0)));
  if (cmd == L"msgbox" && argc == 3) return msgbox(argv[2]);
  if (cmd == L"resources" && argc == 3) return resources(argv[2]);
  // Reached on an unknown command or a wrong argument count; exit code 2 sets this apart from a
  // command that ran and failed with 1.
  print(
      "{\"usage\":\"find CLASS TITLE | post CLASS TITLE MSG WPARAM | msgbox TITLE | resources "
      "EXE\"}");
  return 2;
}
