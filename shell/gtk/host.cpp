#include "shell/gtk/host.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/host.h"
#include "bridge/service_registry.h"
#include "platform/app_identity.h"
#include "platform/handle.h"
#include "platform/linux/resources/resources.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/thread_name.h"
#include "shell/common/command_line.h"
#include "shell/common/manifest.h"
#include "shell/common/prerequisites.h"
#include "shell/common/scaffold.h"
#include "shell/gtk/bridge_server.h"
#include "shell/gtk/dev_reload.h"
#include "shell/gtk/main_window.h"
#include "shell/gtk/page_script.h"
#include "shell/gtk/web_view.h"

#ifndef TAVRINE_PRODUCT_TITLE
#define TAVRINE_PRODUCT_TITLE "Tavrine"
#endif
#ifndef TAVRINE_VERSION
#define TAVRINE_VERSION "0"
#endif
#ifdef TAVRINE_PACKAGED_APP
constexpr bool DEV_ALLOWED = false;
#else
constexpr bool DEV_ALLOWED = true;
#endif

namespace tav::gtkshell {

namespace {

void* hostMainWindow() { return mainWindow(); }

const HostInterface GTK_HOST = {postStatement,
                                runStatement,
                                hostMainWindow,
                                mainWindowIsFullScreen,
                                mainWindowEnterFullScreen,
                                mainWindowLeaveFullScreen,
                                postStatementUtf8};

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
// build tree, or under lib/ when installed. Without it the page shows but
// every call fails, so say so.
std::string extensionFolder() {
  std::string exe = executableFolder();
  for (std::string folder : {exe + "/tavrine-webext", exe + "/../lib/tavrine/webext"}) {
    if (g_file_test((folder + "/libtavrine-webext.so").c_str(), G_FILE_TEST_EXISTS)) return folder;
  }
  std::fprintf(stderr,
               "tavrine: the web process extension (libtavrine-webext.so) is neither in %s/"
               "tavrine-webext nor in %s/../lib/tavrine/webext; the page's native calls will "
               "fail\n",
               exe.c_str(), exe.c_str());
  return exe + "/../lib/tavrine/webext";
}

std::string canonical(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? std::string(real) : path;
}

void showMessageBox(const char* title, const char* message) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                          GTK_BUTTONS_OK, "%s", message);
  gtk_window_set_title(GTK_WINDOW(box), title);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

[[noreturn]] void missingPrerequisite(const char* message, int code) {
  if (gtk_init_check(nullptr, nullptr))
    showMessageBox(shell::PREREQUISITES_CAPTION, message);
  else
    std::fprintf(stderr, "%s\n", message);
  std::exit(code);
}

// The checks before anything else starts; ends the process when one fails.
void checkPrerequisites(int* argc, char*** argv) {
  if (!shell::webKitVersionSupported(static_cast<int>(webkit_get_major_version()),
                                     static_cast<int>(webkit_get_minor_version())))
    missingPrerequisite(shell::OLD_WEBKIT_MESSAGE, shell::EXIT_OLD_BROWSER);
  if (!gtk_init_check(argc, argv)) {
    const char* name = gdk_get_display_arg_name();
    if (!name) name = std::getenv("DISPLAY");
    std::fprintf(stderr, "tavrine: cannot open display: %s\n", name && *name ? name : "(none set)");
    std::exit(shell::EXIT_NO_DISPLAY);
  }
  // GTK sets the locale from the environment; the services format
  // numbers for script, which wants a decimal point.
  setlocale(LC_NUMERIC, "C");
}

[[noreturn]] void makeNewApplication(const shell::CommandLine& line);

// The options of the host itself; toolkit options were taken off by GTK.
// Ends the process for --help, --version and a wrong command line.
shell::CommandLine readCommandLine(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  shell::CommandLine line = shell::parseCommandLine(args, DEV_ALLOWED);
  switch (line.action) {
    case shell::CommandLine::HELP:
      std::fputs(shell::usageText("tavrine").c_str(), stdout);
      std::exit(0);
    case shell::CommandLine::VERSION: std::printf("tavrine %s\n", TAVRINE_VERSION); std::exit(0);
    case shell::CommandLine::USAGE_ERROR:
      std::fprintf(stderr, "tavrine: %s\nTry 'tavrine --help' for more information.\n",
                   line.error.c_str());
      std::exit(shell::EXIT_USAGE);
    case shell::CommandLine::NEW_APP: makeNewApplication(line);
    case shell::CommandLine::RUN: break;
  }
  return line;
}

// Why the start page cannot be shown, or nothing. It must be a file that
// opens for reading: the web engine shows a folder as an empty listing.
// Opened without waiting, so that a pipe at the name cannot hold start-up.
std::string startPageProblem(const std::string& page) {
  platform::Fd fd(::open(page.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (!fd || ::fstat(fd.get(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  return {};
}

// The maintainer a new application's manifest names: Debian's own
// DEBFULLNAME and DEBEMAIL when set, the account's name otherwise.
std::string defaultMaintainer() {
  const char* full = std::getenv("DEBFULLNAME");
  const char* mail = std::getenv("DEBEMAIL");
  std::string name = full && *full ? full : g_get_real_name();
  if (name.empty() || name == "Unknown") name = g_get_user_name();
  std::string address = mail && *mail ? mail
                                      : std::string(g_get_user_name()) + "@" + g_get_host_name();
  return name + " <" + address + ">";
}

// tavrine new DIR: writes a new application and says how to go on.
[[noreturn]] void makeNewApplication(const shell::CommandLine& line) {
  platform::ensureResources();
  platform::Handle<GBytes, g_bytes_unref> icon(g_resources_lookup_data(
      "/org/tavrine/icons/tavrine-256.png", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  gsize size = 0;
  const char* bytes = icon ? static_cast<const char*>(g_bytes_get_data(icon.get(), &size)) : "";
  platform::Handle<GBytes, g_bytes_unref> library(
      g_resources_lookup_data("/org/tavrine/js/tavrine.js", G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
  gsize librarySize = 0;
  const char* libraryBytes = library ? static_cast<const char*>(
                                           g_bytes_get_data(library.get(), &librarySize))
                                     : "";
  shell::ScaffoldRequest request;
  request.folder = line.appFolder;
  request.title = line.newTitle;
  request.id = line.newId;
  bool givenMaintainer = !line.newMaintainer.empty();
  request.maintainer = givenMaintainer ? line.newMaintainer : defaultMaintainer();
  platform::Handle<GDateTime, g_date_time_unref> now(g_date_time_new_now_utc());
  request.year = std::to_string(g_date_time_get_year(now.get()));
  shell::ScaffoldResult made = shell::writeScaffold(request, std::string_view(bytes, size),
                                                    std::string_view(libraryBytes, librarySize));
  if (!made.ok) {
    std::fprintf(stderr, "tavrine: %s\n", made.error.c_str());
    std::exit(made.writeFailed ? 1 : shell::EXIT_USAGE);
  }
  std::printf("Made \"%s\" (identifier %s) in %s:", made.title.c_str(), made.id.c_str(),
              line.appFolder.c_str());
  for (const std::string& file : made.written) std::printf(" %s", file.c_str());
  std::printf(
      "\n\nRun it:          tavrine %s\n"
      "Develop it:      tavrine --dev %s   (reloads when a file under www changes)\n"
      "Package it:      scripts/package-app %s\n",
      line.appFolder.c_str(), line.appFolder.c_str(), line.appFolder.c_str());
  if (!givenMaintainer)
    std::printf("\nThe manifest names %s as the maintainer; change it in %s/%s if need be.\n",
                request.maintainer.c_str(), line.appFolder.c_str(), shell::MANIFEST_FILE);
  std::exit(0);
}

// The application folder named on the command line, as an absolute path.
std::string givenFolder(const shell::CommandLine& line) {
  char cwd[PATH_MAX];
  std::string base = ".";
  if (getcwd(cwd, sizeof cwd))
    base = cwd;
  else
    platform::logFailure("current folder", "", std::strerror(errno));
  if (!line.appFolder.empty())
    base = line.appFolder[0] == '/' ? line.appFolder : base + "/" + line.appFolder;
  return base;
}

// The application folder's manifest, when it has one. A manifest that
// cannot be read or is wrong ends the process: the developer who wrote it
// is the one who reads standard error, and guessing past a mistake would
// run the application under another identifier's data.
shell::Manifest readManifest(const std::string& base) {
  std::string file = base + "/" + shell::MANIFEST_FILE;
  platform::Handle<gchar, g_free> text;
  gsize length = 0;
  GError* raw = nullptr;
  gchar* contents = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, &length, &raw)) {
    platform::Handle<GError, g_error_free> error(raw);
    if (g_error_matches(raw, G_FILE_ERROR, G_FILE_ERROR_NOENT)) return {};
    std::fprintf(stderr, "tavrine: cannot read %s: %s\n", file.c_str(), raw->message);
    std::exit(shell::EXIT_NO_START_PAGE);
  }
  text.reset(contents);
  shell::ManifestResult result = shell::parseManifest(std::string_view(contents, length));
  if (!result.ok) {
    std::fprintf(stderr, "tavrine: %s\n", shell::manifestFault(file, result).c_str());
    std::exit(shell::EXIT_NO_START_PAGE);
  }
  if (!result.manifest.id.empty() && platform::adoptAppId(result.manifest.id)) {
    // The window's class, as the toolkit makes it from the program's name.
    std::string id = platform::appId();
    g_set_prgname(id.c_str());
    id[0] = g_ascii_toupper(id[0]);
    gdk_set_program_class(id.c_str());
  }
  return result.manifest;
}

// The application folder as an absolute path, made the current folder;
// ends the process when its start page cannot be read.
std::string applicationFolder(const std::string& base) {
  std::string page = base + "/www/index.html";
  if (std::string why = startPageProblem(page); !why.empty()) {
    std::string message = "tavrine: cannot read the start page " + page + ": " + why;
    std::fprintf(stderr, "%s\n", message.c_str());
    showMessageBox(TAVRINE_PRODUCT_TITLE, message.c_str());
    std::exit(shell::EXIT_NO_START_PAGE);
  }
  // The application's files are named relative to its folder (the
  // application script, the services' relative paths), as when the host
  // is started from inside it.
  std::string folder = canonical(base);
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "tavrine: cannot enter %s: %s\n", folder.c_str(), std::strerror(errno));
    std::exit(shell::EXIT_NO_START_PAGE);
  }
  return folder;
}

// The termination signals close the application as its close box does.
gboolean onQuitSignal(gpointer) {
  mainWindowClose();
  return G_SOURCE_CONTINUE;
}

// A web process that dies takes the page with it: the start page is
// loaded again once; a second death soon after ends the host.
constexpr gint64 CRASH_WINDOW_US = 60 * G_USEC_PER_SEC;
gint64 g_lastCrash = 0;
int g_exitCode = 0;
const ViewOptions* g_options = nullptr;

void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                       : "crashed";
  gint64 now = g_get_monotonic_time();
  if (g_lastCrash && now - g_lastCrash < CRASH_WINDOW_US) {
    std::fprintf(stderr, "tavrine: the web process %s again; giving up\n", why);
    g_exitCode = shell::EXIT_WEB_PROCESS_LOST;
    // Not inside the view's own signal: closing destroys the view.
    g_idle_add(
        [](gpointer) -> gboolean {
          mainWindowClose();
          return G_SOURCE_REMOVE;
        },
        nullptr);
    return;
  }
  g_lastCrash = now;
  std::fprintf(stderr, "tavrine: the web process %s; loading the start page again\n", why);
  webViewLoadStartPage(view, *g_options);
}

}  // namespace

int runHost(int argc, char** argv) {
  platform::mainLoopInit();
  platform::setThreadName("Primary Thread");
  // The window's class, which desktop entries match (StartupWMClass).
  g_set_prgname(platform::appId().c_str());
  gtk_parse_args(&argc, &argv);
  shell::CommandLine line = readCommandLine(argc, argv);
  shell::Manifest manifest = readManifest(givenFolder(line));
  checkPrerequisites(&argc, &argv);
  std::string base = applicationFolder(givenFolder(line));

  ViewOptions options;
  options.productTitle = manifest.title.empty() ? TAVRINE_PRODUCT_TITLE : manifest.title;
  options.wwwFolder = canonical(base + "/www");
  platform::Handle<char, g_free> uri(
      g_filename_to_uri((base + "/www/index.html").c_str(), nullptr, nullptr));
  options.startUri = uri ? uri.get() : "about:blank";
  options.extensionFolder = extensionFolder();
  options.console = line.dev || envFlag("TAVRINE_CONSOLE");
  options.devtools = line.dev || envFlag("TAVRINE_DEVTOOLS");
  options.automation = line.automation;

  setHost(&GTK_HOST);

  GtkWindow* window = mainWindowCreate(options.productTitle.c_str(), options.devtools,
                                       manifest.window);
  // Without the bridge the page still shows; its calls then fail.
  bridgeStart(options.bridge);
  WebKitWebView* view = webViewCreate(options);
  pageScriptAttach(view, options.console);
  mainWindowAttachView(view);
  if (line.dev) {
    mainWindowAllowReload();
    devReloadStart(view, options.wwwFolder);
    std::fprintf(stderr,
                 "tavrine: development mode: F12 opens the inspector, F5 or Ctrl+R reloads; "
                 "watching %s\n",
                 options.wwwFolder.c_str());
  }
  g_options = &options;
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), nullptr);
  webViewLoadStartPage(view, options);
  gtk_widget_show_all(GTK_WIDGET(window));
  // What the first frame does not need runs while the web engine starts
  // its processes for the load just begun. The page's first call comes
  // through the bridge, which serves only from the main loop, so the
  // services are ready before any call can reach them.
  registerServices();
  mainWindowSetIcons();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, onQuitSignal, nullptr);

  gtk_main();

  devReloadStop();
  pageScriptDetach();
  closeServices();
  bridgeStop();
  setHost(nullptr);
  return g_exitCode;
}

}  // namespace tav::gtkshell
