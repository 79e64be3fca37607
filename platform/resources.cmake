# The files the Linux flavour ships inside its code (the window icons, the
# capture toolbar's strip): a GResource registered by
# platform/linux/resources.cpp when first asked for. The Windows flavour
# takes the same pictures as bitmap resources.
if(NOT WIN32)
  find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  set(resource_dir ${PROJECT_SOURCE_DIR}/resources)
  set(resource_c ${CMAKE_CURRENT_BINARY_DIR}/tavrine_resources.c)
  execute_process(
    COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${resource_dir} --generate-dependencies
            ${resource_dir}/tavrine.gresource.xml
    OUTPUT_VARIABLE resource_files OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" resource_files "${resource_files}")
  add_custom_command(
    OUTPUT ${resource_c}
    COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${resource_dir} --generate-source
            --manual-register --c-name tavrine_resources --target=${resource_c}
            ${resource_dir}/tavrine.gresource.xml
    DEPENDS ${resource_dir}/tavrine.gresource.xml ${resource_files})
  target_sources(tavrine_platform PRIVATE ${resource_c})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${resource_dir}/tavrine.gresource.xml)
  target_link_libraries(tavrine_platform PUBLIC PkgConfig::GTK3)
endif()
