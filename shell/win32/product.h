// The packaged product's title: the main window's caption and the
// container name the browser is given. A build setting.
#pragma once

#ifndef TAVRINE_PRODUCT_TITLE
#define TAVRINE_PRODUCT_TITLE "Tavrine"
#endif

namespace tav::win32shell {
inline constexpr const wchar_t* PRODUCT_TITLE = L"" TAVRINE_PRODUCT_TITLE;
}
