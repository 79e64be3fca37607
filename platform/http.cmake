# HTTP client for the file transfers: WinINet on Windows; libcurl on
# Linux, in the module tavrine-http.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC wininet)
else()
  tavrine_add_module(http SOURCES linux/http/http_module.cpp linux/http/http.cpp
                     LIBS PkgConfig::CURL)
endif()
