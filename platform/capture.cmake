# Capture: GStreamer (with its video and app-sink libraries) and
# libjpeg-turbo on Linux; Media Foundation and GDI+ on Windows.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC mfplat mf mfuuid ole32 gdiplus)
else()
  pkg_check_modules(GSTREAMER REQUIRED IMPORTED_TARGET GLOBAL
                    gstreamer-1.0 gstreamer-video-1.0 gstreamer-app-1.0)
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
  target_link_libraries(tavrine_platform PUBLIC PkgConfig::GSTREAMER PkgConfig::JPEG)
endif()
