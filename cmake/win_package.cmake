# The Windows flavour's zip (`cpack -G ZIP` in the mingw build folder): the
# programs and the notices in one folder, tavrine-<version>-win64; and its
# installer (`cpack -G NSIS`, Debian's nsis): tavrine-<version>-setup.exe,
# a per-user install with a Start menu entry and an uninstaller
# (packaging/nsis/NSIS.template.in). Make them from a build without
# TAVRINE_FAULT_INJECTION.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(zip_programs tavrine-exec tavrine-scramble)
if(TARGET tavrine)
  list(PREPEND zip_programs tavrine)
endif()
install(TARGETS ${zip_programs} RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME COPYRIGHT.txt)

set(CPACK_PACKAGE_NAME tavrine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tavrine-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_VENDOR "The Tavrine developers")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${TAVRINE_PRODUCT_TITLE})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${TAVRINE_APP_ID_VALUE})
set(CPACK_NSIS_DISPLAY_NAME ${TAVRINE_PRODUCT_TITLE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_windows.cmake)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/nsis)
set(CPACK_GENERATOR ZIP)
include(CPack)
