// The "Capture Settings" dialog as a real GTK window on a private Xvfb
// display, its lists filled from the test device plugin and its choices
// stored in a real settings file under a private XDG_CONFIG_HOME. The
// window is read through its widgets and answered with the pointer.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_env.h"
#include "platform/capture_dialog.h"
#include "platform/settings.h"
#include "services/capture/capture_settings.h"
#include "services/capture/settings_dialog.h"
#include "tests/unit/support/private_home.h"
#include "text/utf.h"

// From GDK's X11 backend; its header would bring the X11 macros along.
extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

namespace tav::capture {
namespace {

namespace fs = std::filesystem;

// Xvfb on a display number of its own choosing, and a private home. GLib
// reads XDG_CONFIG_HOME once per process, so both are set before any test.
class DialogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    home = test::makePrivateHome("tavrine-capture-dialog");
    ASSERT_FALSE(home.empty());
    config = home / "config";
    // GTK reads settings.ini from XDG_CONFIG_DIRS too, which the private
    // home points at a folder of its own: a machine's settings would
    // change what these windows do. Animations stay on, as they are where
    // nothing turns them off; a dropped list is drawn at its final size
    // from its first frame either way.
    fs::path gtkSettings = home / "config-dirs/gtk-3.0";
    fs::create_directories(gtkSettings);
    std::ofstream(gtkSettings / "settings.ini") << "[Settings]\ngtk-enable-animations=true\n";
    setenv("NO_AT_BRIDGE", "1", 1);
    unsetenv("WAYLAND_DISPLAY");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb = fork();
    ASSERT_GE(xvfb, 0);
    if (xvfb == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  // The display stays open to the end, as GTK expects; the server ends
  // with this process.
  void TearDown() override { fs::remove_all(home); }
  static inline fs::path home, config;  // config: XDG_CONFIG_HOME
  pid_t xvfb = -1;
};
const auto* const ENVIRONMENT = ::testing::AddGlobalTestEnvironment(new DialogEnvironment);

fs::path settingsFile() { return DialogEnvironment::config / "Halvo/Tavrine/settings.ini"; }

std::string fileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::u16string storedValue(CaptureSettingField field) {
  platform::SettingsHandle store = platform::settingsOpen(nullptr);
  if (!store) return u"<no store>";
  return platform::settingsRead(*store, captureSettingName(field), 1000).value_or(u"<missing>");
}

// A first run: no settings file, nothing remembered.
void forgetSettings() {
  fs::remove_all(DialogEnvironment::config / "Halvo");
  loadCaptureSettings();
}

void remember(CaptureSettingField field, std::u16string_view text) {
  ASSERT_TRUE(storeCaptureSetting(field, text));
}

const char* const TWO_CAMS =
    "camera: USB Cam = video/x-raw,format=YUY2,width=640,height=480,framerate=30/1;"
    " video/x-raw,format=UYVY,width=720,height=576,framerate=25/1,interlace-mode=interleaved;"
    " video/x-raw,format=YUY2,width=320,height=240,framerate=30/1\n"
    "camera: USB Cam 2 = video/x-raw,format=NV12,width=1280,height=720,framerate={30/1,15/2};"
    " image/jpeg,width=1920,height=1080,framerate=30/1\n"
    "microphone: Desk Mic\n"
    "microphone: Headset Mic";
const char* const TWO_CAMS_REVERSED =
    "camera: USB Cam 2 = video/x-raw,format=NV12,width=1280,height=720,framerate={30/1,15/2};"
    " image/jpeg,width=1920,height=1080,framerate=30/1\n"
    "camera: USB Cam = video/x-raw,format=YUY2,width=640,height=480,framerate=30/1;"
    " video/x-raw,format=UYVY,width=720,height=576,framerate=25/1,interlace-mode=interleaved;"
    " video/x-raw,format=YUY2,width=320,height=240,framerate=30/1\n"
    "microphone: Desk Mic";
const std::vector<std::u16string> CAM_FORMATS = {u"640 x 480 @ 30 fps YUY2",
                                                 u"320 x 240 @ 30 fps YUY2"};
const std::vector<std::u16string> CAM2_FORMATS = {
    u"1280 x 720 @ 30 fps NV12", u"1280 x 720 @ 7 fps NV12", u"1920 x 1080 @ 30 fps MJPG"};

CaptureSettingsChoices devices(const char* description) {
  capture_test::useDevices(description);
  return listCaptureChoices();
}

// ---- Reading and answering the window -------------------------------------

GtkWidget* findNamed(GtkWidget* w, const std::string& name) {
  if (name == gtk_widget_get_name(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  GtkWidget* found = nullptr;
  for (GList* l = children; l && !found; l = l->next) found = findNamed(GTK_WIDGET(l->data), name);
  g_list_free(children);
  return found;
}

struct ListSeen {
  std::vector<std::u16string> entries;
  int active = -1;
  bool enabled = false;
  friend bool operator==(const ListSeen&, const ListSeen&) = default;
};

std::ostream& operator<<(std::ostream& os, const ListSeen& l) {
  os << "{";
  for (const std::u16string& e : l.entries) os << "\"" << std::string(e.begin(), e.end()) << "\" ";
  return os << "active " << l.active << (l.enabled ? "" : " disabled") << "}";
}

struct Window {
  GtkWindow* window;

  GtkWidget* control(int id) const {
    GtkWidget* w = findNamed(GTK_WIDGET(window), "capture-" + std::to_string(id));
    EXPECT_NE(w, nullptr) << "control " << id;
    return w;
  }
  ListSeen list(int id) const {
    ListSeen seen;
    GtkWidget* w = control(id);
    if (!w) return seen;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
    GtkTreeIter it;
    for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
         more = gtk_tree_model_iter_next(model, &it)) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &it, 0, &text, -1);
      seen.entries.push_back(text::utf8ToUtf16(text ? text : ""));
      g_free(text);
    }
    seen.active = gtk_combo_box_get_active(GTK_COMBO_BOX(w));
    seen.enabled = gtk_widget_get_sensitive(w);
    return seen;
  }
  // What a user's pick in the dropped list does: the selection changes
  // and the list reports it.
  void choose(int id, int entry) const {
    gtk_combo_box_set_active(GTK_COMBO_BOX(control(id)), entry);
  }
  // A control's rectangle in the window's client area.
  GdkRectangle rect(int id) const {
    GtkWidget* w = control(id);
    GdkRectangle r{};
    if (!w) return r;
    gtk_widget_translate_coordinates(w, GTK_WIDGET(window), 0, 0, &r.x, &r.y);
    r.width = gtk_widget_get_allocated_width(w);
    r.height = gtk_widget_get_allocated_height(w);
    return r;
  }
  GdkRectangle frame() const {
    GdkRectangle r{};
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(window)), &r);
    return r;
  }
  void xdotool(std::vector<std::string> args) const {
    // What GTK has asked of the X server (a grab let go, a window closed)
    // reaches it before the input that depends on it.
    gdk_display_sync(gdk_display_get_default());
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    EXPECT_TRUE(g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                              nullptr, &error))
        << (error ? error->message : "");
    if (error) g_error_free(error);
  }
  std::string xid() const {
    return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))));
  }
  // A real click of the pointer in the middle of a button.
  void click(int id) const {
    // A choice just made may still be resizing the dialog: let its layout
    // settle so that the pointer goes where the control is now.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    GdkRectangle r = rect(id);
    xdotool({"mousemove", "--window", xid(), std::to_string(r.x + r.width / 2),
             std::to_string(r.y + r.height / 2), "click", "1"});
  }
  void key(const char* name) const { xdotool({"windowfocus", "--sync", xid(), "key", name}); }
};

struct Run {
  std::function<void(const Window&)> act;
  GtkWindow* found = nullptr;
  bool acted = false;
};

gboolean closeLeftOpen(gpointer data) {
  // A test whose act did not end the dialog ends it as the close box
  // would, so a failure does not hang.
  if (auto* run = static_cast<Run*>(data); run->found) gtk_window_close(run->found);
  return G_SOURCE_REMOVE;
}

gboolean lookForDialog(gpointer data) {
  auto* run = static_cast<Run*>(data);
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    const char* title = gtk_window_get_title(w);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w));
    if (title && std::string(title) == "Capture Settings" && gdk && gdk_window_is_viewable(gdk))
      run->found = w;
  }
  g_list_free(tops);
  if (!run->found) return G_SOURCE_CONTINUE;
  run->acted = true;
  run->act(Window{run->found});
  g_timeout_add_seconds(10, closeLeftOpen, run);
  return G_SOURCE_REMOVE;
}

// Shows the dialog; `act` sees it once it is on the screen.
int showDialog(void* owner, CaptureMode mode, const CaptureSettingsChoices& lists,
               std::function<void(const Window&)> act) {
  Run run{std::move(act)};
  g_timeout_add(20, lookForDialog, &run);
  int result = showCaptureSettingsDialog(owner, mode, lists);
  while (g_source_remove_by_user_data(&run)) {
  }
  EXPECT_TRUE(run.acted) << "the dialog did not show";
  return result;
}

constexpr int CAMERA = platform::CAPTURE_DIALOG_CAMERA;
constexpr int MICROPHONE = platform::CAPTURE_DIALOG_MICROPHONE;
constexpr int RESOLUTION = platform::CAPTURE_DIALOG_RESOLUTION;
constexpr int ENCODER = platform::CAPTURE_DIALOG_ENCODER;
constexpr int OK = platform::CAPTURE_DIALOG_OK;
constexpr int CANCEL = platform::CAPTURE_DIALOG_CANCEL;

// ---- Filling --------------------------------------------------------------

TEST(CaptureSettingsDialog, ListsFilledFromTheDevicesWithTheRememberedChoices) {
  struct Case {
    const char* what;
    const char* devices;
    std::u16string camera, resolution;  // remembered (video mode)
    ListSeen cameras, resolutions;
  };
  const std::vector<std::u16string> order = {u"USB Cam", u"USB Cam 2"};
  const std::vector<std::u16string> reversed = {u"USB Cam 2", u"USB Cam"};
  const Case cases[] = {
      {"nothing remembered: the first camera and format",
       TWO_CAMS,
       u"",
       u"",
       {order, 0, true},
       {CAM_FORMATS, 0, true}},
      // "USB Cam 2" begins with the whole of "USB Cam": both match, the
      // last listed wins, and its formats fill the resolution list.
      {"USB Cam 2 listed last",
       TWO_CAMS,
       u"USB Cam 2",
       u"1280 x 720 @ 7 fps NV12",
       {order, 1, true},
       {CAM2_FORMATS, 1, true}},
      {"USB Cam 2 listed first",
       TWO_CAMS_REVERSED,
       u"USB Cam 2",
       u"",
       {reversed, 1, true},
       {CAM_FORMATS, 0, true}},
      // The last format matching the preferred text: "320" matches one.
      {"the second format remembered",
       TWO_CAMS,
       u"USB Cam",
       u"320 x 240 @ 30 fps YUY2",
       {order, 0, true},
       {CAM_FORMATS, 1, true}},
      {"a camera no longer there",
       TWO_CAMS,
       u"Old Cam",
       u"1920 x 1080 @ 30 fps MJPG",
       {order, 0, true},
       {CAM_FORMATS, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forgetSettings();
    if (!c.camera.empty()) remember(SETTING_VIDEO_DEVICE, c.camera);
    if (!c.resolution.empty()) remember(SETTING_VIDEO_RESOLUTION, c.resolution);
    remember(SETTING_AUDIO_DEVICE, u"Headset Mic 2");
    CaptureSettingsChoices lists = devices(c.devices);
    std::vector<std::u16string> encoders = lists.encoders;
    ListSeen cameras, resolutions, microphones, encoderList;
    showDialog(nullptr, MODE_VIDEO, lists, [&](const Window& w) {
      cameras = w.list(CAMERA);
      resolutions = w.list(RESOLUTION);
      microphones = w.list(MICROPHONE);
      encoderList = w.list(ENCODER);
      w.key("Escape");
    });
    EXPECT_EQ(cameras, c.cameras);
    EXPECT_EQ(resolutions, c.resolutions);
    // "Headset Mic" is a leading part of the remembered "Headset Mic 2".
    std::vector<std::u16string> mics = {u"Desk Mic", u"Headset Mic"};
    ListSeen wantMics = c.devices == TWO_CAMS_REVERSED ? ListSeen{{u"Desk Mic"}, 0, true}
                                                       : ListSeen{mics, 1, true};
    EXPECT_EQ(microphones, wantMics);
    EXPECT_EQ(encoderList, (ListSeen{encoders, encoders.empty() ? -1 : 0, true}));
  }
}

TEST(CaptureSettingsDialog, EncoderChosenByTheLastMatchingName) {
  forgetSettings();
  remember(SETTING_VIDEO_ENCODER, u"Fast H.264 Encoder v2");
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  lists.encoders = {u"Fast H.264 Encoder", u"Fast H.264 Encoder v2", u"Other Encoder"};
  ListSeen seen;
  showDialog(nullptr, MODE_VIDEO, lists, [&](const Window& w) {
    seen = w.list(ENCODER);
    w.key("Escape");
  });
  EXPECT_EQ(seen, (ListSeen{lists.encoders, 1, true}));
}

TEST(CaptureSettingsDialog, ListsDisabledByModeAndMissingDevices) {
  struct Case {
    const char* devices;
    CaptureMode mode;
    bool camera, microphone, resolution, encoder;
  };
  const char* const camOnly = "camera: USB Cam";
  const char* const micOnly = "microphone: Desk Mic";
  const Case cases[] = {
      {TWO_CAMS, MODE_VIDEO, true, true, true, true},
      {camOnly, MODE_VIDEO, true, false, true, true},
      {TWO_CAMS, MODE_PHOTO, true, false, true, false},
      {camOnly, MODE_PHOTO, true, false, true, false},
      {micOnly, MODE_VIDEO, false, true, false, false},
      {micOnly, MODE_PHOTO, false, false, false, false},
      {"", MODE_VIDEO, false, false, false, false},
  };
  forgetSettings();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.devices) + (c.mode == MODE_PHOTO ? " photo" : " video"));
    CaptureSettingsChoices lists = devices(c.devices);
    bool seen[4] = {};
    std::size_t cameraEntries = 99, resolutionEntries = 99;
    showDialog(nullptr, c.mode, lists, [&](const Window& w) {
      const int ids[] = {CAMERA, MICROPHONE, RESOLUTION, ENCODER};
      for (int i = 0; i < 4; ++i) seen[i] = w.list(ids[i]).enabled;
      cameraEntries = w.list(CAMERA).entries.size();
      resolutionEntries = w.list(RESOLUTION).entries.size();
      w.key("Escape");
    });
    EXPECT_EQ(seen[0], c.camera);
    EXPECT_EQ(seen[1], c.microphone);
    EXPECT_EQ(seen[2], c.resolution);
    EXPECT_EQ(seen[3], c.encoder);
    // Without a camera both lists are empty, not just disabled.
    EXPECT_EQ(cameraEntries == 0, !c.camera);
    EXPECT_EQ(resolutionEntries == 0, !c.camera);
  }
}

// ---- Changing the camera ----------------------------------------------------

TEST(CaptureSettingsDialog, ResolutionListFollowsTheChosenCamera) {
  forgetSettings();
  remember(SETTING_PHOTO_RESOLUTION, u"1920 x 1080 @ 30 fps MJPG");
  remember(SETTING_VIDEO_RESOLUTION, u"320 x 240 @ 30 fps YUY2");
  struct Case {
    const char* devices;
    CaptureMode mode;
    ListSeen atOpen;
    std::vector<ListSeen> afterChoosing;  // cameras 1, then 0
  };
  const Case cases[] = {
      // The mode's own remembered format is selected in each list.
      {TWO_CAMS,
       MODE_PHOTO,
       {CAM_FORMATS, 0, true},
       {{CAM2_FORMATS, 2, true}, {CAM_FORMATS, 0, true}}},
      {TWO_CAMS,
       MODE_VIDEO,
       {CAM_FORMATS, 1, true},
       {{CAM2_FORMATS, 0, true}, {CAM_FORMATS, 1, true}}},
      // The camera is opened by the list's text as a pipeline opens it:
      // "USB Cam" is a leading part of "USB Cam 2", so choosing "USB Cam 2"
      // listed first opens the last camera matching it, "USB Cam".
      {TWO_CAMS_REVERSED,
       MODE_VIDEO,
       {CAM2_FORMATS, 0, true},
       {{CAM_FORMATS, 1, true}, {CAM_FORMATS, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.devices).substr(0, 20) +
                 (c.mode == MODE_PHOTO ? " photo" : " video"));
    CaptureSettingsChoices lists = devices(c.devices);
    std::vector<ListSeen> seen;
    showDialog(nullptr, c.mode, lists, [&](const Window& w) {
      seen.push_back(w.list(RESOLUTION));
      for (int camera : {1, 0}) {
        w.choose(CAMERA, camera);
        seen.push_back(w.list(RESOLUTION));
      }
      w.key("Escape");
    });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], c.atOpen);
    EXPECT_EQ(seen[1], c.afterChoosing[0]);
    EXPECT_EQ(seen[2], c.afterChoosing[1]);
  }
}

// ---- Layout and placement -------------------------------------------------

TEST(CaptureSettingsDialog, ControlsAtTheirDialogUnits) {
  forgetSettings();
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  GdkRectangle frame{};
  std::vector<GdkRectangle> rects;
  const int ids[] = {CAMERA, MICROPHONE, RESOLUTION, ENCODER, OK, CANCEL};
  showDialog(nullptr, MODE_VIDEO, lists, [&](const Window& w) {
    frame = w.frame();
    for (int id : ids) rects.push_back(w.rect(id));
    w.key("Escape");
  });
  ASSERT_EQ(rects.size(), 6u);
  // 350 x 130 units; one scale for every control.
  double sx = frame.width / 350.0, sy = frame.height / 130.0;
  EXPECT_GT(sx, 1.0);
  EXPECT_LT(sx, 3.0);
  EXPECT_GT(sy, 1.0);
  EXPECT_LT(sy, 3.0);
  struct Units {
    int x, y, cx, cy;  // cy 0: the closed list's own height
  };
  const Units want[] = {{85, 11, 250, 0}, {85, 35, 250, 0},   {85, 59, 250, 0},
                        {85, 83, 250, 0}, {236, 109, 50, 14}, {290, 109, 50, 14}};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_NEAR(rects[i].x, want[i].x * sx, 1.5);
    EXPECT_NEAR(rects[i].y, want[i].y * sy, 1.5);
    EXPECT_NEAR(rects[i].width, want[i].cx * sx, 1.5);
    if (want[i].cy) {
      EXPECT_NEAR(rects[i].height, want[i].cy * sy, 1.5);
    }
  }
  // The closed lists stand apart, one below the other, above the buttons.
  for (int i = 0; i < 3; ++i) EXPECT_LE(rects[i].y + rects[i].height, rects[i + 1].y);
  EXPECT_LE(rects[3].y + rects[3].height, rects[4].y);
}

// Runs the main loop until `done` holds, at most 5 s.
template <typename Done>
bool iterateUntil(Done done) {
  bool late = false;
  guint deadline = g_timeout_add_seconds(
      5, [](gpointer flag) { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; }, &late);
  while (!done() && !late) g_main_context_iteration(nullptr, TRUE);
  if (!late) g_source_remove(deadline);
  return done();
}

// The window a list drops, followed from its first drawn frame until two
// frames in a row are drawn at the same height: a popup window of the
// dialog's.
struct DroppedList {
  GtkWindow* window = nullptr;
  int firstHeight = -1;  // as first drawn
  int height = -1;       // as it stays
};

DroppedList droppedList(GtkWindow* dialog) {
  DroppedList found;
  iterateUntil([&] {
    GList* tops = gtk_window_list_toplevels();
    for (GList* l = tops; l; l = l->next) {
      GtkWindow* w = GTK_WINDOW(l->data);
      if (gtk_window_get_window_type(w) == GTK_WINDOW_POPUP &&
          gtk_window_get_transient_for(w) == dialog && gtk_widget_get_mapped(GTK_WIDGET(w)))
        found.window = w;
    }
    g_list_free(tops);
    return found.window != nullptr;
  });
  if (!found.window) return found;
  struct Frames {
    GdkWindow* window;
    std::vector<int> heights;
  } frames{gtk_widget_get_window(GTK_WIDGET(found.window)), {}};
  GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(found.window));
  gulong painted = g_signal_connect(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer data) {
        auto* f = static_cast<Frames*>(data);
        f->heights.push_back(gdk_window_get_height(f->window));
        gdk_frame_clock_request_phase(c, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
      }),
      &frames);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
  // A list just mapped has not been drawn yet; its first frame is the
  // first painted after the window was found.
  iterateUntil([&] {
    std::size_t n = frames.heights.size();
    return n >= 3 && frames.heights[n - 1] == frames.heights[n - 2];
  });
  g_signal_handler_disconnect(clock, painted);
  if (!frames.heights.empty()) {
    found.firstHeight = frames.heights.front();
    found.height = frames.heights.back();
  }
  return found;
}

GdkRectangle onScreen(GtkWidget* w) {
  GdkRectangle r{};
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(w));
  gtk_widget_translate_coordinates(w, gtk_widget_get_toplevel(w), 0, 0, &r.x, &r.y);
  gdk_window_get_root_coords(window, r.x, r.y, &r.x, &r.y);
  r.width = gtk_widget_get_allocated_width(w);
  r.height = gtk_widget_get_allocated_height(w);
  return r;
}

// The layout gives a list 300 units with its dropped list: the list drops
// below (or above, without room below) and takes the rest of those units,
// or less when its entries need less.
TEST(CaptureSettingsDialog, DroppedListTakesTheLayoutsHeight) {
  forgetSettings();
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  for (int i = 0; i < 60; ++i)
    lists.encoders.push_back(u"Encoder " + text::utf8ToUtf16(std::to_string(i)));
  struct Case {
    const char* what;
    int list;
    int ownerY;  // 0: no owner, the dialog in the middle of the screen
    bool scrolls, above;
  };
  const Case cases[] = {
      {"sixty entries", ENCODER, 0, true, false},
      {"two entries", CAMERA, 0, false, false},
      {"no room below", ENCODER, 1040, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GtkWidget* owner = nullptr;
    if (c.ownerY) {
      owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_default_size(GTK_WINDOW(owner), 800, 150);
      gtk_window_move(GTK_WINDOW(owner), 100, c.ownerY);
      gtk_widget_show(owner);
      while (!gtk_widget_get_mapped(owner) || gtk_events_pending()) gtk_main_iteration();
    }
    GdkRectangle field{}, popup{}, frame{};
    double upper = 0, page = 0;
    showDialog(owner, MODE_VIDEO, lists, [&](const Window& w) {
      frame = w.frame();
      field = onScreen(w.control(c.list));
      w.click(c.list);  // the pointer drops the list
      DroppedList list = droppedList(w.window);
      GtkWindow* dropped = list.window;
      ASSERT_NE(dropped, nullptr);
      ASSERT_GT(list.height, 0) << "no frame drawn";
      EXPECT_EQ(list.firstHeight, list.height) << "drawn first at another height";
      gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(dropped)), &popup);
      GtkWidget* scrolled = gtk_bin_get_child(GTK_BIN(dropped));
      ASSERT_TRUE(GTK_IS_SCROLLED_WINDOW(scrolled));
      GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled));
      upper = gtk_adjustment_get_upper(v);
      page = gtk_adjustment_get_page_size(v);
      w.key("Escape");  // closes the dropped list
      EXPECT_TRUE(iterateUntil([&] { return !gtk_widget_get_mapped(GTK_WIDGET(dropped)); }));
      gtk_window_close(w.window);  // and then the dialog, as its close box does
    });
    if (owner) gtk_widget_destroy(owner);
    double room = 300 * frame.height / 130.0 - field.height;
    if (c.scrolls) {
      EXPECT_NEAR(popup.height, room, 3);
      EXPECT_GT(upper, page + 1) << "the other entries are scrolled to";
    } else {
      EXPECT_LT(popup.height, room);
      EXPECT_LE(upper, page + 1) << "every entry shows";
    }
    // As wide as the closed list, right against it.
    EXPECT_NEAR(popup.x, field.x, 3);
    EXPECT_NEAR(popup.width, field.width, 3);
    if (c.above)
      EXPECT_NEAR(popup.y + popup.height, field.y, 3);
    else
      EXPECT_NEAR(popup.y, field.y + field.height, 3);
  }
}

TEST(CaptureSettingsDialog, PlacedAgainstItsOwner) {
  forgetSettings();
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  struct Case {
    int x, y, width, height;
  };
  // A large owner, and one narrower and lower than the dialog: the free
  // space is negative there and the divisions truncate toward zero.
  const Case cases[] = {{100, 60, 1200, 900}, {700, 500, 301, 99}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    GtkWidget* owner = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(owner), "Owner");
    gtk_window_set_default_size(GTK_WINDOW(owner), c.width, c.height);
    gtk_window_move(GTK_WINDOW(owner), c.x, c.y);
    gtk_widget_show(owner);
    while (!gtk_widget_get_mapped(owner) || gtk_events_pending()) gtk_main_iteration();
    GdkRectangle ownerRect{};
    gdk_window_get_frame_extents(gtk_widget_get_window(owner), &ownerRect);
    EXPECT_EQ(ownerRect.x, c.x);
    EXPECT_EQ(ownerRect.width, c.width);

    GdkRectangle frame{};
    showDialog(owner, MODE_PHOTO, lists, [&](const Window& w) {
      frame = w.frame();
      w.key("Escape");
    });
    EXPECT_EQ(frame.x, c.x + (c.width - frame.width) * 15 / 16);
    EXPECT_EQ(frame.y, c.y + (c.height - frame.height) / 8);
    gtk_widget_destroy(owner);
  }
}

// ---- OK and Cancel ---------------------------------------------------------

TEST(CaptureSettingsDialog, OkStoresTheFourTextsIntoTheModesSettings) {
  forgetSettings();
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  lists.encoders = {u"Fast H.264 Encoder", u"Other Encoder"};

  // Photo mode: the disabled microphone and encoder lists are stored
  // too, and the format goes to the photo setting only.
  int result = showDialog(nullptr, MODE_PHOTO, lists, [](const Window& w) {
    w.choose(CAMERA, 1);
    w.choose(RESOLUTION, 2);
    w.click(OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(storedValue(SETTING_VIDEO_DEVICE), u"USB Cam 2");
  EXPECT_EQ(storedValue(SETTING_AUDIO_DEVICE), u"Desk Mic");
  EXPECT_EQ(storedValue(SETTING_VIDEO_ENCODER), u"Fast H.264 Encoder");
  EXPECT_EQ(storedValue(SETTING_PHOTO_RESOLUTION), u"1920 x 1080 @ 30 fps MJPG");
  EXPECT_EQ(storedValue(SETTING_VIDEO_RESOLUTION), u"<missing>");

  // The next start reads them back, and the dialog opens on them.
  loadCaptureSettings();
  EXPECT_EQ(captureSetting(SETTING_PHOTO_RESOLUTION), u"1920 x 1080 @ 30 fps MJPG");
  std::string before = fileText(settingsFile());
  ListSeen cameras, resolutions;
  result = showDialog(nullptr, MODE_PHOTO, lists, [&](const Window& w) {
    cameras = w.list(CAMERA);
    resolutions = w.list(RESOLUTION);
    w.key("Return");  // Enter away from the buttons is OK
  });
  EXPECT_EQ(cameras.active, 1);
  EXPECT_EQ(resolutions.active, 2);
  EXPECT_EQ(result, 0) << "nothing changed";
  EXPECT_EQ(fileText(settingsFile()), before);

  // Video mode, "USB Cam" over a remembered "USB Cam 2": a leading part of
  // the stored text changes nothing; the encoder and format do change.
  result = showDialog(nullptr, MODE_VIDEO, lists, [](const Window& w) {
    w.choose(CAMERA, 0);
    w.choose(ENCODER, 1);
    w.click(OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(storedValue(SETTING_VIDEO_DEVICE), u"USB Cam 2");
  EXPECT_EQ(storedValue(SETTING_VIDEO_ENCODER), u"Other Encoder");
  EXPECT_EQ(storedValue(SETTING_VIDEO_RESOLUTION), u"640 x 480 @ 30 fps YUY2");
  EXPECT_EQ(storedValue(SETTING_PHOTO_RESOLUTION), u"1920 x 1080 @ 30 fps MJPG");
}

TEST(CaptureSettingsDialog, OkStoresLongNamesCutTo80Characters) {
  forgetSettings();
  std::u16string longName(100, u'x');
  for (std::size_t i = 0; i < longName.size(); ++i) longName[i] = u'a' + i % 26;
  CaptureSettingsChoices lists = devices("");
  lists.encoders = {longName};
  int result = showDialog(nullptr, MODE_VIDEO, lists, [](const Window& w) { w.click(OK); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(storedValue(SETTING_VIDEO_ENCODER), longName.substr(0, 80));
  // The empty lists store nothing.
  EXPECT_EQ(storedValue(SETTING_VIDEO_DEVICE), u"<missing>");
  EXPECT_EQ(storedValue(SETTING_VIDEO_RESOLUTION), u"<missing>");
}

TEST(CaptureSettingsDialog, CancelEscapeAndTheCloseBoxStoreNothing) {
  CaptureSettingsChoices lists = devices(TWO_CAMS);
  lists.encoders = {u"Fast H.264 Encoder", u"Other Encoder"};
  const std::pair<const char*, std::function<void(const Window&)>> endings[] = {
      {"Cancel", [](const Window& w) { w.click(CANCEL); }},
      {"Escape", [](const Window& w) { w.key("Escape"); }},
      {"close box", [](const Window& w) { gtk_window_close(w.window); }},
  };
  forgetSettings();
  remember(SETTING_VIDEO_DEVICE, u"USB Cam");
  std::string before = fileText(settingsFile());
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.first);
    const std::function<void(const Window&)>& end = ending.second;
    int result = showDialog(nullptr, MODE_VIDEO, lists, [&](const Window& w) {
      w.choose(CAMERA, 1);
      w.choose(ENCODER, 1);
      w.choose(MICROPHONE, 1);
      end(w);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(fileText(settingsFile()), before);
    EXPECT_EQ(captureSetting(SETTING_VIDEO_DEVICE), u"USB Cam");
    EXPECT_EQ(captureSetting(SETTING_VIDEO_ENCODER), u"");
  }
}

}  // namespace
}  // namespace tav::capture
