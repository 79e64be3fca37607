# The Windows flavour's zip (`cpack -G ZIP` in the mingw build folder): the
# programs and the notices in one folder, tavrine-<version>-win64; and its
# installer (`cpack -G NSIS`, Debian's nsis): tavrine-<version>-setup.exe,
# a per-user install with a Start menu entry and an uninstaller
# (packaging/nsis/NSIS.template.in). Make them from a build without
# TAVRINE_FAULT_INJECTION.
#
# With TAVRINE_APP_WWW (scripts/package-app --windows) it is one
# application's installer instead: the host, the application's www folder
# as staged (and scrambled) by its Linux build, its manifest beside it,
# named after the application: <id>-<version>-setup.exe.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(TAVRINE_APP_VERSION "1.0" CACHE STRING "Version of the application's package")
set(TAVRINE_APP_MAINTAINER "" CACHE STRING "Maintainer of the application's package, \"Name <address>\"")
set(TAVRINE_APP_MANIFEST "" CACHE FILEPATH "The application's manifest (tavrine.json), installed beside its www folder")
if(TAVRINE_APP_WWW STREQUAL "")
  set(zip_programs tavrine-exec tavrine-scramble)
  set(vendor "The Tavrine developers")
  set(package_name tavrine)
  set(package_version ${PROJECT_VERSION})
else()
  if(NOT EXISTS ${TAVRINE_APP_WWW}/index.html)
    message(FATAL_ERROR "TAVRINE_APP_WWW (${TAVRINE_APP_WWW}) must be a folder with index.html")
  endif()
  set(zip_programs "")
  set(package_name ${TAVRINE_APP_ID_VALUE})
  set(package_version ${TAVRINE_APP_VERSION})
  # The installer names the application's maintainer as its publisher.
  string(REGEX REPLACE " *<.*$" "" vendor "${TAVRINE_APP_MAINTAINER}")
  install(DIRECTORY ${TAVRINE_APP_WWW}/ DESTINATION www)
  if(NOT TAVRINE_APP_MANIFEST STREQUAL "")
    install(FILES ${TAVRINE_APP_MANIFEST} DESTINATION . RENAME tavrine.json)
  endif()
endif()
if(TARGET tavrine)
  list(PREPEND zip_programs tavrine)
endif()
install(TARGETS ${zip_programs} RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME COPYRIGHT.txt)
# The host's own package carries the page library, for applications to
# copy into their www folder; an application's has it in www if it uses it.
if(TAVRINE_APP_WWW STREQUAL "")
  install(FILES ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.js ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.mjs
                ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.ts ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.mts
          DESTINATION js)
endif()

set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${package_version})
set(CPACK_PACKAGE_FILE_NAME ${package_name}-${package_version}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "${vendor}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${TAVRINE_PRODUCT_TITLE})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${TAVRINE_APP_ID_VALUE})
set(CPACK_NSIS_DISPLAY_NAME ${TAVRINE_PRODUCT_TITLE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_windows.cmake)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/nsis)
set(CPACK_GENERATOR ZIP)
include(CPack)
