# Modal dialogs: user32 on Windows (already linked); on Linux GTK, in the
# module tavrine-gtk.
if(NOT WIN32)
  tavrine_add_module(gtk
    SOURCES linux/gtk/gtk_module.cpp linux/gtk/dialog.cpp linux/gtk/dialog_font.cpp
            linux/gtk/gtk_session.cpp
    LIBS PkgConfig::GTK3)
endif()
