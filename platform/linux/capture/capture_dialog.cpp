// The "Capture Settings" dialog on GTK: a fixed layout in dialog units of
// the dialog font, measured as the other dialogs measure theirs. Each
// list is a GtkComboBoxText named after its control number
// ("capture-102", …), which is how tests find them.
#include "platform/capture_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/linux/gtk/dialog_font.h"
#include "platform/linux/gtk/gtk_session.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

constexpr const char* TITLE = "Capture Settings";
constexpr const char* FACE = "MS Shell Dlg";
constexpr int POINT_SIZE = 8;
constexpr int WIDTH = 350, HEIGHT = 130;
constexpr std::size_t TEXT_CHARS = 80;

struct Rect {
  int x, y, cx, cy;
};
struct Label {
  const char* text;
  Rect at;
};
struct ListPlace {
  int id;
  Rect at;  // the height is that of the dropped list
};
constexpr Label LABELS[] = {
    {"Camera:", {15, 14, 60, 8}},
    {"Microphone:", {15, 37, 60, 8}},
    {"Resolution:", {15, 61, 60, 8}},
    {"Video Encoder:", {15, 85, 60, 8}},
};
constexpr ListPlace LISTS[] = {
    {CAPTURE_DIALOG_CAMERA, {85, 11, 250, 300}},
    {CAPTURE_DIALOG_MICROPHONE, {85, 35, 250, 300}},
    {CAPTURE_DIALOG_RESOLUTION, {85, 59, 250, 300}},
    {CAPTURE_DIALOG_ENCODER, {85, 83, 250, 300}},
};
constexpr Rect OK{236, 109, 50, 14}, CANCEL{290, 109, 50, 14};

// Closed drop-down lists keep to one line of text with a small frame,
// as tall as the native control is at this font. Open, they drop a list
// below themselves (GTK's list style, a scrolled list in a popup window)
// rather than a menu over themselves: only that list's height can be set.
constexpr const char* LIST_CSS =
    "combobox { -GtkComboBox-appears-as-list: true; }\n"
    "combobox button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }\n"
    "combobox arrow { min-height: 0; min-width: 12px; }\n";

// A list's place in the layout holds the closed list and its dropped list
// together; the dropped list is at most the rest of that height, and
// shorter when its entries take less room.
struct DroppedList {
  GtkComboBox* box = nullptr;
  int layoutHeight = 0;           // pixels, the closed list included
  GtkCssProvider* css = nullptr;  // the dialog's font, for the entries too
  int frame = 0;                  // pixels the dropped window adds around the rows
};

struct Dialog {
  GMainLoop* loop = nullptr;
  const CaptureDialogRules* rules = nullptr;
  GtkWindow* owner = nullptr;
  GtkWidget* window = nullptr;
  GtkComboBoxText* camera = nullptr;
  GtkComboBoxText* microphone = nullptr;
  GtkComboBoxText* resolution = nullptr;
  GtkComboBoxText* encoder = nullptr;
  GtkWidget* ok = nullptr;
  GtkWidget* cancel = nullptr;
  DroppedList dropped[std::size(LISTS)];
  int result = 0;
  bool ended = false;
};

void end(Dialog* d, int result) {
  if (d->ended) return;
  d->ended = true;
  d->result = result;
  g_main_loop_quit(d->loop);
}

void fill(GtkComboBoxText* box, const CaptureDialogList& list) {
  gtk_combo_box_text_remove_all(box);
  for (const std::u16string& e : list.entries)
    gtk_combo_box_text_append_text(box, text::utf16ToUtf8(e).c_str());
  int active = list.selected && *list.selected < list.entries.size()
                   ? static_cast<int>(*list.selected)
                   : -1;
  gtk_combo_box_set_active(GTK_COMBO_BOX(box), active);
}

// The selected entry's text, cut to the characters the settings hold.
std::u16string listText(GtkComboBoxText* box) {
  Handle<gchar, g_free> text(gtk_combo_box_text_get_active_text(box));
  if (!text) return {};
  std::u16string s = text::utf8ToUtf16(text.get());
  if (s.size() > TEXT_CHARS) s.resize(TEXT_CHARS);
  return s;
}

void onCameraChanged(GtkComboBox*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  if (!d->rules->resolutions) return;
  fill(d->resolution, d->rules->resolutions(d->rules->context, listText(d->camera)));
}

void onOk(GtkButton*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  CaptureDialogTexts texts;
  texts.camera = listText(d->camera);
  texts.microphone = listText(d->microphone);
  texts.encoder = listText(d->encoder);
  texts.resolution = listText(d->resolution);
  bool changed = d->rules->ok && d->rules->ok(d->rules->context, texts);
  end(d, changed ? 1 : 0);
}

void onCancel(GtkButton*, gpointer data) { end(static_cast<Dialog*>(data), 0); }

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  end(static_cast<Dialog*>(data), 0);
  return TRUE;
}

gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  switch (event->keyval) {
    case GDK_KEY_Escape: end(d, 0); return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A focused push button takes Enter itself; anywhere else (a closed
      // list included, whose inner button would open it) Enter is the
      // default button, OK.
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      if (focus && (focus == d->ok || focus == d->cancel)) return FALSE;
      onOk(nullptr, d);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The list a list-style combo box drops, found through its accessible
// object (GTK gives no other way to it); null while the box drops a menu.
GtkWidget* droppedListOf(GtkComboBox* box) {
  AtkObject* accessible = gtk_combo_box_get_popup_accessible(box);
  if (!accessible || !GTK_IS_ACCESSIBLE(accessible)) return nullptr;
  GtkWidget* list = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  return list && GTK_IS_TREE_VIEW(list) ? list : nullptr;
}

// GTK sizes the dropped list's window for every entry (or as much as the
// screen holds) and places it when the list opens and again whenever the
// closed list is allocated, and its list may learn its entries' height
// only after opening. Each time, this gives the window the layout's
// height, or less when the entries need less, with a scroll bar for those
// that do not fit, and places it below the closed list, or above it when
// it does not fit below on the screen.
void fitDroppedList(DroppedList* dropped, bool opening = false) {
  GtkWidget* box = GTK_WIDGET(dropped->box);
  GtkWidget* list = droppedListOf(dropped->box);
  GtkWidget* parent = list ? gtk_widget_get_parent(list) : nullptr;
  GtkWidget* popup = list ? gtk_widget_get_toplevel(list) : nullptr;
  if (!parent || !GTK_IS_SCROLLED_WINDOW(parent) || !GTK_IS_WINDOW(popup) ||
      !(opening || gtk_widget_get_mapped(popup)))
    return;
  GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(parent);
  int room = dropped->layoutHeight - gtk_widget_get_allocated_height(box);
  if (room <= 0) return;

  int rows = 0;
  gtk_widget_get_preferred_height(list, nullptr, &rows);
  if (!dropped->frame) {
    // Not yet drawn: what the scrolled list adds around its rows, measured
    // unscrolled.
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_NEVER);
    int all = 0;
    gtk_widget_get_preferred_height(parent, nullptr, &all);
    dropped->frame = std::max(all - rows, 0);
  }
  int height = std::min(rows + dropped->frame, room);
  int width = 0, asked = 0;
  gtk_widget_get_size_request(popup, &width, &asked);
  GtkPolicyType horizontal, vertical;
  gtk_scrolled_window_get_policy(scrolled, &horizontal, &vertical);
  if (asked != height || vertical != GTK_POLICY_AUTOMATIC) {
    // Sized by the request alone: a list that scrolls asks for little itself.
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(popup, width, height);
    gtk_window_resize(GTK_WINDOW(popup), std::max(width, 1), height);
  }

  GtkAllocation at;
  gtk_widget_get_allocation(box, &at);
  int fieldX = 0, fieldY = 0;
  gdk_window_get_root_coords(gtk_widget_get_window(box), at.x, at.y, &fieldX, &fieldY);
  GdkRectangle area{};
  gdk_monitor_get_workarea(
      gdk_display_get_monitor_at_window(gtk_widget_get_display(box), gtk_widget_get_window(box)),
      &area);
  int y = fieldY + at.height;
  if (y + height > area.y + area.height && fieldY - height >= area.y) y = fieldY - height;
  int x = 0, now = 0;
  gtk_window_get_position(GTK_WINDOW(popup), &x, &now);
  if (now != y) gtk_window_move(GTK_WINDOW(popup), x, y);
}

// The window's allocation tells what it adds around the list's visible
// rows (its frame).
void onListAllocated(GtkWidget* popup, GdkRectangle* allocation, gpointer data) {
  auto* dropped = static_cast<DroppedList*>(data);
  GtkWidget* list = droppedListOf(dropped->box);
  GtkWidget* parent = list ? gtk_widget_get_parent(list) : nullptr;
  if (!parent || !GTK_IS_SCROLLED_WINDOW(parent) || !gtk_widget_get_mapped(popup)) return;
  GtkAdjustment* v = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(parent));
  dropped->frame = std::max(allocation->height - static_cast<int>(gtk_adjustment_get_page_size(v)),
                            0);
  fitDroppedList(dropped);
}

// GTK gives the dropped window the height of every entry just before it
// shows it, and again when the closed list is allocated: the fitted height
// replaces it there, so that the window is drawn at that height from its
// first frame.
void onListSizeAsked(GObject*, GParamSpec*, gpointer data) {
  fitDroppedList(static_cast<DroppedList*>(data), true);
}

// Shown, it is placed where the fitted height puts it before it is drawn.
void onListShown(GtkWidget*, gpointer data) { fitDroppedList(static_cast<DroppedList*>(data)); }

void onBoxAllocated(GtkWidget*, GdkRectangle*, gpointer data) {
  fitDroppedList(static_cast<DroppedList*>(data));
}

void styleTree(GtkWidget* w, GtkCssProvider* css);

// The popup exists once the list style has been applied, which happens
// when the combo box gets its style; it is made again if the style changes.
void onListStyled(GtkWidget* box, gpointer data) {
  auto* dropped = static_cast<DroppedList*>(data);
  GtkWidget* list = droppedListOf(GTK_COMBO_BOX(box));
  GtkWidget* popup = list ? gtk_widget_get_toplevel(list) : nullptr;
  if (!popup || !GTK_IS_WINDOW(popup)) return;
  if (g_signal_handlers_disconnect_matched(popup, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                           dropped) == 0)
    styleTree(popup, dropped->css);
  g_signal_connect_after(popup, "size-allocate", G_CALLBACK(onListAllocated), dropped);
  g_signal_connect_after(popup, "notify::height-request", G_CALLBACK(onListSizeAsked), dropped);
  g_signal_connect_after(popup, "show", G_CALLBACK(onListShown), dropped);
}

// The style reaches the inner widgets too (a list's button and arrow, a
// button's label), which a style given to their parent does not.
void styleTree(GtkWidget* w, GtkCssProvider* css) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(w))
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* child, gpointer provider) {
          styleTree(child, static_cast<GtkCssProvider*>(provider));
        },
        css);
}

void placeAt(Dialog* d, int width, int height) {
  GdkRectangle owner = dialogOwnerRectangle(d->owner, d->window);
  CaptureDialogPlace at = d->rules->place
                              ? d->rules->place(owner.x, owner.y, owner.width, owner.height, width,
                                                height)
                              : CaptureDialogPlace{centredStart(owner.x, owner.width, width),
                                                   centredStart(owner.y, owner.height, height)};
  gtk_window_move(GTK_WINDOW(d->window), at.x, at.y);
}

// Before mapping only the client size is known; a window manager's frame
// makes the window rectangle larger, so the place is computed again from
// the frame once it exists.
gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer data) {
  auto* d = static_cast<Dialog*>(data);
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  if (frame.width != width || frame.height != height) placeAt(d, frame.width, frame.height);
  return FALSE;
}

}  // namespace

std::optional<int> runCaptureSettingsDialog(void* ownerHandle, const CaptureDialogContent& content,
                                            const CaptureDialogRules& rules) {
  if (!ensureGtk()) return std::nullopt;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return std::nullopt;

  DialogFont font = measureDialogFont(screen, FACE, POINT_SIZE);
  auto px = [&](int u) { return dialogUnitsToPixelsX(u, font.baseX); };
  auto py = [&](int u) { return dialogUnitsToPixelsY(u, font.baseY); };

  MainLoop loop(g_main_loop_new(nullptr, FALSE));
  Dialog d;
  d.loop = loop.get();
  d.rules = &rules;
  d.owner = static_cast<GtkWindow*>(ownerHandle);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window);
  Object<GtkWidget> windowRef(window);
  d.window = window;
  gtk_window_set_title(GTK_WINDOW(window), TITLE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), d.owner != nullptr);
  if (d.owner) gtk_window_set_transient_for(GTK_WINDOW(window), d.owner);

  Object<GtkCssProvider> css(gtk_css_provider_new());
  std::string rulesCss = dialogFontCss(font, FACE) + LIST_CSS;
  gtk_css_provider_load_from_data(css.get(), rulesCss.c_str(), -1, nullptr);
  auto styled = [&](GtkWidget* w) { styleTree(w, css.get()); };
  styled(window);

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, px(WIDTH), py(HEIGHT));
  gtk_container_add(GTK_CONTAINER(window), fixed);

  for (const Label& l : LABELS) {
    GtkWidget* label = gtk_label_new(l.text);
    styled(label);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);  // the layout's width, not the text's
    gtk_widget_set_size_request(label, px(l.at.cx), py(l.at.cy));
    gtk_fixed_put(GTK_FIXED(fixed), label, px(l.at.x), py(l.at.y));
  }

  for (const ListPlace& l : LISTS) {
    GtkWidget* box = gtk_combo_box_text_new();
    styled(box);
    gtk_widget_set_name(box, ("capture-" + std::to_string(l.id)).c_str());
    gtk_widget_set_size_request(box, px(l.at.cx), -1);
    gtk_fixed_put(GTK_FIXED(fixed), box, px(l.at.x), py(l.at.y));
    GtkComboBoxText* text = GTK_COMBO_BOX_TEXT(box);
    // A long entry is cut short instead of widening the list past its
    // place in the layout.
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(box));
    for (GList* c = cells; c; c = c->next)
      g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, "max-width-chars", 1, nullptr);
    g_list_free(cells);
    const CaptureDialogList* list = nullptr;
    switch (l.id) {
      case CAPTURE_DIALOG_CAMERA: d.camera = text, list = &content.camera; break;
      case CAPTURE_DIALOG_MICROPHONE: d.microphone = text, list = &content.microphone; break;
      case CAPTURE_DIALOG_RESOLUTION: d.resolution = text, list = &content.resolution; break;
      default: d.encoder = text, list = &content.encoder; break;
    }
    fill(text, *list);
    gtk_widget_set_sensitive(box, list->enabled);
    DroppedList& dropped = d.dropped[&l - LISTS];
    dropped = {GTK_COMBO_BOX(box), py(l.at.cy), css.get()};
    g_signal_connect_after(box, "style-updated", G_CALLBACK(onListStyled), &dropped);
    g_signal_connect_after(box, "size-allocate", G_CALLBACK(onBoxAllocated), &dropped);
    onListStyled(box, &dropped);
  }
  // Connected after filling: only the user's change of camera refills.
  g_signal_connect(d.camera, "changed", G_CALLBACK(onCameraChanged), &d);

  struct ButtonPlace {
    const char* text;
    int id;
    Rect at;
    GCallback clicked;
  };
  const ButtonPlace buttons[] = {
      {"OK", CAPTURE_DIALOG_OK, OK, G_CALLBACK(onOk)},
      {"Cancel", CAPTURE_DIALOG_CANCEL, CANCEL, G_CALLBACK(onCancel)},
  };
  for (const ButtonPlace& b : buttons) {
    GtkWidget* button = gtk_button_new_with_label(b.text);
    styled(button);
    gtk_widget_set_name(button, ("capture-" + std::to_string(b.id)).c_str());
    gtk_widget_set_size_request(button, px(b.at.cx), py(b.at.cy));
    g_signal_connect(button, "clicked", b.clicked, &d);
    gtk_fixed_put(GTK_FIXED(fixed), button, px(b.at.x), py(b.at.y));
    (b.id == CAPTURE_DIALOG_OK ? d.ok : d.cancel) = button;
    if (b.id == CAPTURE_DIALOG_OK) {
      gtk_widget_set_can_default(button, TRUE);
      gtk_window_set_default(GTK_WINDOW(window), button);
    }
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &d);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &d);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), &d);

  gtk_widget_show_all(fixed);
  GtkRequisition size{};
  gtk_widget_get_preferred_size(window, nullptr, &size);
  placeAt(&d, size.width, size.height);
  gtk_widget_show(window);

  g_main_loop_run(loop.get());

  gtk_widget_destroy(window);
  return d.result;
}

}  // namespace tav::platform
