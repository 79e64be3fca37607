# What `cmake --install` puts where (Linux), and the Debian package made
# from it by CPack (`cpack -G DEB` in the build folder). The host finds its
# web process extension at <bin>/../lib/tavrine/webext and both programs
# their backend modules (platform/linux/modules.h) at
# <bin>/../lib/tavrine/modules, so the layout is fixed relative to the prefix.
include(GNUInstallDirs)
set(TAVRINE_DEMO_INSTALL_DIR ${CMAKE_INSTALL_FULL_DATADIR}/tavrine/demo)
# Packages install what they list, not everything the build folder makes.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS tavrine tavrine-exec tavrine-scramble RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tavrine-webext LIBRARY DESTINATION lib/tavrine/webext
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
get_property(modules GLOBAL PROPERTY TAVRINE_MODULES)
install(TARGETS ${modules} LIBRARY DESTINATION lib/tavrine/modules
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${CMAKE_BINARY_DIR}/demo/www DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrine/demo)
# The page library, for applications to copy into their www folder.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.js ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.mjs
              ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.ts ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.mts
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrine/js)

configure_file(${PROJECT_SOURCE_DIR}/packaging/tavrine.desktop.in
               ${CMAKE_BINARY_DIR}/packaging/tavrine.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tavrine.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tavrine-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME tavrine.png)
endforeach()

# Manual pages and the changelog are installed compressed, as Debian wants.
find_program(GZIP gzip REQUIRED)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
set(compressed)
foreach(page tavrine.1 tavrine-exec.1 tavrine-scramble.1 changelog)
  add_custom_command(OUTPUT ${packaging_out}/${page}.gz
    COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/packaging/${page} > ${packaging_out}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${page})
  list(APPEND compressed ${packaging_out}/${page}.gz)
endforeach()
add_custom_target(packaging-files ALL DEPENDS ${compressed})
add_dependencies(tavrine packaging-files)
install(FILES ${packaging_out}/tavrine.1.gz ${packaging_out}/tavrine-exec.1.gz
              ${packaging_out}/tavrine-scramble.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME tavrine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrine developers <dev@tavrine.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "host for packaged HTML and script applications")
# CPack indents the lines and puts the summary first.
set(CPACK_PACKAGE_DESCRIPTION
"Tavrine runs one packaged HTML and script application in a native window
with the system's web engine and gives its pages native services: files,
SQL storage, dialogs, device facts, network status, sensors, HTTP
transfer, full screen and the application's own scrambled script.
.
This package holds the host, its web process extension and backend
modules, the service console, the script scrambler and a demo application.")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
include(${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake)
