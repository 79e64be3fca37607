// The application's own script: made into a scrambled file from the plain
// script ("encodeAppJsFile"), handed to the page unscrambled as Base64
// ("getAppJs"), or unscrambled from the page's text and started in the
// page at once ("executeAppCode").
#pragma once
#include <string>
#include <string_view>

#include "bridge/hresult.h"

namespace tav::appcore {

// Relative to the current directory; "/" becomes the platform's separator.
inline constexpr std::u16string_view APP_SCRIPT_PATH = u"www/js/app.js";
inline constexpr std::u16string_view ENCODED_OUTPUT_PATH = u"www/js/native-app.js.encoded";
inline constexpr std::u16string_view SHIPPED_SCRIPT_PATH = u"www/jadro/js/native-app.js.encoded";

// The page-side decoder (it defines WinBase64 with _keyStr, decode and
// _utf8_decode), then the evaluation of the Base64 text's script, then the
// application's start call.
std::string buildStartScript(std::string_view base64Text);

HResult encodeAppJsFile(std::u16string_view callbackId, std::u16string_view args);
HResult getAppJs(std::u16string_view callbackId, std::u16string_view args);
HResult executeAppCode(std::u16string_view callbackId, std::u16string_view args);

}  // namespace tav::appcore
