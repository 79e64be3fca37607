# HTTP client for the file transfers: libcurl on Linux, WinINet on Windows.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC wininet)
else()
  target_link_libraries(tavrine_platform PUBLIC PkgConfig::CURL)
endif()
