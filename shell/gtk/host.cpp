#include "shell/gtk/host.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "platform/thread_name.h"
#include "platform/main_loop.h"
#include "shell/common/prerequisites.h"
#include "shell/gtk/bridge_server.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_script.h"
#include "shell/gtk/web_view.h"

#ifndef TAVRINE_PRODUCT_TITLE
#define TAVRINE_PRODUCT_TITLE "Tavrine"
#endif

namespace tav::gtkshell {

namespace {

void* hostMainWindow() { return mainWindow(); }

const HostInterface kGtkHost = {postStatement,          runStatement,
                                hostMainWindow,         mainWindowIsFullScreen,
                                mainWindowEnterFullScreen, mainWindowLeaveFullScreen};

bool envFlag(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

std::string executableFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  char* slash = std::strrchr(path, '/');
  if (slash) *slash = 0;
  return path;
}

// The extension sits in a folder of its own next to the executable in the
// build tree, or under lib/ when installed.
std::string extensionFolder() {
  std::string exe = executableFolder();
  std::string beside = exe + "/tavrine-webext";
  if (g_file_test(beside.c_str(), G_FILE_TEST_IS_DIR)) return beside;
  return exe + "/../lib/tavrine/webext";
}

std::string canonical(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

[[noreturn]] void missingPrerequisite(const char* message, int code) {
  if (gtk_init_check(nullptr, nullptr)) {
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                            GTK_BUTTONS_OK, "%s", message);
    gtk_window_set_title(GTK_WINDOW(box), shell::PREREQUISITES_CAPTION);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  } else {
    std::fprintf(stderr, "%s\n", message);
  }
  std::exit(code);
}

// The checks before anything else starts; ends the process when one fails.
void checkPrerequisites(int* argc, char*** argv) {
  if (!shell::webKitVersionSupported(static_cast<int>(webkit_get_major_version()),
                                     static_cast<int>(webkit_get_minor_version())))
    missingPrerequisite(shell::OLD_WEBKIT_MESSAGE, shell::EXIT_OLD_BROWSER);
  if (!gtk_init_check(argc, argv)) std::exit(shell::EXIT_NO_DISPLAY);
  // GTK sets the locale from the environment; the services format
  // numbers for script, which wants a decimal point.
  setlocale(LC_NUMERIC, "C");
}

}  // namespace

int runHost(int argc, char** argv) {
  platform::mainLoopInit();
  platform::setThreadName("Primary Thread");
  g_set_prgname("tavrine");
  checkPrerequisites(&argc, &argv);

  ViewOptions options;
  options.productTitle = TAVRINE_PRODUCT_TITLE;
  char cwd[PATH_MAX];
  std::string base = getcwd(cwd, sizeof cwd) ? cwd : ".";
  options.wwwFolder = canonical(base + "/www");
  char* uri = g_filename_to_uri((base + "/www/index.html").c_str(), nullptr, nullptr);
  options.startUri = uri ? uri : "about:blank";
  g_free(uri);
  options.extensionFolder = extensionFolder();
  options.console = envFlag("TAVRINE_CONSOLE");
  options.devtools = envFlag("TAVRINE_DEVTOOLS");
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;

  setHost(&kGtkHost);
  registerServices();

  GtkWindow* window = mainWindowCreate(options.productTitle.c_str(), options.devtools);
  // Without the bridge the page still shows; its calls then fail.
  bridgeStart(options.bridge);
  WebKitWebView* view = webViewCreate(options);
  pageScriptAttach(view, options.console);
  mainWindowAttachView(view);
  webViewLoadStartPage(view, options);
  gtk_widget_show_all(GTK_WIDGET(window));

  gtk_main();

  pageScriptDetach();
  closeServices();
  bridgeStop();
  setHost(nullptr);
  return 0;
}

}  // namespace tav::gtkshell
