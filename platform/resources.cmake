# The files the Linux flavour ships inside its code (the window icons, the
# capture toolbar's strip, the page library a new application starts
# with): a GResource registered by
# platform/linux/resources/resources.cpp when first asked for, in a library
# of its own for the host's window and the capture module. The Windows
# flavour takes the same pictures as bitmap resources.
if(NOT WIN32)
  find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  set(resource_dir ${PROJECT_SOURCE_DIR}/resources)
  set(resource_xml ${resource_dir}/tavrine.gresource.xml)
  set(resource_dirs --sourcedir=${resource_dir} --sourcedir=${PROJECT_SOURCE_DIR}/sdk/js)
  set(resource_files ${resource_dir}/icons/tavrine-256.png ${resource_dir}/icons/tavrine-48.png
                     ${resource_dir}/toolbar.png ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.js)
  get_filename_component(app_icon ${TAVRINE_APP_ICON} ABSOLUTE)
  if(NOT app_icon STREQUAL "${resource_dir}/icons/tavrine-256.png")
    # An application's own icon is the window's, under the name the window
    # looks for; the toolbar's strip stays.
    set(app_dir ${CMAKE_CURRENT_BINARY_DIR}/app-resources)
    configure_file(${app_icon} ${app_dir}/app-icon.png COPYONLY)
    set(resource_xml ${CMAKE_CURRENT_BINARY_DIR}/app.gresource.xml)
    file(WRITE ${resource_xml} "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<gresources><gresource prefix=\"/org/tavrine\">
<file alias=\"icons/tavrine-256.png\">app-icon.png</file>
<file>toolbar.png</file>
</gresource></gresources>
")
    set(resource_dirs --sourcedir=${app_dir} --sourcedir=${resource_dir})
    set(resource_files ${app_dir}/app-icon.png ${resource_dir}/toolbar.png)
  endif()
  set(resource_c ${CMAKE_CURRENT_BINARY_DIR}/tavrine_resources.c)
  add_custom_command(
    OUTPUT ${resource_c}
    COMMAND ${GLIB_COMPILE_RESOURCES} ${resource_dirs} --generate-source --manual-register
            --c-name tavrine_resources --target=${resource_c} ${resource_xml}
    DEPENDS ${resource_xml} ${resource_files})
  add_library(tavrine_resources STATIC ${CMAKE_CURRENT_SOURCE_DIR}/linux/resources/resources.cpp
              ${resource_c})
  target_include_directories(tavrine_resources PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tavrine_resources PUBLIC tavrine_flags PkgConfig::GLIB)
endif()
