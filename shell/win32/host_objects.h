// Pieces shared by the host's COM objects: their reference counts and the
// answers of QueryInterface.
#pragma once
#include <windows.h>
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

}  // namespace tav::win32shell
