# Capture: GStreamer (with its video and app-sink libraries) and
# libjpeg-turbo on Linux, in the module tavrine-capture with the capture
# windows (GTK, with the dialog module's GTK session: platform/dialog.cmake); Media Foundation and GDI+ on Windows.
if(WIN32)
  # Media Foundation is missing from some editions of Windows: its two
  # libraries are imported through libraries that bind each call when it
  # is first made, so the program starts without them; the backend looks
  # for them before its first call (platform/win32/capture_calls.h).
  find_program(TAVRINE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
  set(delayed)
  foreach(dll mf mfplat)
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/win32/imports/${dll}.def)
    set(lib ${CMAKE_CURRENT_BINARY_DIR}/lib${dll}-delayed.a)
    add_custom_command(OUTPUT ${lib} COMMAND ${TAVRINE_DLLTOOL} --input-def ${def}
                       --output-delaylib ${lib} DEPENDS ${def} VERBATIM)
    list(APPEND delayed ${lib})
  endforeach()
  add_custom_target(tavrine_media_imports DEPENDS ${delayed})
  add_dependencies(tavrine_platform tavrine_media_imports)
  target_link_libraries(tavrine_platform PUBLIC ${delayed} delayimp mfuuid ole32 gdiplus)
else()
  pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET GLOBAL
                    gstreamer-1.0 gstreamer-video-1.0 gstreamer-app-1.0)
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
  file(GLOB capture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/capture/*.cpp)
  tavrine_add_module(capture
    SOURCES ${capture_sources}
    LIBS tavrine_resources tavrine_gtk_session PkgConfig::GSTREAMER PkgConfig::JPEG PkgConfig::GTK3)
endif()
