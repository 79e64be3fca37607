// The external object: window.external in the application's own pages,
// with its one method TavrineExec. A thin adapter over the dispatch.
#include <windows.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <array>
#include <string>

#include "bridge/service_registry.h"
#include "shell/win32/browser_host.h"
#include "shell/win32/host_objects.h"

namespace tav::win32shell {

namespace {

// The length comes from the BSTR itself, so embedded null characters are kept. A null BSTR is an
// empty string by Automation's rules. The view is valid only as long as the BSTR.
std::u16string_view textOf(BSTR s) {
  return s ? std::u16string_view(reinterpret_cast<const char16_t*>(s), SysStringLen(s))
           : std::u16string_view();
}

class ExternalObject final : public PlainDispatch<ExternalObject> {
 public:
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    // One unknown name fails the lookup, but the remaining names still get their numbers.
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
      const auto* name = reinterpret_cast<const char16_t*>(names[i]);
      if (name && isTavrineExecName(name)) {
        ids[i] = TAVRINE_EXEC_DISPID;
      } else {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
      }
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO*, UINT*) override {
    // Tested as a bit, because script engines may ask for a method and a property get together.
    if (id != TAVRINE_EXEC_DISPID || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    UINT n = params ? params->cArgs : 0;
    if (n != 4) return DISP_E_BADPARAMCOUNT;
    // Automation passes the arguments last first.
    std::array<CallArgument, 4> args;
    for (UINT i = 0; i < 4; ++i) {
      const VARIANT& v = params->rgvarg[3 - i];
      // An argument that is not a string goes on as empty text marked as no string.
      args[i] = {v.vt == VT_BSTR, v.vt == VT_BSTR ? textOf(v.bstrVal) : std::u16string_view()};
    }
    ResultSlot slot;
    HResult hr = invokeTavrineExec(args, result ? &slot : nullptr);
    // The caller's variant is touched only when the call filled the slot.
    if (result && slot) {
      VariantClear(result);
      result->vt = VT_INT;
      result->intVal = *slot;
    }
    return static_cast<HRESULT>(hr);
  }
};

ExternalObject g_external;

}  // namespace

IDispatch* externalObject() { return &g_external; }

bool isOwnPage(const wchar_t* url, const std::wstring& wwwFolder) {
  if (!url || wwwFolder.empty() || CompareStringOrdinal(url, 5, L"file:", 5, TRUE) != CSTR_EQUAL)
    return false;
  wchar_t path[MAX_PATH];
  DWORD length = MAX_PATH;
  if (PathCreateFromUrlW(url, path, &length, 0) != S_OK) return false;
  // "..", "." and doubled separators resolved, as the file system would.
  wchar_t full[MAX_PATH];
  DWORD n = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  // A result of MAX_PATH or more is the size needed, with no usable path in the buffer.
  if (n == 0 || n >= MAX_PATH) return false;
  std::wstring_view f(full, n);
  int w = static_cast<int>(wwwFolder.size());
  return f.size() > wwwFolder.size() && f[wwwFolder.size()] == L'\\' &&
         CompareStringOrdinal(full, w, wwwFolder.c_str(), w, TRUE) == CSTR_EQUAL;
}

}  // namespace tav::win32shell
