# The Windows flavour's zip (`cpack -G ZIP` in the mingw build folder): the
# programs and the notices in one folder, tavrine-<version>-win64. Make it
# from a build without TAVRINE_FAULT_INJECTION.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(zip_programs tavrine-exec tavrine-scramble)
if(TARGET tavrine)
  list(PREPEND zip_programs tavrine)
endif()
install(TARGETS ${zip_programs} RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION . RENAME COPYRIGHT.txt)
# The page library, for applications to copy into their www folder.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.js ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.mjs
              ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.ts ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.d.mts
        DESTINATION js)

set(CPACK_PACKAGE_NAME tavrine)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME tavrine-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR ZIP)
include(CPack)
