// The statements the host itself runs in the page.
#pragma once
#include <string_view>

namespace tav::shell {

inline constexpr std::u16string_view kOnNativeReady =
    u"tavrine.require('tavrine/channel').onNativeReady.fire();";
inline constexpr std::u16string_view kOnPause =
    u"tavrine.require('tavrine/channel').onPause.fire();";
inline constexpr std::u16string_view kOnResume =
    u"tavrine.require('tavrine/channel').onResume.fire();";
inline constexpr std::u16string_view kOnDestroy =
    u"tavrine.require('tavrine/channel').onDestroy.fire();";
inline constexpr std::u16string_view kBackButton = u"tavrine.fireDocumentEvent('backbutton');";
inline constexpr std::u16string_view kKeyDown = u"$(window).keydown();";
inline constexpr std::u16string_view kPasteEvent = u"tavrine.fireDocumentEvent('paste');";
inline constexpr std::u16string_view kPasteDocument =
    u"paste.fireDocumentEvent('document.paste();');";
inline constexpr std::u16string_view kPasteWindow = u"paste.fireDocumentEvent('window.paste();');";

}  // namespace tav::shell
