# The Debian package CPack makes of an install, for the host's package
# (cmake/install.cmake) and an application's own (cmake/app_package.cmake):
# each sets the package's name, version, contact, descriptions and
# CPACK_DEBIAN_PACKAGE_SECTION first, then includes this.
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Recording and photos load these GStreamer plugins when first asked for
# (mp4mux, jpegenc, v4l2src, pulsesrc; h264parse; x264enc; avenc_aac).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The same install as an RPM (cpack -G RPM, with Debian's rpm): its
# requirements come from rpm's own scan of the libraries the programs
# load; the folders every system has are not claimed by the package.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_AUTOREQ ON)
# No /usr/lib/.build-id links: they would clash between two applications
# carrying the same host build.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
     /usr/share/applications /usr/share/icons /usr/share/icons/hicolor /usr/share/man
     /usr/share/man/man1 /usr/share/doc /usr/lib)
foreach(size 16 24 32 48 64 128 256 scalable)
  if(size STREQUAL "scalable")
    set(folder /usr/share/icons/hicolor/scalable)
  else()
    set(folder /usr/share/icons/hicolor/${size}x${size})
  endif()
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION ${folder} ${folder}/apps)
endforeach()
set(CPACK_GENERATOR DEB)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_checks.cmake)
include(CPack)
