// Pieces shared by the host's COM objects: the static object base with
// its QueryInterface table, and the plain IDispatch of the external object
// and the event sink.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <unknwn.h>

#include "platform/win32/static_object.h"

namespace tav::win32shell {

using platform::Counting;
using platform::InterfaceAnswer;
using platform::StaticObject;

// An IDispatch without type information, as the external object and the
// event sink are: what each adds is its names and its Invoke.
template <class Self>
class PlainDispatch : public StaticObject<Self, IDispatch> {
 public:
  static inline const InterfaceAnswer INTERFACES[] = {{&IID_IUnknown}, {&IID_IDispatch}};

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
};

}  // namespace tav::win32shell
