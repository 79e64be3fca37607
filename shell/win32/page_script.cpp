#include "shell/win32/page_script.h"

#include <vector>

#include "shell/common/statement_batch.h"
#include "shell/win32/host_trace.h"
#include "shell/win32/main_window.h"
#include "shell/win32/win_handles.h"
#include "text/wide.h"

namespace tav::win32shell {

using Microsoft::WRL::ComPtr;

namespace {

struct PageScript {
  ComPtr<IHTMLWindow2> window;
  Bstr language;
};
PageScript g_page;

HRESULT execute(std::u16string_view statement) {
  Bstr code(SysAllocStringLen(text::wideData(statement), static_cast<UINT>(statement.size())));
  if (!code) return E_OUTOFMEMORY;
  Variant result;
  return g_page.window->execScript(code.get(), g_page.language.get(), &result);
}

}  // namespace

void makeScriptLanguage() { g_page.language = makeBstr(L"javascript"); }

void setPageWindow(ComPtr<IHTMLWindow2> window) { g_page.window = std::move(window); }

// By value, as HostInterface::postScript takes it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void postStatement(std::u16string statement) {
  HWND window = mainWindow();
  BSTR s = SysAllocStringLen(text::wideData(statement), static_cast<UINT>(statement.size()));
  if (!s) return;
  // Once posted, the string is the receiver's; a post that cannot be
  // delivered loses the statement.
  if (!window || !PostMessageW(window, WM_USER, 0, reinterpret_cast<LPARAM>(s))) {
    trace(u"lost", text::bstrView(s));
    SysFreeString(s);
  }
}

void runStatement(std::u16string_view statement) {
  if (!g_page.window) {
    trace(u"dropped", statement);
    return;
  }
  trace(u"ran", statement);
  execute(statement);
}

void dropPostedStatements(HWND window) {
  MSG msg;
  while (PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE)) {
    BSTR s = reinterpret_cast<BSTR>(msg.lParam);
    trace(u"dropped", text::bstrView(s));
    SysFreeString(s);
  }
}

void runPostedStatements(HWND window, BSTR first) {
  std::vector<std::u16string> statements;
  statements.emplace_back(text::bstrView(first));
  SysFreeString(first);
  // What else is already waiting goes with it as one evaluation.
  MSG msg;
  while (PeekMessageW(&msg, window, WM_USER, WM_USER, PM_REMOVE)) {
    BSTR s = reinterpret_cast<BSTR>(msg.lParam);
    statements.emplace_back(text::bstrView(s));
    SysFreeString(s);
  }
  if (!g_page.window) {
    for (const std::u16string& s : statements) trace(u"dropped", s);
    return;
  }
  for (const std::u16string& s : statements) trace(u"ran", s);
  if (statements.size() == 1) {
    execute(statements.front());
    return;
  }
  // Each statement is isolated in the batch, so only a statement that
  // does not parse fails it, before any ran: then they run one by one.
  if (FAILED(execute(shell::buildStatementBatch(statements, false))))
    for (const std::u16string& s : statements) execute(s);
}

}  // namespace tav::win32shell
