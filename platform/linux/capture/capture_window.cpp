// The capture window on GTK: one drawing area added over the web view in
// the main window's overlay, so it covers the page and follows the
// window's size by itself (full screen too). It paints the preview and
// the toolbar and reports clicks; the toolbar's pictures are slices of the
// image strip the program ships (platform/linux/capture/toolbar_images.h).
#include "platform/capture_window.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/capture.h"
#include "platform/linux/capture/toolbar_images.h"

namespace tav::platform {

namespace {

constexpr int TOOLBAR_WIDTH = 32;
constexpr int TOOLBAR_TOP = -2;
constexpr int BUTTON_WIDTH = 24;
constexpr int BUTTON_HEIGHT = 25;
// The buttons sit in the middle of the toolbar's width, the first one at
// the window's top (the toolbar's own top is above it).
constexpr int BUTTON_LEFT = (TOOLBAR_WIDTH - BUTTON_WIDTH) / 2;
constexpr int BUTTON_TOP = -TOOLBAR_TOP;

constexpr double BUTTON_GROUND = 0.22;  // grey, under the pictures' transparent parts
constexpr double DISABLED_ALPHA = 0.35;

struct Button {
  CaptureToolButton tool;
  bool shown;
  bool enabled;
  PixbufHandle picture;  // null when the strip cannot be read: the ground only
};

struct Window {
  GtkWidget* area = nullptr;
  std::vector<Button> buttons;
  int settingsCommand = 0;
  CaptureWindowEvents events{};
  int pressed = -1;  // index of the button the left press began on
};
Window g_window;
std::atomic<bool> g_redrawQueued{false};

int previewWidth(int width) { return width > TOOLBAR_WIDTH ? width - TOOLBAR_WIDTH : 0; }

GdkRectangle buttonRect(int width, int slot) {
  return {previewWidth(width) + BUTTON_LEFT, TOOLBAR_TOP + BUTTON_TOP + slot * BUTTON_HEIGHT,
          BUTTON_WIDTH, BUTTON_HEIGHT};
}

// The button under a point, counting only shown buttons for the places.
int buttonAt(int width, double x, double y) {
  int slot = 0;
  for (std::size_t i = 0; i < g_window.buttons.size(); ++i) {
    if (!g_window.buttons[i].shown) continue;
    GdkRectangle r = buttonRect(width, slot++);
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return static_cast<int>(i);
  }
  return -1;
}

void drawPreview(cairo_t* cr, int width, int height) {
  int pw = previewWidth(width);
  PreviewFramePtr frame = latestPreviewFrame();
  if (!frame || pw <= 0 || height <= 0) return;
  PreviewPixels px = previewPixels(*frame);
  if (!px.data || px.width == 0 || px.height == 0) return;
  cairo_surface_t* picture = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(px.data), CAIRO_FORMAT_RGB24, static_cast<int>(px.width),
      static_cast<int>(px.height), px.stride);
  // The whole picture, as large as fits, its shape kept.
  double scale = std::min(static_cast<double>(pw) / px.width,
                          static_cast<double>(height) / px.height);
  double w = px.width * scale, h = px.height * scale;
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, pw, height);
  cairo_clip(cr);
  cairo_translate(cr, (pw - w) / 2, (height - h) / 2);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(picture);
}

// A button's picture, one slice of the shipped strip, at (x, y); a
// disabled button shows it faded into the button's ground.
void drawButtonImage(cairo_t* cr, GdkPixbuf* picture, int x, int y, bool enabled) {
  if (!picture) return;
  gdk_cairo_set_source_pixbuf(cr, picture, x, y);
  if (enabled)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, DISABLED_ALPHA);
}

void drawToolbar(cairo_t* cr, int width) {
  int slot = 0;
  for (const Button& b : g_window.buttons) {
    if (!b.shown) continue;
    GdkRectangle r = buttonRect(width, slot++);
    // The picture's own square; the button's last row stays black, a gap
    // between one button and the next.
    cairo_set_source_rgb(cr, BUTTON_GROUND, BUTTON_GROUND, BUTTON_GROUND);
    cairo_rectangle(cr, r.x, r.y, TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE);
    cairo_fill(cr);
    drawButtonImage(cr, b.picture.get(), r.x, r.y, b.enabled);
  }
}

gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer) {
  int width = gtk_widget_get_allocated_width(widget);
  int height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  drawPreview(cr, width, height);
  drawToolbar(cr, width);
  return TRUE;
}

void report(int command) {
  if (g_window.events.command) g_window.events.command(command);
}

gboolean onPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS) return TRUE;
  int width = gtk_widget_get_allocated_width(widget);
  if (event->button == GDK_BUTTON_PRIMARY) {
    g_window.pressed = buttonAt(width, event->x, event->y);
  } else if (event->button == GDK_BUTTON_SECONDARY && event->x < previewWidth(width)) {
    report(g_window.settingsCommand);
  }
  return TRUE;
}

// A button acts when released over the button it was pressed on.
gboolean onRelease(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->button != GDK_BUTTON_PRIMARY) return TRUE;
  int pressed = std::exchange(g_window.pressed, -1);
  int width = gtk_widget_get_allocated_width(widget);
  if (pressed < 0 || buttonAt(width, event->x, event->y) != pressed) return TRUE;
  const Button& b = g_window.buttons[static_cast<std::size_t>(pressed)];
  if (b.enabled) report(b.tool.command);
  return TRUE;
}

void onDestroy(GtkWidget*, gpointer) {
  CaptureWindowEvents events = g_window.events;
  g_window = Window{};
  if (events.destroyed) events.destroyed();
}

gboolean redrawPreview(gpointer) {
  g_redrawQueued.store(false);
  if (g_window.area) gtk_widget_queue_draw(g_window.area);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool openCaptureWindow(void* mainWindow, std::span<const CaptureToolButton> buttons,
                       int settingsCommand, const CaptureWindowEvents& events) {
  if (g_window.area || !mainWindow) return false;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(mainWindow));
  if (!child || !GTK_IS_OVERLAY(child)) return false;
  GtkWidget* area = gtk_drawing_area_new();
  g_window.area = area;
  g_window.settingsCommand = settingsCommand;
  g_window.events = events;
  for (const CaptureToolButton& b : buttons)
    g_window.buttons.push_back({b, !b.hidden, true, toolbarImage(b.image)});
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
  gtk_widget_set_halign(area, GTK_ALIGN_FILL);
  gtk_widget_set_valign(area, GTK_ALIGN_FILL);
  g_signal_connect(area, "draw", G_CALLBACK(onDraw), nullptr);
  g_signal_connect(area, "button-press-event", G_CALLBACK(onPress), nullptr);
  g_signal_connect(area, "button-release-event", G_CALLBACK(onRelease), nullptr);
  g_signal_connect(area, "destroy", G_CALLBACK(onDestroy), nullptr);
  gtk_overlay_add_overlay(GTK_OVERLAY(child), area);
  gtk_widget_show(area);
  return true;
}

bool captureWindowOpen() { return g_window.area != nullptr; }

void setCaptureButton(int command, bool shown, bool enabled) {
  for (Button& b : g_window.buttons) {
    if (b.tool.command != command) continue;
    b.shown = shown;
    b.enabled = enabled;
  }
  if (g_window.area) gtk_widget_queue_draw(g_window.area);
}

// The overlay takes the web view's size by itself.
void fitCaptureWindow(int, int) {}

void destroyCaptureWindow() {
  if (g_window.area) gtk_widget_destroy(g_window.area);
}

// The window draws the kept frames itself.
void* capturePreviewArea() { return nullptr; }

void* captureWindowOwner() {
  if (!g_window.area) return nullptr;
  return gtk_widget_get_toplevel(g_window.area);
}

void capturePreviewArrived(void*) {
  if (!g_redrawQueued.exchange(true)) g_idle_add(redrawPreview, nullptr);
}

}  // namespace tav::platform
