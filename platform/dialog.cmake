# Modal dialogs: user32 on Windows (already linked); on Linux GTK, in the
# module tavrine-gtk.
if(NOT WIN32)
  # The GTK session and the dialogs' font, built once for the two modules
  # that open windows (this one and tavrine-capture); each module keeps a
  # copy of its own.
  add_library(tavrine_gtk_session STATIC linux/gtk/dialog_font.cpp linux/gtk/gtk_session.cpp)
  target_link_libraries(tavrine_gtk_session PUBLIC tavrine_module_support PkgConfig::GTK3)
  set_target_properties(tavrine_gtk_session PROPERTIES CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  tavrine_add_module(gtk
    SOURCES linux/gtk/gtk_module.cpp linux/gtk/dialog.cpp
    LIBS tavrine_gtk_session PkgConfig::GTK3)
endif()
