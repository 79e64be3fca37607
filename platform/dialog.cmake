# Modal dialogs: GTK on Linux, user32 on Windows (already linked).
if(NOT WIN32)
  target_link_libraries(tavrine_platform PUBLIC PkgConfig::GTK3)
endif()
