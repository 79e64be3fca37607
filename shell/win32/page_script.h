// Statements in the page: posted to the main window and run there through
// the page's window object, which the browser host sets when a document
// completes. Without it every statement is dropped.
#pragma once
#include <windows.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

namespace tav::win32shell {

// The script language string, made once at start-up.
void makeScriptLanguage();
void setPageWindow(Microsoft::WRL::ComPtr<IHTMLWindow2> window);

// The host table's two entries. Posting copies the text into a system
// string sent to the main window as WM_USER; it may come from any thread.
void postStatement(std::u16string statement);
void runStatement(std::u16string_view statement);

// WM_USER: runs the statement it carries (the procedure owns it now) and
// every statement already queued behind it, in posting order.
void runPostedStatements(HWND window, BSTR first);
// The window is going: what is still queued for it is dropped, its
// strings freed.
void dropPostedStatements(HWND window);

}  // namespace tav::win32shell
