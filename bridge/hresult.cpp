#include "bridge/hresult.h"

namespace tav {

const char* hresultName(HResult hr) {
  switch (hr) {
    case HR_S_OK: return "S_OK";
    case HR_E_FAIL: return "E_FAIL";
    case HR_DISP_E_UNKNOWNNAME: return "DISP_E_UNKNOWNNAME";
    case HR_DISP_E_MEMBERNOTFOUND: return "DISP_E_MEMBERNOTFOUND";
    case HR_DISP_E_TYPEMISMATCH: return "DISP_E_TYPEMISMATCH";
    case HR_DISP_E_BADPARAMCOUNT: return "DISP_E_BADPARAMCOUNT";
    case HR_E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    default: return nullptr;
  }
}

}  // namespace tav
