// Pieces shared by the host's COM objects: their reference counts and the
// answers of QueryInterface.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

namespace tav::win32shell {

// A static object's count: it only tells the control's use, the object is
// never freed. Going below zero would be a release too many; it stays 0.
struct RefCount {
  ULONG count = 0;
  ULONG add() { return ++count; }
  ULONG release() { return count == 0 ? 0 : --count; }
};

// A successful answer adds a reference to the object given.
inline HRESULT give(IUnknown* object, void** out) {
  *out = object;
  object->AddRef();
  return S_OK;
}

inline HRESULT refuse(void** out) {
  if (out) *out = nullptr;
  return E_NOINTERFACE;
}

// An IDispatch without type information, as the external object and the
// event sink are: what each adds is its names and its Invoke.
class PlainDispatch : public IDispatch {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) return give(this, out);
    return refuse(out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.add(); }
  ULONG STDMETHODCALLTYPE Release() override { return refs_.release(); }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }

 private:
  RefCount refs_;
};

}  // namespace tav::win32shell
