// What the view may show: the top document is always one of the
// application's own pages, frames hold those or inert documents (blank,
// data and blob), and nothing else ever loads as a document. Web
// addresses the application leads to open in the user's browser instead.
#pragma once
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace tav::gtkshell {

// `wwwFolder` is canonical and outlives the view.
void navigationPolicyAttach(WebKitWebView* view, const std::string& wwwFolder);

}  // namespace tav::gtkshell
