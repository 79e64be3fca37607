#include "shell/gtk/navigation_policy.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/handle.h"
#include "shell/webext/app_folder.h"

namespace tav::gtkshell {

namespace {

enum class Document {
  APP_PAGE,     // a file of the www folder
  INERT,        // srcdoc, data or blob: a frame's content, never the top document
  WEB_ADDRESS,  // for the user's browser
  REFUSED,
};

const std::string* g_www = nullptr;
// The top document the host is loading by its file's own name, until its
// response comes.
std::string g_ownLoad;

struct OwnLoad {
  platform::Handle<WebKitWebView, g_object_unref> view;
  std::string uri;
};

bool hasScheme(const char* uri, const char* scheme) {
  return g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0;
}

// Before a file is read its name may pass through links (a frame's
// document is read by the resolved name, a top document is loaded again
// by it); its response must come under the file's own name, the name it
// was read by.
Document classify(const char* uri, appfolder::Links links) {
  if (!uri) return Document::REFUSED;
  if (hasScheme(uri, "file:"))
    return appfolder::fileUriInside(uri, *g_www, links) ? Document::APP_PAGE : Document::REFUSED;
  // A frame starts with an empty document of its own and keeps it when a
  // blank one is refused; a blank top document would be no application.
  if (hasScheme(uri, "about:srcdoc") || hasScheme(uri, "data:") || hasScheme(uri, "blob:"))
    return Document::INERT;
  if (hasScheme(uri, "http:") || hasScheme(uri, "https:") || hasScheme(uri, "mailto:"))
    return Document::WEB_ADDRESS;
  return Document::REFUSED;
}

// The callback owns the address: it always comes.
void launched(GObject*, GAsyncResult* result, gpointer data) {
  platform::Handle<char, g_free> uri(static_cast<char*>(data));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::fprintf(stderr, "tavrine: cannot open %s: %s\n", uri.get(),
                 error ? error->message : "no application for it");
  }
  if (error) g_error_free(error);
}

void openInBrowser(WebKitWebView* view, const char* uri) {
  platform::Handle<GdkAppLaunchContext, g_object_unref> context(
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(view))));
  g_app_info_launch_default_for_uri_async(uri, G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
                                          launched, g_strdup(uri));
}

gboolean refuse(WebKitPolicyDecision* decision) {
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A navigation of any frame. Which frame it is shows only once its
// response comes, so a web address reached by script goes on to that
// point; one the user followed (a link, a form) goes to the browser now.
gboolean decideNavigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (classify(uri, appfolder::Links::RESOLVED)) {
    case Document::APP_PAGE:
    case Document::INERT: return FALSE;
    case Document::REFUSED: return refuse(WEBKIT_POLICY_DECISION(decision));
    case Document::WEB_ADDRESS: break;
  }
  WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
  bool followed = type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                  type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED ||
                  type == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
  if (!followed && !hasScheme(uri, "mailto:")) return FALSE;
  openInBrowser(view, uri);
  return refuse(WEBKIT_POLICY_DECISION(decision));
}

gboolean loadOwnName(gpointer data) {
  std::unique_ptr<OwnLoad> load(static_cast<OwnLoad*>(data));
  webkit_web_view_load_uri(load->view.get(), load->uri.c_str());
  return G_SOURCE_REMOVE;
}

// A top document read through a link on the way to a file inside www is
// loaded again by that file's own name; what was read is never shown.
void loadByOwnName(WebKitWebView* view, const char* uri) {
  std::string own = appfolder::ownFileUri(uri);
  if (own.empty() || classify(own.c_str(), appfolder::Links::REFUSED) != Document::APP_PAGE) return;
  g_ownLoad = own;
  auto load = std::make_unique<OwnLoad>(
      OwnLoad{platform::Handle<WebKitWebView, g_object_unref>(WEBKIT_WEB_VIEW(g_object_ref(view))),
              std::move(own)});
  g_idle_add(loadOwnName, load.release());
}

gboolean decideResponse(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  const char* uri = webkit_uri_request_get_uri(
      webkit_response_policy_decision_get_request(decision));
  Document document = classify(uri, appfolder::Links::REFUSED);
  bool main = webkit_response_policy_decision_is_main_frame_main_resource(decision);
  // The own name's load that comes through a link again (one turned
  // meanwhile) is refused, not tried once more.
  bool again = main && uri && g_ownLoad == uri;
  if (main) g_ownLoad.clear();
  if (document == Document::APP_PAGE) return FALSE;
  if (!main) {
    if (document == Document::INERT) return FALSE;
    return refuse(WEBKIT_POLICY_DECISION(decision));
  }
  if (document == Document::WEB_ADDRESS) openInBrowser(view, uri);
  if (document == Document::REFUSED && uri && hasScheme(uri, "file:") && !again)
    loadByOwnName(view, uri);
  return refuse(WEBKIT_POLICY_DECISION(decision));
}

// The application has one window: what would open another goes to the
// browser when it is a web address, and nowhere otherwise.
void newWindow(WebKitWebView* view, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && classify(uri, appfolder::Links::RESOLVED) == Document::WEB_ADDRESS)
    openInBrowser(view, uri);
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return decideNavigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decideResponse(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      newWindow(view, webkit_navigation_policy_decision_get_navigation_action(
                          WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
      return refuse(decision);
    default: return FALSE;
  }
}

// window.open asks for the window at once, without a policy decision.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  newWindow(view, action);
  return nullptr;
}

}  // namespace

void navigationPolicyAttach(WebKitWebView* view, const std::string& wwwFolder) {
  g_www = &wwwFolder;
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), nullptr);
}

}  // namespace tav::gtkshell
