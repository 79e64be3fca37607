# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE):
# the zip holds one folder named after the version; the installer is
# tavrine-<version>-setup.exe and installs the files themselves.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-setup")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
