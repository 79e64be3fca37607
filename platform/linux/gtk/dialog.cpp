// Modal dialogs on GTK. The dialog-unit geometry is kept by converting
// units with the real metrics of the dialog's font (Pango), and the
// window is filled with a fixed layout so every item lands where the
// description puts it.
#include "platform/dialog.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/handle.h"
#include "platform/linux/gtk/dialog_font.h"
#include "platform/linux/gtk/gtk_session.h"
#include "text/utf.h"

namespace tav::platform {

namespace {

struct RunState {
  GMainLoop* loop;
  int command;
  bool ended;
};

void endWith(RunState* state, int command) {
  if (state->ended) return;
  state->ended = true;
  state->command = command;
  g_main_loop_quit(state->loop);
}

void onButtonClicked(GtkButton* button, gpointer data) {
  auto* state = static_cast<RunState*>(data);
  int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tavrine-command"));
  endWith(state, static_cast<std::int16_t>(id));
}

gboolean onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  endWith(static_cast<RunState*>(data), DLG_ID_CANCEL);
  return TRUE;
}

gboolean onKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* state = static_cast<RunState*>(data);
  switch (event->keyval) {
    case GDK_KEY_Escape: endWith(state, DLG_ID_CANCEL); return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      // A focused button takes Enter itself; otherwise Enter is the
      // dialog's OK command.
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      if (focus && GTK_IS_BUTTON(focus)) return FALSE;
      endWith(state, DLG_ID_OK);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The window starts with no focused item, as a dialog without tab stops
// does; GTK would otherwise focus the first button when mapping.
gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer) {
  gtk_window_set_focus(GTK_WINDOW(window), nullptr);
  return FALSE;
}

// What the item builders share: the unit conversion, the style and the
// layout the items go into.
struct ItemContext {
  DialogFont font;
  GtkCssProvider* css;
  GtkWidget* fixed;
  RunState* state;
  int px(int units) const { return dialogUnitsToPixelsX(units, font.baseX); }
  int py(int units) const { return dialogUnitsToPixelsY(units, font.baseY); }
  void style(GtkWidget* w) const {
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
};

void addButton(const ItemContext& c, const DialogItem& item) {
  GtkWidget* button = gtk_button_new_with_label(text::utf16ToUtf8(item.text).c_str());
  c.style(button);
  c.style(gtk_bin_get_child(GTK_BIN(button)));
  gtk_widget_set_size_request(button, c.px(item.cx), c.py(item.cy));
  g_object_set_data(G_OBJECT(button), "tavrine-command", GINT_TO_POINTER(item.id));
  g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), c.state);
  gtk_fixed_put(GTK_FIXED(c.fixed), button, c.px(item.x), c.py(item.y));
}

// Static text: wrapped inside its rectangle and clipped to it.
void addStaticText(const ItemContext& c, const DialogItem& item) {
  int w = c.px(item.cx), h = c.py(item.cy);
  GtkWidget* label = gtk_label_new(text::utf16ToUtf8(item.text).c_str());
  c.style(label);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  bool centred = (item.style & DLG_SS_CENTER) != 0;
  gtk_label_set_justify(GTK_LABEL(label), centred ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
  gtk_label_set_xalign(GTK_LABEL(label), centred ? 0.5f : 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
  gtk_widget_set_size_request(label, w, -1);
  GtkWidget* clip = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(clip), GTK_POLICY_NEVER, GTK_POLICY_EXTERNAL);
  gtk_widget_set_size_request(clip, w, h);
  gtk_widget_set_can_focus(clip, FALSE);  // the text takes no part in keyboard navigation
  gtk_container_add(GTK_CONTAINER(clip), label);
  gtk_fixed_put(GTK_FIXED(c.fixed), clip, c.px(item.x), c.py(item.y));
}

// The dialog's frame: a fixed-size modal window, owned by `owner` when
// there is one.
void setUpFrame(GtkWindow* window, const DialogTemplate& d, GtkWindow* owner) {
  gtk_window_set_title(window, text::utf16ToUtf8(d.title).c_str());
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_skip_taskbar_hint(window, owner != nullptr);
  if (owner) gtk_window_set_transient_for(window, owner);
}

void showCentred(GtkWidget* window, GtkWidget* fixed, GtkWindow* owner, int width, int height) {
  gtk_widget_show_all(fixed);
  GdkRectangle area = dialogOwnerRectangle(owner, window);
  gtk_window_move(GTK_WINDOW(window), centredStart(area.x, area.width, width),
                  centredStart(area.y, area.height, height));
  gtk_widget_show(window);
}

}  // namespace

std::optional<int> runModalDialog(const DialogTemplate& d, void* ownerHandle) {
  if (!ensureGtk()) return std::nullopt;
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen) return std::nullopt;

  std::string face = text::utf16ToUtf8(d.fontFace.empty() ? std::u16string(u"Arial") : d.fontFace);
  DialogFont font = measureDialogFont(screen, face, d.pointSize ? d.pointSize : 8);

  auto* owner = static_cast<GtkWindow*>(ownerHandle);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_ref_sink(window);
  Object<GtkWidget> windowRef(window);
  setUpFrame(GTK_WINDOW(window), d, owner);

  Object<GtkCssProvider> css(gtk_css_provider_new());
  std::string rules = dialogFontCss(font, face);
  gtk_css_provider_load_from_data(css.get(), rules.c_str(), -1, nullptr);

  MainLoop loop(g_main_loop_new(nullptr, FALSE));
  RunState state{loop.get(), DLG_ID_CANCEL, false};
  ItemContext items{font, css.get(), gtk_fixed_new(), &state};
  int clientWidth = items.px(d.cx), clientHeight = items.py(d.cy);
  gtk_widget_set_size_request(items.fixed, clientWidth, clientHeight);
  gtk_container_add(GTK_CONTAINER(window), items.fixed);
  items.style(window);
  for (const DialogItem& item : d.items) {
    if (item.classAtom == DLG_CLASS_BUTTON)
      addButton(items, item);
    else
      addStaticText(items, item);
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &state);
  g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), &state);
  g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);
  showCentred(window, items.fixed, owner, clientWidth, clientHeight);

  g_main_loop_run(loop.get());

  gtk_widget_destroy(window);
  return state.command;
}

}  // namespace tav::platform
