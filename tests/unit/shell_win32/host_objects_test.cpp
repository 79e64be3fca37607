// The host's COM objects called the way the browser control calls them,
// and the control itself as Wine creates it.
#include <windows.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <wrl/client.h>

#include <array>
#include <string>
#include <vector>

#include "shell/common/statements.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/main_window.h"
#include "tests/unit/shell_win32/winhost_fixture.h"
#include "text/wide.h"

namespace tav::test {
namespace {

using Microsoft::WRL::ComPtr;
using win32shell::hostObjects;

// The command group the browser control uses to ask its host about script errors. It is a group of
// its own, apart from the standard commands, which come with a null group.
constexpr GUID DOC_HOST_COMMAND_HANDLER = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// Takes one reference and gives it back, so the count ends where it began and Release returns it.
// An object held once goes from 1 to 2 to 1 and the result is 1. This relies on the objects
// returning their real count, which COM in general does not promise.
ULONG countOf(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// The counts of the six objects that keep one (the frame keeps none).
std::array<ULONG, 6> counts() {
  // The order matters: later tests read slot 0 as the client site and slot 5 as the event sink.
  auto h = hostObjects();
  return {countOf(h.clientSite),    countOf(h.inPlaceSite), countOf(h.uiHandler),
          countOf(h.commandTarget), countOf(h.external),    countOf(h.eventSink)};
}

class HostObjects : public WinHost {};

// Asks each object for each interface in its row and compares the pointer, the result code and all
// the counts. No browser control exists in this test, so nothing else holds a reference and the
// counts can be compared exactly.
TEST_F(HostObjects, QueryInterfaceGivesTheTablesObjectsAndNothingElse) {
  auto h = hostObjects();
  struct Object {
    const char* name;
    IUnknown* object;
    // What each interface gives: the object answering it, or null.
    std::vector<std::pair<IID, void*>> answers;
  };
  // The answers run one way: the client site hands out the in-place site and the UI handler, and
  // the UI handler hands out the command target, but none of them leads back. A new interface on
  // an object needs its row changed here as well.
  const std::vector<Object> objects = {
      {"client site",
       h.clientSite,
       {{IID_IUnknown, h.clientSite},
        {IID_IOleClientSite, h.clientSite},
        {IID_IOleInPlaceSite, h.inPlaceSite},
        {IID_IDocHostUIHandler, h.uiHandler},
        {IID_IServiceProvider, nullptr},
        {IID_IDispatch, nullptr},
        {IID_IOleCommandTarget, nullptr},
        {IID_IOleWindow, nullptr}}},
      {"in-place site",
       h.inPlaceSite,
       {{IID_IUnknown, h.inPlaceSite},
        {IID_IOleInPlaceSite, h.inPlaceSite},
        {IID_IOleClientSite, nullptr},
        {IID_IDocHostUIHandler, nullptr}}},
      {"frame",
       h.frame,
       {{IID_IUnknown, h.frame},
        {IID_IOleWindow, h.frame},
        {IID_IOleInPlaceUIWindow, h.frame},
        {IID_IOleInPlaceFrame, h.frame},
        {IID_IOleInPlaceSite, nullptr}}},
      {"UI handler",
       h.uiHandler,
       {{IID_IUnknown, h.uiHandler},
        {IID_IDocHostUIHandler, h.uiHandler},
        {IID_IOleCommandTarget, h.commandTarget},
        {IID_IOleClientSite, nullptr},
        {IID_IDispatch, nullptr}}},
      {"command target",
       h.commandTarget,
       {{IID_IUnknown, h.commandTarget},
        {IID_IOleCommandTarget, h.commandTarget},
        {IID_IDocHostUIHandler, nullptr}}},
      {"external object",
       h.external,
       {{IID_IUnknown, h.external},
        {IID_IDispatch, h.external},
        {IID_IOleObject, nullptr},
        {IID_IOleCommandTarget, nullptr}}},
      {"event sink",
       h.eventSink,
       {{IID_IUnknown, h.eventSink},
        {IID_IDispatch, h.eventSink},
        {DIID_DWebBrowserEvents2, nullptr}}},
  };
  for (const Object& o : objects) {
    for (const auto& [iid, expected] : o.answers) {
      SCOPED_TRACE(o.name);
      auto before = counts();
      // Starts as a pointer that is not null, so a null afterwards proves that a refusing
      // QueryInterface cleared it.
      void* out = reinterpret_cast<void*>(1);
      HRESULT hr = o.object->QueryInterface(iid, &out);
      EXPECT_EQ(out, expected);
      if (!expected) {
        EXPECT_EQ(hr, E_NOINTERFACE);
        // A refusal must not leave a reference behind on any of the objects, not just the one
        // asked.
        EXPECT_EQ(counts(), before);
        continue;
      }
      EXPECT_EQ(hr, S_OK);
      // The answer holds a reference to the object given, and only one.
      auto* given = static_cast<IUnknown*>(out);
      // The frame is left out because its AddRef and Release both return 0, so countOf would give
      // 0 for it and not 1.
      if (given != static_cast<IUnknown*>(h.frame)) {
        EXPECT_EQ(countOf(given), 1u);
      }
      // Gives back the reference QueryInterface added; only then can the counts equal those taken
      // before the call.
      given->Release();
      EXPECT_EQ(counts(), before);
    }
  }
  EXPECT_EQ(h.frame->AddRef(), 0u);
  EXPECT_EQ(h.frame->Release(), 0u);
  // The empty braces make six zeros: after all the queries no object is still held.
  EXPECT_EQ(counts(), (std::array<ULONG, 6>{}));
}

// Calls the host's methods directly, with no control behind them. Output pointers start as 1 and
// structures as zeros, so each check shows that the host wrote the value itself.
TEST_F(HostObjects, SitesUiHandlerAndCommandTargetAnswerAsTheBrowserNeeds) {
  auto h = hostObjects();
  IOleInPlaceFrame* frame = nullptr;
  IOleInPlaceUIWindow* doc = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position{}, clip{}, client{};
  OLEINPLACEFRAMEINFO info{};
  ASSERT_EQ(h.inPlaceSite->GetWindowContext(&frame, &doc, &position, &clip, &info), S_OK);
  // Both rectangles must be the whole client area of the main window: the browser fills it, and
  // nothing is clipped away.
  GetClientRect(window, &client);
  EXPECT_EQ(frame, h.frame);
  EXPECT_EQ(doc, nullptr);
  EXPECT_TRUE(EqualRect(&position, &client) && EqualRect(&clip, &client));
  EXPECT_EQ(info.cb, sizeof info);
  EXPECT_FALSE(info.fMDIApp);
  EXPECT_EQ(info.hwndFrame, window);
  EXPECT_EQ(info.haccel, nullptr);
  EXPECT_EQ(info.cAccelEntries, 0u);
  HWND w = nullptr;
  EXPECT_EQ(h.inPlaceSite->GetWindow(&w), S_OK);
  EXPECT_EQ(w, window);
  EXPECT_EQ(h.inPlaceSite->CanInPlaceActivate(), S_OK);
  IOleContainer* container = reinterpret_cast<IOleContainer*>(1);
  EXPECT_EQ(h.clientSite->GetContainer(&container), E_NOINTERFACE);
  EXPECT_EQ(container, nullptr);

  // Only selected text has a context menu: the browser's own.
  EXPECT_EQ(h.uiHandler->ShowContextMenu(CONTEXT_MENU_TEXTSELECT, nullptr, nullptr, nullptr),
            S_FALSE);
  // S_OK tells the browser that the host has dealt with the menu, so it shows none; S_FALSE, as
  // for selected text above, leaves the browser to show its own.
  for (DWORD kind :
       {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE, CONTEXT_MENU_CONTROL, CONTEXT_MENU_ANCHOR})
    EXPECT_EQ(h.uiHandler->ShowContextMenu(kind, nullptr, nullptr, nullptr), S_OK);
  DOCHOSTUIINFO host{};
  // A marker in a field GetHostInfo must leave alone. The size and the flags start at zero and
  // must be filled in.
  host.dwDoubleClick = 7;
  ASSERT_EQ(h.uiHandler->GetHostInfo(&host), S_OK);
  EXPECT_EQ(host.cbSize, sizeof host);
  EXPECT_EQ(host.dwFlags, 0x6029001Au);
  EXPECT_EQ(host.dwDoubleClick, 7u);  // untouched
  EXPECT_EQ(h.uiHandler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
  // S_OK means the host has dealt with the key, so the control does not run a shortcut of its own
  // for it. The handler must also cope with the null message passed here.
  EXPECT_EQ(h.uiHandler->TranslateAccelerator(nullptr, nullptr, 0), S_OK);
  LPOLESTR key = reinterpret_cast<LPOLESTR>(1);
  EXPECT_EQ(h.uiHandler->GetOptionKeyPath(&key, 0), S_FALSE);
  IDropTarget* drop = reinterpret_cast<IDropTarget*>(1);
  EXPECT_EQ(h.uiHandler->GetDropTarget(nullptr, &drop), E_NOTIMPL);
  EXPECT_EQ(drop, nullptr);
  wchar_t url[] = L"file:///C:/x.html";
  LPWSTR translated = reinterpret_cast<LPWSTR>(1);
  // S_FALSE means the address is used as it is; the output must still be set to null, as the
  // caller may look at it.
  EXPECT_EQ(h.uiHandler->TranslateUrl(0, url, &translated), S_FALSE);
  EXPECT_EQ(translated, nullptr);

  // No script error dialog; every other command and group refused.
  VARIANT out;
  VariantInit(&out);
  EXPECT_EQ(
      h.commandTarget->Exec(&DOC_HOST_COMMAND_HANDLER, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out),
      S_OK);
  // S_OK says the host has handled the error, which keeps the dialog away. The value returned
  // answers a second question, whether the page's scripts should go on running, and here it is no.
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);
  EXPECT_EQ(h.commandTarget->Exec(&DOC_HOST_COMMAND_HANDLER, OLECMDID_PRINT, 0, nullptr, &out),
            OLECMDERR_E_NOTSUPPORTED);
  // The command is the one that succeeded above; only the group differs. A wrong group has its own
  // error code, distinct from that of an unknown command in the right group.
  EXPECT_EQ(h.commandTarget->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out),
            OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(h.commandTarget->Exec(&IID_IUnknown, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out),
            OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(h.commandTarget->QueryStatus(nullptr, 0, nullptr, nullptr), E_NOTIMPL);
}

TEST_F(HostObjects, ExternalNameIsFoundInAnyLetterCase) {
  IDispatch* external = hostObjects().external;
  for (const wchar_t* name : {L"TavrineExec", L"tavrineexec", L"TAVRINEEXEC", L"tAvRiNeExEc"}) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    EXPECT_EQ(external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 8086);
  }
  // One unknown name fails the whole call, yet the known one still gets its id. The ids start at
  // 0, so both values read afterwards were written by the call.
  LPOLESTR two[] = {const_cast<LPOLESTR>(L"tavrineExec"), const_cast<LPOLESTR>(L"TavrineExe")};
  DISPID ids[2] = {};
  EXPECT_EQ(external->GetIDsOfNames(IID_NULL, two, 2, LOCALE_USER_DEFAULT, ids),
            DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 8086);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  // With no names to look up, the null arrays must not be touched and the call succeeds.
  EXPECT_EQ(external->GetIDsOfNames(IID_NULL, nullptr, 0, LOCALE_USER_DEFAULT, nullptr), S_OK);
  UINT typeInfos = 9;
  EXPECT_EQ(external->GetTypeInfoCount(&typeInfos), S_OK);
  EXPECT_EQ(typeInfos, 0u);
}

// A script call as the browser makes it: arguments last first.
struct ScriptCall {
  std::vector<VARIANT> args;  // in script order
  // The call owns its strings and frees them here. Use a ScriptCall where it was made: a copy
  // would hold the same BSTRs and free them a second time.
  ~ScriptCall() {
    for (VARIANT& v : args) VariantClear(&v);
  }
  // Returns the call itself so that arguments can be chained. A temporary ScriptCall lives to the
  // end of the full expression, so its strings outlast the invoke at the end of the chain.
  ScriptCall& text(const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    // Copies the VARIANT's bits only; the string now belongs to the entry in args, and v must not
    // be cleared.
    args.push_back(v);
    return *this;
  }
  ScriptCall& number(int n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    args.push_back(v);
    return *this;
  }
  HRESULT invoke(VARIANT* result, DISPID id = 8086, WORD flags = DISPATCH_METHOD) {
    // Turns script order round for DISPPARAMS: the callback id, first in args, ends up at index 3
    // and the JSON arguments at index 0. The copies are shallow and are never cleared; the strings
    // still belong to args.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    return hostObjects().external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                          nullptr, nullptr);
  }
};

// Runs good calls first, one answered later by a statement and one by a direct return value, then
// calls that must be refused with their exact error and no effect on the page.
TEST_F(HostObjects, InvokeChecksTheCallThenHandsItToTheService) {
  VARIANT result;
  VariantInit(&result);
  // The statement comes later, through the main window, and without a
  // page it is dropped.
  EXPECT_EQ(ScriptCall()
                .text(L"Device7")
                .text(L"Device")
                .text(L"getDeviceInfo")
                .text(L"[]")
                .invoke(&result),
            S_OK);
  // The call itself returns nothing; the answer only shows up in the records once pump has run the
  // message loop.
  EXPECT_EQ(result.vt, VT_EMPTY);
  EXPECT_TRUE(takeRecords().empty());
  pump();
  auto records = takeRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].first, u"dropped");
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // text after it depends on the device and is not compared.
  EXPECT_EQ(records[0].second.rfind(u"window.tavrine.callbackSuccess('Device7',{status:", 0), 0u);

  // Storage gives the call a value: the database handle.
  EXPECT_EQ(ScriptCall()
                .text(L"Storage1")
                .text(L"Storage")
                .text(L"openDatabase")
                .text(L"[\"winhost\",\"1.0\",\"winhost\",65536]")
                .invoke(&result),
            S_OK);
  EXPECT_EQ(result.vt, VT_INT);
  EXPECT_GT(result.intVal, 0);

  struct Failure {
    const char* what;
    ScriptCall call;
    HRESULT hr;
    DISPID id = 8086;
    WORD flags = DISPATCH_METHOD;
  };
  // The calls start empty and are filled in by index below, so rows and indexes must stay in step.
  // Rows that give no id or flags use 8086 and a method call.
  Failure failures[] = {
      {"three arguments", {}, DISP_E_BADPARAMCOUNT},
      {"five arguments", {}, DISP_E_BADPARAMCOUNT},
      {"a number first", {}, DISP_E_TYPEMISMATCH},
      {"a number last", {}, DISP_E_TYPEMISMATCH},
      {"a service in lower case", {}, DISP_E_MEMBERNOTFOUND},
      {"an unknown action", {}, DISP_E_MEMBERNOTFOUND},
      {"another member", {}, DISP_E_MEMBERNOTFOUND, 8087},
      {"a property read", {}, DISP_E_MEMBERNOTFOUND, 8086, DISPATCH_PROPERTYGET},
  };
  failures[0].call.text(L"D1").text(L"Device").text(L"getDeviceInfo");
  failures[1].call.text(L"D1").text(L"Device").text(L"getDeviceInfo").text(L"[]").text(L"x");
  failures[2].call.number(1).text(L"Device").text(L"getDeviceInfo").text(L"[]");
  failures[3].call.text(L"D1").text(L"Device").text(L"getDeviceInfo").number(0);
  // Service and action names must match letter for letter, unlike the member name tavrineExec,
  // which is found in any case.
  failures[4].call.text(L"D1").text(L"device").text(L"getDeviceInfo").text(L"[]");
  failures[5].call.text(L"D1").text(L"Device").text(L"getdeviceinfo").text(L"[]");
  // These two carry a complete, valid call, so only the wrong id or the wrong flags can be the
  // reason for the refusal.
  for (int i : {6, 7})
    failures[i].call.text(L"D1").text(L"Device").text(L"getDeviceInfo").text(L"[]");
  for (Failure& f : failures) {
    SCOPED_TRACE(f.what);
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(f.call.invoke(&r, f.id, f.flags), f.hr);
    EXPECT_EQ(r.vt, VT_EMPTY);
  }
  // A string passed by reference is no string either.
  ScriptCall byRef;
  byRef.text(L"D1").text(L"Device").text(L"getDeviceInfo").text(L"[]");
  // Keeps the string in a local and points the argument at it, as a by-reference VARIANT needs.
  // Index 3 in script order is the first entry the host receives.
  BSTR args = byRef.args[3].bstrVal;
  byRef.args[3].vt = VT_BSTR | VT_BYREF;
  byRef.args[3].pbstrVal = &args;
  EXPECT_EQ(byRef.invoke(&result), DISP_E_TYPEMISMATCH);
  // Makes the argument a plain string again before the destructor runs: VariantClear does not free
  // what a by-reference VARIANT points to, so the string would leak.
  byRef.args[3].vt = VT_BSTR;
  byRef.args[3].bstrVal = args;
  pump();
  EXPECT_TRUE(takeRecords().empty());  // no failure sent the page anything
}

// A page counts as own only when its path, with dots resolved and letter case ignored, lies below
// the folder. www/../secret.html ends up in C:\apps\demo, www2 merely begins with the same
// letters, and the folder itself is not a page inside it.
TEST_F(HostObjects, OwnPagesAreFilesInsideTheWwwFolder) {
  const std::wstring www = L"C:\\apps\\demo\\www";
  struct Case {
    const wchar_t* url;
    bool own;
  } cases[] = {
      {L"file:///C:/apps/demo/www/index.html", true},
      {L"file:///c:/Apps/DEMO/www/sub/page.html", true},
      {L"file:///C:/apps/demo/www/sub/../index.html", true},
      {L"file:///C:/apps/demo/www/../secret.html", false},
      {L"file:///C:/apps/demo/www2/index.html", false},
      {L"file:///C:/apps/demo/www", false},
      {L"http://127.0.0.1/apps/demo/www/index.html", false},
      {L"about:blank", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(win32shell::isOwnPage(c.url, www), c.own) << c.url;
  EXPECT_FALSE(win32shell::isOwnPage(nullptr, www));
  // An empty folder must own no page; it must not be taken as a prefix that every path matches.
  EXPECT_FALSE(win32shell::isOwnPage(L"file:///C:/apps/demo/www/index.html", L""));
}

// Creates the control twice, with a start page inside the www folder and then one outside it, and
// checks after each destroyBrowser that every reference has come back.
TEST_F(HostObjects, WineControlIsHostedNavigatesCancelsItsErrorAndLetsEveryObjectGo) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  std::wstring www = std::wstring(folder) + L"tavrine-winhost-www";
  // The result is ignored because the folder may be left from an earlier run that stopped at a
  // failed assertion. No index.html is written into it.
  CreateDirectoryW(www.c_str(), nullptr);
  // Must come before createBrowser, which already navigates to the start page while it creates the
  // control.
  win32shell::setStartPage(www + L"\\index.html", www);
  ASSERT_TRUE(win32shell::createBrowser());
  ASSERT_NE(win32shell::browserControl(), nullptr);
  // The control holds the sites and the event sink while it lives.
  auto held = counts();
  // Only more than zero is asked, since how many references the control takes is its own affair.
  EXPECT_GT(held[0], 0u);  // client site
  EXPECT_GT(held[5], 0u);  // event sink
  auto records = takeRecords();
  EXPECT_NE(std::find(records.begin(), records.end(),
                      Record{u"navigate", std::u16string(text::wideView(www)) + u"\\index.html"}),
            records.end());
  // Wine has no HTML engine: the navigation fails inside Navigate and the
  // host cancels the error page.
  EXPECT_NE(std::find(records.begin(), records.end(), Record{u"event", u"NavigateError cancelled"}),
            records.end());

  // The control is at the start page, one of the application's own: the
  // page's window.external is the external object, and a call through it
  // reaches the services.
  IDispatch* external = nullptr;
  ASSERT_EQ(hostObjects().uiHandler->GetExternal(&external), S_OK);
  ASSERT_EQ(external, hostObjects().external);
  // The one reference is the one GetExternal added for its caller, who must release it, as is done
  // below after the call.
  EXPECT_EQ(countOf(external), 1u);
  LPOLESTR name[] = {const_cast<LPOLESTR>(L"tavrineEXEC")};
  DISPID id = 0;
  ASSERT_EQ(external->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  VARIANT result;
  VariantInit(&result);
  ScriptCall call;
  call.text(L"Device2").text(L"Device").text(L"getDeviceInfo").text(L"[]");
  // Reversed by hand, as ScriptCall::invoke would fetch the external object anew and use a fixed
  // id. Here the call goes through the pointer and the id a page would have obtained.
  std::vector<VARIANT> reversed(call.args.rbegin(), call.args.rend());
  DISPPARAMS params{reversed.data(), nullptr, 4, 0};
  EXPECT_EQ(external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                             nullptr, nullptr),
            S_OK);
  external->Release();
  pump();
  records = takeRecords();
  ASSERT_FALSE(records.empty());
  // GetExternal makes its record at once, before the call's answer comes through the message loop,
  // so one is first and the other last.
  EXPECT_EQ(records.front().first, u"external-given");
  EXPECT_EQ(records.back().second.rfind(u"window.tavrine.callbackSuccess('Device2',", 0), 0u);

  win32shell::destroyBrowser();
  EXPECT_EQ(win32shell::browserControl(), nullptr);
  EXPECT_EQ(counts(), (std::array<ULONG, 6>{}));

  // A control at a page away from the www folder: no external object.
  win32shell::setStartPage(std::wstring(folder) + L"tavrine-elsewhere.html", www);
  // The new start page lies in the temporary folder beside the www folder, not in it. The www
  // folder is the same as before, so the page alone decides the refusal.
  ASSERT_TRUE(win32shell::createBrowser());
  external = reinterpret_cast<IDispatch*>(1);
  EXPECT_EQ(hostObjects().uiHandler->GetExternal(&external), S_FALSE);
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(takeRecords().back().first, u"external-refused");
  win32shell::destroyBrowser();
  EXPECT_EQ(counts(), (std::array<ULONG, 6>{}));
  // Removes the folder only if it is empty, which it is, since the test puts nothing in it.
  RemoveDirectoryW(www.c_str());
}

TEST_F(HostObjects, EventSinkHandlesDocumentCompleteAndNavigateErrorAsTheControlSendsThem) {
  // Has to exist before DocumentComplete is sent: the handler looks for the document's window then
  // and replaces its window procedure.
  DocumentWindow document(window);
  IDispatch* sink = hostObjects().eventSink;
  // DocumentComplete(pDisp, URL), arguments last first.
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  // Both arguments are left empty, so the handler has to manage without the browser object and the
  // address.
  DISPPARAMS params{args, nullptr, 2, 0};
  EXPECT_EQ(sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                         nullptr, nullptr),
            S_OK);
  EXPECT_EQ(win32shell::lifecycleState(), shell::LifecycleState::Running);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(document.window, GWLP_WNDPROC)),
            win32shell::documentWindowProc);
  pump();
  auto records = takeRecords();
  // The order is part of the check: the event, then the hooked window, then the statement, which
  // is dropped because there is no page to run it.
  EXPECT_EQ(records, (std::vector<Record>{{u"event", u"DocumentComplete"},
                                          {u"document-window", u"hooked"},
                                          {u"dropped", std::u16string(shell::ON_NATIVE_READY)}}));
  // A second completion (a page with a frame) hooks nothing new but
  // tells the page again.
  sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
               nullptr);
  pump();
  records = takeRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), (Record{u"dropped", std::u16string(shell::ON_NATIVE_READY)}));

  // NavigateError(pDisp, URL, Frame, StatusCode, Cancel): the cancel flag
  // by reference at the front of the array.
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT error[5];
  for (VARIANT& v : error) VariantInit(&v);
  // Cancel is the last of the five parameters and so comes first in the array. The other four stay
  // empty; the handler answers by writing through this pointer.
  error[0].vt = VT_BYREF | VT_BOOL;
  error[0].pboolVal = &cancel;
  DISPPARAMS errorParams{error, nullptr, 5, 0};
  EXPECT_EQ(sink->Invoke(DISPID_NAVIGATEERROR, IID_NULL, 0, DISPATCH_METHOD, &errorParams, nullptr,
                         nullptr, nullptr),
            S_OK);
  // VARIANT_TRUE is -1, not 1, so a handler that stored a plain C++ true would fail here.
  EXPECT_EQ(cancel, VARIANT_TRUE);
  // Other events change nothing.
  EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr,
                         nullptr, nullptr),
            S_OK);
  pump();
  // The list is compared whole, so it also shows that BeforeNavigate2 left no record and sent the
  // page nothing.
  EXPECT_EQ(takeRecords(), (std::vector<Record>{{u"event", u"NavigateError cancelled"}}));
}

}  // namespace
}  // namespace tav::test
