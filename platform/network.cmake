# Network interfaces: the IP Helper library on Windows; sysfs on Linux.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC iphlpapi)
endif()
