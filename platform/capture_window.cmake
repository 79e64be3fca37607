# The capture window and its settings dialog. Windows: the toolbar control
# of comctl32, and the toolbar strip and the dialog as resources of the
# program. A resource object has no symbol a linker would pull from an
# archive, so it travels as an object of its own to every program that
# links the platform library (the host and the tests alike).
if(WIN32)
  enable_language(RC)
  add_library(tavrine_capture_resources OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/win32/capture.rc)
  # windres looks for the files the script names in its include folders.
  target_include_directories(tavrine_capture_resources PRIVATE ${PROJECT_SOURCE_DIR}/resources
                                                            ${PROJECT_SOURCE_DIR})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/win32/capture.rc PROPERTIES
    OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/resources/toolbar.bmp)
  target_sources(tavrine_platform INTERFACE $<TARGET_OBJECTS:tavrine_capture_resources>)
  target_link_libraries(tavrine_platform PUBLIC comctl32)
endif()
