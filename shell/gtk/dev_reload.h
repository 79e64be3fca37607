// Development mode's reload: the page is loaded again when a file under
// the www folder changes. An editor's save (a temporary file, a rename, a
// change of attributes) or a build writing many files is one burst: the
// reload waits until the folder has been quiet for a moment.
#pragma once
#include <string>

// NOLINTBEGIN(bugprone-reserved-identifier)
typedef struct _WebKitWebView WebKitWebView;
// NOLINTEND(bugprone-reserved-identifier)

namespace tav::gtkshell {

// Watches `wwwFolder` and the folders under it (those made later too).
void devReloadStart(WebKitWebView* view, const std::string& wwwFolder);
void devReloadStop();

}  // namespace tav::gtkshell
