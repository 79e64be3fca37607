// What the view may show: the top document is always one of the
// application's own pages, frames hold those or inert documents (blank,
// data and blob), and nothing else ever loads as a document. Web
// addresses the application leads to open in the user's browser instead.
// An application page is a file of the www folder read by its own name:
// a name with links on the way (inside www) loads the file they lead to,
// under that file's name, so that what was checked is what was read.
#pragma once
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tav::gtkshell {

// `wwwFolder` is canonical and outlives the view.
void navigationPolicyAttach(WebKitWebView* view, const std::string& wwwFolder);

}  // namespace tav::gtkshell
