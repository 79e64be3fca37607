// Result codes of the page call. The numbers are the automation HRESULTs,
// the same on every platform; the names carry an HR_ prefix so that they
// never collide with the Windows headers' macros.
#pragma once
#include <cstdint>

namespace tav {

using HResult = std::int32_t;

inline constexpr HResult HR_S_OK = 0;
inline constexpr HResult HR_E_FAIL = static_cast<HResult>(0x80004005u);
// A dialog action whose arguments are not three strings gives -1
// (0xFFFFFFFF), not one of the system's codes.
inline constexpr HResult HR_BAD_DIALOG_ARGUMENTS = -1;
inline constexpr HResult HR_DISP_E_UNKNOWNNAME = static_cast<HResult>(0x80020006u);
inline constexpr HResult HR_DISP_E_MEMBERNOTFOUND = static_cast<HResult>(0x80020003u);
inline constexpr HResult HR_DISP_E_TYPEMISMATCH = static_cast<HResult>(0x80020005u);
inline constexpr HResult HR_DISP_E_BADPARAMCOUNT = static_cast<HResult>(0x8002000Eu);
inline constexpr HResult HR_E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);

inline constexpr bool succeeded(HResult hr) { return hr >= 0; }

// Symbolic name of a code, for error messages shown to the page's script;
// "0x%08X" for codes without a name.
const char* hresultName(HResult hr);

}  // namespace tav
