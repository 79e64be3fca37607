# One application made into its own Debian package: its www folder with its
# script scrambled by this build's key, a copy of the host built with the
# application's title, identifier and key, its launcher, desktop entry,
# icon and manual page. scripts/package-app sets these from its options;
# they can be given to CMake directly as well:
#
#   -DTAVRINE_APP_WWW=<folder>       the application's www folder (required)
#   -DTAVRINE_APP_SCRIPT=<file>      its script, before scrambling (optional)
#   -DTAVRINE_APP_LIBRARY=ON         the page library (sdk/js: tavrine.js,
#                                    tavrine.mjs) copied to the top of www
#   -DTAVRINE_APP_ICON=<file.png>    its icon (also the window's)
#   -DTAVRINE_APP_VERSION=<version>  the package's version (default 1.0)
#   -DTAVRINE_APP_SUMMARY=<text>     one line saying what it is
#   -DTAVRINE_APP_MAINTAINER="Name <address>"
#   -DTAVRINE_APP_COPYRIGHT=<file>   its Debian copyright file
#   -DTAVRINE_APP_CATEGORIES=<list>  desktop entry categories (default Utility;)
# with TAVRINE_PRODUCT_TITLE, TAVRINE_APP_ID and TAVRINE_SCRAMBLE_KEY.
#
# Layout: /usr/bin/<id> (a launcher), /usr/lib/<id>/ (the host, its web
# process extension and backend modules, private to the package),
# /usr/share/<id>/www.
include(GNUInstallDirs)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(TAVRINE_APP_SCRIPT "" CACHE FILEPATH "The application's script, scrambled into www/jadro/js/native-app.js.encoded")
option(TAVRINE_APP_LIBRARY "Copy the page library (tavrine.js, tavrine.mjs) to the top of the application's www" OFF)
set(TAVRINE_APP_VERSION "1.0" CACHE STRING "Version of the application's package")
set(TAVRINE_APP_SUMMARY "${TAVRINE_PRODUCT_TITLE}, an HTML and script application" CACHE STRING "One line saying what the application is")
set(TAVRINE_APP_MAINTAINER "Tavrine developers <dev@tavrine.invalid>" CACHE STRING "Maintainer of the application's package")
set(TAVRINE_APP_COPYRIGHT ${PROJECT_SOURCE_DIR}/packaging/copyright CACHE FILEPATH "Copyright file of the application's package")
set(TAVRINE_APP_CATEGORIES "Utility;" CACHE STRING "Categories of the application's desktop entry")

set(id ${TAVRINE_APP_ID_VALUE})
if(id STREQUAL "tavrine")
  message(FATAL_ERROR "An application's package needs an identifier of its own (TAVRINE_APP_ID); "
                      "\"tavrine\" is the host's")
endif()
if(NOT IS_DIRECTORY ${TAVRINE_APP_WWW} OR NOT EXISTS ${TAVRINE_APP_WWW}/index.html)
  message(FATAL_ERROR "TAVRINE_APP_WWW (${TAVRINE_APP_WWW}) must be a folder with index.html")
endif()
if(NOT TAVRINE_APP_SCRIPT STREQUAL "" AND NOT EXISTS ${TAVRINE_APP_SCRIPT})
  message(FATAL_ERROR "TAVRINE_APP_SCRIPT (${TAVRINE_APP_SCRIPT}) does not exist")
endif()
if(NOT EXISTS ${TAVRINE_APP_COPYRIGHT})
  message(FATAL_ERROR "TAVRINE_APP_COPYRIGHT (${TAVRINE_APP_COPYRIGHT}) does not exist")
endif()
if(NOT TAVRINE_APP_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
  message(FATAL_ERROR "TAVRINE_APP_VERSION (${TAVRINE_APP_VERSION}) is not a package version")
endif()
# The icon goes into the theme folder of its own size.
file(READ ${TAVRINE_APP_ICON} png_head LIMIT 24 HEX)
if(NOT png_head MATCHES "^89504e470d0a1a0a")
  message(FATAL_ERROR "TAVRINE_APP_ICON (${TAVRINE_APP_ICON}) is not a PNG file")
endif()
string(SUBSTRING "${png_head}" 32 8 png_width)
string(SUBSTRING "${png_head}" 40 8 png_height)
math(EXPR png_width "0x${png_width}")
math(EXPR png_height "0x${png_height}")
if(NOT png_width EQUAL png_height)
  message(FATAL_ERROR "TAVRINE_APP_ICON must be square (it is ${png_width}x${png_height})")
endif()

set(TAVRINE_APP_FOLDER ${CMAKE_INSTALL_FULL_DATADIR}/${id})
set(TAVRINE_APP_PRIVATE ${CMAKE_INSTALL_PREFIX}/lib/${id})
set(app_stage ${CMAKE_BINARY_DIR}/app)
set(app_out ${CMAKE_BINARY_DIR}/packaging)

# The application's files, staged as the package holds them.
include(${PROJECT_SOURCE_DIR}/cmake/stage_app.cmake)
set(with_library)
if(TAVRINE_APP_LIBRARY)
  set(with_library WITH_LIBRARY)
endif()
tavrine_stage_app(${app_stage} ${TAVRINE_APP_WWW} "${TAVRINE_APP_SCRIPT}"
                  "Staging ${TAVRINE_PRODUCT_TITLE} in ${app_stage}" ${with_library})

# The package's own texts.
string(TOUPPER "${id}" TAVRINE_APP_MAN_NAME)
# CMake takes SOURCE_DATE_EPOCH for these when it is set.
string(TIMESTAMP TAVRINE_APP_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TAVRINE_APP_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app-launcher.in ${app_out}/${id} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.desktop.in ${app_out}/${id}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.1.in ${app_out}/${id}.1 @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app-changelog.in ${app_out}/changelog @ONLY)
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${app_out}/${id}.1.gz ${app_out}/changelog.gz
  COMMAND ${GZIP} -9n -c ${app_out}/${id}.1 > ${app_out}/${id}.1.gz
  COMMAND ${GZIP} -9n -c ${app_out}/changelog > ${app_out}/changelog.gz
  DEPENDS ${app_out}/${id}.1 ${app_out}/changelog)
add_custom_target(app-files ALL DEPENDS ${app_stage}/staged.stamp ${app_out}/${id}.1.gz
                                        ${app_out}/changelog.gz)

set(private lib/${id})
install(TARGETS tavrine RUNTIME DESTINATION ${private})
# The host looks for its extension in tavrine-webext next to itself.
install(TARGETS tavrine-webext LIBRARY DESTINATION ${private}/tavrine-webext
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# And its backend modules in tavrine-modules (platform/linux/modules.h).
get_property(modules GLOBAL PROPERTY TAVRINE_MODULES)
install(TARGETS ${modules} LIBRARY DESTINATION ${private}/tavrine-modules
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(PROGRAMS ${app_out}/${id} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${app_stage}/www DESTINATION ${CMAKE_INSTALL_DATADIR}/${id})
install(FILES ${app_out}/${id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVRINE_APP_ICON}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${png_width}x${png_width}/apps
        RENAME ${id}.png)
install(FILES ${app_out}/${id}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${app_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${id})
install(FILES ${TAVRINE_APP_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${id}
        RENAME copyright)

set(CPACK_PACKAGE_NAME ${id})
set(CPACK_PACKAGE_VERSION ${TAVRINE_APP_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVRINE_APP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAVRINE_APP_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION
"${TAVRINE_PRODUCT_TITLE} in a native window with the system's web engine,
on its own copy of the Tavrine application host ${PROJECT_VERSION}.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
include(${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake)
