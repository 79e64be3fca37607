// The statements the host itself runs in the page.
#pragma once
#include <string_view>

namespace tav::shell {

// Views of string literals, which live as long as the program, so KeyRouting and the lifecycle
// functions can pass them on without copying the text.
inline constexpr std::u16string_view ON_NATIVE_READY =
    u"tavrine.require('tavrine/channel').onNativeReady.fire();";
inline constexpr std::u16string_view ON_PAUSE =
    u"tavrine.require('tavrine/channel').onPause.fire();";
inline constexpr std::u16string_view ON_RESUME =
    u"tavrine.require('tavrine/channel').onResume.fire();";
inline constexpr std::u16string_view ON_DESTROY =
    u"tavrine.require('tavrine/channel').onDestroy.fire();";
inline constexpr std::u16string_view BACK_BUTTON = u"tavrine.fireDocumentEvent('backbutton');";
// routeKeyDown puts this first for every key, even F11, which is not passed on.
inline constexpr std::u16string_view KEY_DOWN = u"$(window).keydown();";
inline constexpr std::u16string_view PASTE_EVENT = u"tavrine.fireDocumentEvent('paste');";
// The inner document.paste(); is only string data passed as the argument; this statement does not
// call it directly.
inline constexpr std::u16string_view PASTE_DOCUMENT =
    u"paste.fireDocumentEvent('document.paste();');";
inline constexpr std::u16string_view PASTE_WINDOW = u"paste.fireDocumentEvent('window.paste();');";

}  // namespace tav::shell
