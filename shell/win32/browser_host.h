// The browser control in the main window and the host's side of the
// embedding: the static objects the control calls (client site, in-place
// site and frame, UI handler, command target, event sink, and the external
// object that carries the page's calls), the control's creation and the
// calls the window makes on it.
#pragma once
#include <windows.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <oleidl.h>

#include <string>

namespace tav::win32shell {

// The start page and the folder whose documents are the application's
// own (both full paths, without a trailing backslash for the folder).
void setStartPage(std::wstring startPage, std::wstring wwwFolder);

// Creates, activates, connects and navigates the control in the main
// window. False when no control could be made (the window stays empty)
// or it could not navigate to the start page (it is quit then).
bool createBrowser();
// Disconnects and closes the control and lets every reference to it go,
// so the control releases the host objects in turn.
void destroyBrowser();
// Finds the document window, hooks it, posts onNativeReady.
void hookDocumentWindow();
void resizeBrowser(int width, int height);
void execClipboardCommand(OLECMDID command);
IWebBrowser2* browserControl();

// The host objects, as the control receives them.
struct HostObjects {
  IOleClientSite* clientSite;
  IOleInPlaceSite* inPlaceSite;
  IOleInPlaceFrame* frame;
  IDocHostUIHandler* uiHandler;
  IOleCommandTarget* commandTarget;
  IDispatch* external;
  IDispatch* eventSink;
};
HostObjects hostObjects();
IDispatch* externalObject();

// Whether a document address is one of the application's own pages: a
// file inside the www folder.
bool isOwnPage(const wchar_t* url, const std::wstring& wwwFolder);

}  // namespace tav::win32shell
