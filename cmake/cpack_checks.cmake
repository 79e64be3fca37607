# Read by CPack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
# A Debian package installs under /usr; the launcher, desktop entries and
# manual pages name their paths from the install prefix when they are
# configured, so a package can only come from a build configured for it.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "A Debian package installs under /usr, and this build folder is configured "
                      "for ${CPACK_PACKAGING_INSTALL_PREFIX}: configure it again with "
                      "-DCMAKE_INSTALL_PREFIX=/usr, then run cpack -G DEB")
endif()
