#include "shell/gtk/web_view.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "platform/app_identity.h"
#include "platform/folders.h"
#include "platform/handle.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/navigation_policy.h"
#include "text/utf.h"

namespace tav::gtkshell {

namespace {

struct View {
  WebKitWebView* view = nullptr;
  bool devtools = false;
  bool committed = false;  // the load under way brought its document
  std::string productTitle;
};
View g_view;

constexpr const char* NO_SCROLL_BARS = "::-webkit-scrollbar{display:none !important}";

// A load refused after it started (a web address handed to the browser, a
// document read through a link) still finishes, with the page that was
// there before: only a load that brought a document of its own completes
// one.
void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  switch (event) {
    case WEBKIT_LOAD_STARTED: g_view.committed = false; break;
    case WEBKIT_LOAD_COMMITTED: g_view.committed = true; break;
    case WEBKIT_LOAD_FINISHED:
      if (g_view.committed) mainWindowDocumentCompleted();
      g_view.committed = false;
      break;
    default: break;
  }
}

// A failed navigation keeps what the page area showed.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }
gboolean onTlsFailed(WebKitWebView*, gchar*, GTlsCertificate*, GTlsCertificateFlags, gpointer) {
  return TRUE;
}

// The browser's own menu only over selected text.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit,
                       gpointer) {
  if (g_view.devtools) return FALSE;
  return webkit_hit_test_result_context_is_selection(hit) ? FALSE : TRUE;
}

void onClose(WebKitWebView*, gpointer) { mainWindowClose(); }

// WebDriver sessions drive the one view there is.
WebKitWebView* onCreateWebView(WebKitAutomationSession*, gpointer) { return g_view.view; }

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  platform::Handle<WebKitApplicationInfo, webkit_application_info_unref> info(
      webkit_application_info_new());
  // WebDriver reports these as the session's browserName and browserVersion.
  webkit_application_info_set_name(info.get(), g_view.productTitle.c_str());
  webkit_application_info_set_version(info.get(), TAVRINE_VERSION_MAJOR, TAVRINE_VERSION_MINOR,
                                      TAVRINE_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info.get());
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), nullptr);
}

void onInitializeExtensions(WebKitWebContext* context, gpointer data) {
  const auto* options = static_cast<const ViewOptions*>(data);
  webkit_web_context_set_web_extensions_directory(context, options->extensionFolder.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new("(sss)", options->bridge.socketPath.c_str(),
                             bridgeIssueToken().c_str(), options->wwwFolder.c_str()));
}

// The web engine's own data (local storage, IndexedDB, cookies, caches)
// belongs to the application, beside its databases and file roots:
// <data>/<app folder>/webkit and <cache>/<app folder>/webkit. WebKit's
// default folders are shared by every program that embeds it.
platform::Handle<WebKitWebContext, g_object_unref> applicationContext() {
  std::string app = text::utf16ToUtf8(platform::appFolderName());
  std::string data = text::utf16ToUtf8(
      platform::userDataFolder().value_or(text::utf8ToUtf16(g_get_user_data_dir())));
  platform::Handle<gchar, g_free> dataFolder(
      g_build_filename(data.c_str(), app.c_str(), "webkit", nullptr));
  platform::Handle<gchar, g_free> cacheFolder(
      g_build_filename(g_get_user_cache_dir(), app.c_str(), "webkit", nullptr));
  platform::Handle<WebKitWebsiteDataManager, g_object_unref> manager(
      webkit_website_data_manager_new("base-data-directory", dataFolder.get(),
                                      "base-cache-directory", cacheFolder.get(), nullptr));
  return platform::Handle<WebKitWebContext, g_object_unref>(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

}  // namespace

WebKitWebView* webViewCreate(const ViewOptions& options) {
  g_view.devtools = options.devtools;
  g_view.productTitle = options.productTitle;
  // The view keeps the context for as long as it lives.
  platform::Handle<WebKitWebContext, g_object_unref> owned = applicationContext();
  WebKitWebContext* context = owned.get();
  // Called once per web process that starts, each with a token of its
  // own; the options outlive them all.
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(onInitializeExtensions),
                   const_cast<ViewOptions*>(&options));
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), nullptr);
  }

  platform::Handle<WebKitSettings, g_object_unref> settings(webkit_settings_new());
  webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), options.console);
  webkit_settings_set_enable_developer_extras(settings.get(), options.devtools);
  // The application's own pages read their sibling files, as pages of
  // the local machine always could.
  webkit_settings_set_allow_file_access_from_file_urls(settings.get(), TRUE);
  // Windows the page opens are asked of the navigation policy, which sends
  // web addresses to the browser; none opens here.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);

  platform::Handle<WebKitUserContentManager, g_object_unref> content(
      webkit_user_content_manager_new());
  platform::Handle<WebKitUserStyleSheet, webkit_user_style_sheet_unref> sheet(
      webkit_user_style_sheet_new(NO_SCROLL_BARS, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                  WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr));
  webkit_user_content_manager_add_style_sheet(content.get(), sheet.get());

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "settings", settings.get(), "user-content-manager",
                                            content.get(), "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  g_view.view = view;

  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(onTlsFailed), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(onClose), nullptr);
  navigationPolicyAttach(view, options.wwwFolder);
  // Nothing dropped on the page is opened.
  gtk_drag_dest_unset(GTK_WIDGET(view));
  return view;
}

void webViewLoadStartPage(WebKitWebView* view, const ViewOptions& options) {
  webkit_web_view_load_uri(view, options.startUri.c_str());
}

}  // namespace tav::gtkshell
