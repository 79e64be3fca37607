# Sensors: the Sensor API's COM classes on Windows; sysfs on Linux.
if(WIN32)
  target_link_libraries(tavrine_platform PUBLIC ole32 propsys)
endif()
