# Capture: GStreamer (with its video and app-sink libraries) and
# libjpeg-turbo on Linux, in the module tavrine-capture with the capture
# windows (GTK); Media Foundation and GDI+ on Windows.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC mfplat mf mfuuid ole32 gdiplus)
else()
  pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET GLOBAL
                    gstreamer-1.0 gstreamer-video-1.0 gstreamer-app-1.0)
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
  file(GLOB capture_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/linux/capture/*.cpp)
  tavrine_add_module(capture
    SOURCES ${capture_sources} linux/gtk/dialog_font.cpp linux/gtk/gtk_session.cpp
    LIBS tavrine_resources PkgConfig::GSTREAMER PkgConfig::JPEG PkgConfig::GTK3)
endif()
