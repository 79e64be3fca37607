/*
 * Embeds a WebBrowser control in the main window and answers it as its OLE container.
 * createBrowser makes the control, gives it the client site and the event sink and navigates it;
 * the client site's interface table leads the control on to the in-place site and the UI handler,
 * and the UI handler's leads to the command target. A completed document comes back through the
 * event sink: its window goes to setPageWindow, the document window is hooked and the
 * page-completed statement is posted. The functions share g_browser, which holds one control at a
 * time. setStartPage has to come before createBrowser, which navigates to the page it stored.
 */
#include "shell/win32/browser_host.h"

#include <exdispid.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <cwchar>

#include "shell/win32/host_objects.h"
#include "shell/win32/host_trace.h"
#include "shell/win32/main_window.h"
#include "shell/win32/page_script.h"
#include "shell/win32/product.h"
#include "shell/win32/win_handles.h"
#include "text/wide.h"

namespace tav::win32shell {

using Microsoft::WRL::ComPtr;

namespace {

// Declared by the headers but missing from the import library.
constexpr GUID DOC_HOST_COMMAND_HANDLER = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// The host flags of GetHostInfo: no help menu, no scroll bars, no script
// in inactive objects, navigation in place, no theme, no 3D border,
// inactive ActiveX mode, DPI aware.
constexpr DWORD HOST_FLAGS = DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_SCROLL_NO |
                             DOCHOSTUIFLAG_DISABLE_SCRIPT_INACTIVE |
                             DOCHOSTUIFLAG_ENABLE_INPLACE_NAVIGATION | DOCHOSTUIFLAG_NOTHEME |
                             DOCHOSTUIFLAG_NO3DOUTERBORDER |
                             DOCHOSTUIFLAG_ENABLE_ACTIVEX_INACTIVATE_MODE | DOCHOSTUIFLAG_DPI_AWARE;
// Pins the combined value, so that a change to the flags above does not build until this number is
// changed with it.
static_assert(HOST_FLAGS == 0x6029001A);

// 24 characters, which with the terminator exactly fill the 25 of findDocumentWindow's buffer; a
// longer name here needs a larger buffer there.
constexpr wchar_t DOCUMENT_WINDOW_CLASS[] = L"Internet Explorer_Server";

// The references held on the control and its current page. Any of the pointers may be null, as
// createBrowser goes on when a secondary interface is missing, so users test them first. The
// cookie means something only while `events` is set. destroyBrowser drops the references but keeps
// the two strings.
struct Browser {
  ComPtr<IWebBrowser2> control;
  ComPtr<IOleObject> oleObject;
  ComPtr<IOleInPlaceObject> inPlace;
  ComPtr<IConnectionPoint> events;
  DWORD cookie = 0;
  ComPtr<IDispatch> document;
  ComPtr<IHTMLDocument2> htmlDocument;
  std::wstring startPage;
  std::wstring wwwFolder;
};
Browser g_browser;

// The objects other objects' tables hand out.
IUnknown* inPlaceSiteObject();
IUnknown* uiHandlerObject();
IUnknown* commandTargetObject();

// The frame counts nothing.
class InPlaceFrame final : public StaticObject<InPlaceFrame, IOleInPlaceFrame, Counting::NONE> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {
      {&IID_IUnknown}, {&IID_IOleWindow}, {&IID_IOleInPlaceUIWindow}, {&IID_IOleInPlaceFrame}};

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = mainWindow();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  // Offers the whole client area, as the frame keeps no strip of it for tools of its own.
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT border) override {
    if (border) GetClientRect(mainWindow(), border);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_OK; }
};

// Tells the control where it sits: in the main window, over all of its client area. The activation
// notices need no work and are just accepted.
class InPlaceSite final : public StaticObject<InPlaceSite, IOleInPlaceSite> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {{&IID_IUnknown}, {&IID_IOleInPlaceSite}};

  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    *window = mainWindow();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return S_OK; }
  // The site has to answer this notice with SetObjectRects, or the control does not take its new
  // place. The rectangle asked for is granted as it is, for position and clipping alike. During
  // createBrowser's DoVerb `inPlace` is not set yet, and the notice then changes nothing.
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT rect) override {
    if (g_browser.inPlace) g_browser.inPlace->SetObjectRects(rect, rect);
    return S_OK;
  }
};

class CommandTarget final : public StaticObject<CommandTarget, IOleCommandTarget> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {{&IID_IUnknown}, {&IID_IOleCommandTarget}};

  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD command, DWORD, VARIANT*,
                                 VARIANT* out) override {
    // The group is tested before the command, because command numbers have a meaning only within
    // their group. Both refusals leave the command to the control's own handling.
    if (!group || *group != DOC_HOST_COMMAND_HANDLER) return OLECMDERR_E_UNKNOWNGROUP;
    if (command != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
    // "Do not go on running scripts" unasked, and no dialog.
    if (out) {
      // The variant is the caller's and may already hold a value, which has to be freed before the
      // type is overwritten. Without an `out` the error still counts as handled, through the S_OK
      // below.
      VariantClear(out);
      out->vt = VT_BOOL;
      out->boolVal = VARIANT_FALSE;
    }
    return S_OK;
  }
};

// Shapes the control's user interface. In several of these methods S_FALSE means that the host did
// nothing and the browser should go on as usual, while S_OK means that the host has dealt with it,
// so swapping the two changes behaviour.
class UiHandler final : public StaticObject<UiHandler, IDocHostUIHandler> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {
      {&IID_IUnknown}, {&IID_IDocHostUIHandler}, {&IID_IOleCommandTarget, commandTargetObject}};

  HRESULT STDMETHODCALLTYPE ShowContextMenu(DWORD kind, POINT*, IUnknown*, IDispatch*) override {
    // Only selected text gets the browser's menu (for copying).
    return kind == CONTEXT_MENU_TEXTSELECT ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHostInfo(DOCHOSTUIINFO* info) override {
    info->cbSize = sizeof(DOCHOSTUIINFO);
    info->dwFlags = HOST_FLAGS;
    return S_OK;
  }
  // S_FALSE says that the host put up no menus or toolbars of its own.
  HRESULT STDMETHODCALLTYPE ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                   IOleInPlaceFrame*, IOleInPlaceUIWindow*) override {
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE HideUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE UpdateUI() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override {
    return S_OK;
  }
  // S_OK reports the key as handled, so the browser does not run its own shortcut for it. Select
  // all, copy, paste and cut come through execClipboardCommand instead, which documentWindowProc
  // calls.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, const GUID*, DWORD) override {
    return S_OK;
  }
  // With no key path given, the browser keeps its default settings. Here and in the methods below
  // the out pointer is nulled even when the request is declined, so the caller never reads a
  // leftover value.
  HRESULT STDMETHODCALLTYPE GetOptionKeyPath(LPOLESTR* key, DWORD) override {
    if (key) *key = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget*, IDropTarget** target) override {
    if (target) *target = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetExternal(IDispatch** external) override;
  HRESULT STDMETHODCALLTYPE TranslateUrl(DWORD, LPWSTR, LPWSTR* out) override {
    if (out) *out = nullptr;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE FilterDataObject(IDataObject*, IDataObject** replacement) override {
    if (replacement) *replacement = nullptr;
    return S_FALSE;
  }
};

// The one object handed to the control directly, by SetClientSite. The table entries with a
// function are answered by other objects, so the in-place site and the UI handler are found by
// querying this one.
class ClientSite final : public StaticObject<ClientSite, IOleClientSite> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {{&IID_IUnknown},
                                                      {&IID_IOleClientSite},
                                                      {&IID_IOleInPlaceSite, inPlaceSiteObject},
                                                      {&IID_IDocHostUIHandler, uiHandlerObject}};

  HRESULT STDMETHODCALLTYPE SaveObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return S_OK; }
};

// Receives the control's events. They arrive by number, so no names are offered and each lookup is
// answered with DISPID_UNKNOWN.
class EventSink final : public PlainDispatch<EventSink> {
 public:
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID,
                                          DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return count ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                   EXCEPINFO*, UINT*) override;
};

// Globals rather than heap objects: the pointers given to the control stay good across
// destroyBrowser and a later createBrowser.
InPlaceFrame g_frame;
InPlaceSite g_inPlaceSite;
CommandTarget g_commandTarget;
UiHandler g_uiHandler;
ClientSite g_clientSite;
EventSink g_eventSink;

// Defined only here because they need the objects above, yet declared earlier because the
// interface tables name them.
IUnknown* inPlaceSiteObject() { return &g_inPlaceSite; }
IUnknown* uiHandlerObject() { return &g_uiHandler; }
IUnknown* commandTargetObject() { return &g_commandTarget; }

// Position and clip are both the client rectangle: with a client area of 800 by 600, each is 0, 0,
// 800, 600. There is no separate document window and no accelerator table to report.
HRESULT InPlaceSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                      LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  *frame = &g_frame;  // the frame counts no references
  *doc = nullptr;
  GetClientRect(mainWindow(), position);
  GetClientRect(mainWindow(), clip);
  info->cb = sizeof(OLEINPLACEFRAMEINFO);
  info->fMDIApp = FALSE;
  info->hwndFrame = mainWindow();
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

// The address is read again on each request, so the answer follows the page shown at that moment.
// If there is no control or the address cannot be read, `location` stays null, which isOwnPage
// refuses.
HRESULT UiHandler::GetExternal(IDispatch** external) {
  *external = nullptr;
  // Only the application's own pages reach the services.
  Bstr location;
  if (g_browser.control) {
    BSTR url = nullptr;
    if (SUCCEEDED(g_browser.control->get_LocationURL(&url))) location.reset(url);
  }
  if (!isOwnPage(location.get(), g_browser.wwwFolder)) {
    trace(u"external-refused", text::wideView(location.get()));
    return S_FALSE;
  }
  trace(u"external-given", text::wideView(location.get()));
  *external = externalObject();
  (*external)->AddRef();
  return S_OK;
}

// Takes over the page that has just loaded. For a document that is not HTML it returns early: the
// earlier page's pointers stay and nothing is hooked or posted. The page window is set before
// hookDocumentWindow, so the statement posted there finds the new page.
void documentCompleted() {
  ComPtr<IDispatch> document;
  if (g_browser.control && g_browser.control->get_Document(&document) == S_OK && document) {
    ComPtr<IHTMLDocument2> html;
    if (FAILED(document.As(&html))) return;  // not an HTML document
    ComPtr<IHTMLWindow2> window;
    html->get_parentWindow(&window);
    g_browser.document = document;
    g_browser.htmlDocument = html;
    setPageWindow(window);
  }
  hookDocumentWindow();
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                          UINT*) {
  if (id == DISPID_DOCUMENTCOMPLETE) {
    trace(u"event", u"DocumentComplete");
    documentCompleted();
  } else if (id == DISPID_NAVIGATEERROR) {
    // The cancel flag is the event's last parameter, so the first of the
    // array: no error page, the page area keeps what it showed.
    bool cancelled = false;
    // The type is checked before the pointer is used, since pboolVal shares its storage with the
    // variant's other members.
    if (params && params->cArgs >= 1 && params->rgvarg[0].vt == (VT_BYREF | VT_BOOL) &&
        params->rgvarg[0].pboolVal) {
      *params->rgvarg[0].pboolVal = VARIANT_TRUE;
      cancelled = true;
    }
    trace(u"event", cancelled ? u"NavigateError cancelled" : u"NavigateError");
  }
  return S_OK;
}

// EnumChildWindows also visits children of children, so the document window is found however deep
// the control nests it. FALSE ends the search at the first match; without one, the caller's handle
// stays null.
BOOL CALLBACK findDocumentWindow(HWND window, LPARAM found) {
  wchar_t name[25];
  if (GetClassNameW(window, name, 25) > 0 && std::wcscmp(name, DOCUMENT_WINDOW_CLASS) == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// Only stores the two strings: createBrowser reads the page when it navigates, GetExternal the
// folder at each request.
void setStartPage(std::wstring page, std::wstring wwwFolder) {
  g_browser.startPage = std::move(page);
  g_browser.wwwFolder = std::move(wwwFolder);
}

bool createBrowser() {
  HWND window = mainWindow();
  ComPtr<IWebBrowser2> control;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&control))) ||
      !control)
    return false;
  // Stored before activation, because the control can call the host objects while DoVerb runs and
  // some of them read g_browser.
  g_browser.control = control;
  if (SUCCEEDED(control.As(&g_browser.oleObject))) {
    // The site must be set before the activation, which asks it for the window and the frame.
    g_browser.oleObject->SetClientSite(&g_clientSite);
    g_browser.oleObject->SetHostNames(PRODUCT_TITLE, nullptr);
    g_browser.oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &g_clientSite, 0, window,
                                nullptr);
  }
  control.As(&g_browser.inPlace);
  ComPtr<IConnectionPointContainer> points;
  // The sink is connected before Navigate, so that the first page's completion is not missed. If
  // Advise fails, `events` is dropped, and destroyBrowser then does not disconnect with a cookie
  // that was never given.
  if (SUCCEEDED(control.As(&points)) &&
      SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &g_browser.events)) &&
      FAILED(g_browser.events->Advise(&g_eventSink, &g_browser.cookie)))
    g_browser.events.Reset();
  // A file dropped on the page is not opened.
  control->put_RegisterAsDropTarget(VARIANT_FALSE);
  Bstr address = makeBstr(g_browser.startPage.c_str());
  // The optional flags, target frame, post data and headers, left empty for their defaults.
  Variant empty[4];
  HRESULT hr = control->Navigate(address.get(), &empty[0], &empty[1], &empty[2], &empty[3]);
  trace(u"navigate", text::wideView(address.get()));
  if (FAILED(hr)) {
    control->Quit();
    return false;
  }
  control->put_Visible(VARIANT_TRUE);
  return true;
}

// Undoes createBrowser in reverse: events stop first, then the page is let go, then the control is
// deactivated and closed, and its last reference goes at the end. Each step tests its pointer, so
// it can also run after a createBrowser that failed or a second time.
void destroyBrowser() {
  if (g_browser.events) g_browser.events->Unadvise(g_browser.cookie);
  g_browser.events.Reset();
  g_browser.cookie = 0;
  // Cleared before the document is released, so that no statement is run in a page that is going
  // away.
  setPageWindow(nullptr);
  g_browser.htmlDocument.Reset();
  g_browser.document.Reset();
  if (g_browser.inPlace) g_browser.inPlace->InPlaceDeactivate();
  g_browser.inPlace.Reset();
  if (g_browser.oleObject) {
    g_browser.oleObject->Close(OLECLOSE_NOSAVE);
    // Makes the control release the client site, which it would otherwise still hold.
    g_browser.oleObject->SetClientSite(nullptr);
  }
  g_browser.oleObject.Reset();
  g_browser.control.Reset();
}

void hookDocumentWindow() {
  HWND found = nullptr;
  // A null parent would make EnumChildWindows go through the desktop's top-level windows, hence
  // the test.
  if (HWND window = mainWindow())
    EnumChildWindows(window, findDocumentWindow, reinterpret_cast<LPARAM>(&found));
  // hookWindow leaves a window that is already hooked alone, so calling this for each completed
  // document does not chain the procedure to itself.
  if (found) hookWindow(found);
  trace(u"document-window", found ? u"hooked" : u"none");
  // Posted, so it runs once the event has returned and the page's window
  // is in place.
  postStatement(std::u16string(pageCompleted()));
}

// The main window is sized during its own creation, before there is a control; such calls do
// nothing.
void resizeBrowser(int width, int height) {
  if (!g_browser.control) return;
  g_browser.control->put_Width(width);
  g_browser.control->put_Height(height);
}

void execClipboardCommand(OLECMDID command) {
  // Writes the command as two decimal digits: OLECMDID_COPY is 12, giving '1' and '2'. This holds
  // for numbers below 100.
  trace(u"clipboard", std::u16string(1, static_cast<char16_t>(u'0' + command / 10)) +
                          static_cast<char16_t>(u'0' + command % 10));
  if (g_browser.control)
    g_browser.control->ExecWB(command, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr);
}

// A borrowed pointer, null before createBrowser and after destroyBrowser.
IWebBrowser2* browserControl() { return g_browser.control.Get(); }
// No references are added; the pointers are to static objects.
HostObjects hostObjects() {
  return {&g_clientSite,    &g_inPlaceSite,   &g_frame,    &g_uiHandler,
          &g_commandTarget, externalObject(), &g_eventSink};
}

}  // namespace tav::win32shell
