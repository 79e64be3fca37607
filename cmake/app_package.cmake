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
#   -DTAVRINE_APP_ICON=<file>        its icon, PNG or SVG (also the window's),
#                                    drawn at the icon theme's sizes
#   -DTAVRINE_APP_VERSION=<version>  the package's version (default 1.0)
#   -DTAVRINE_APP_SUMMARY=<text>     one line saying what it is
#   -DTAVRINE_APP_MAINTAINER="Name <address>"  (required)
#   -DTAVRINE_APP_COPYRIGHT=<file>   its Debian copyright file, or
#   -DTAVRINE_APP_COPYRIGHT_TEXT=<text>  its copyright line ("2027 Jane Doe"),
#                                    made into one (without either, the
#                                    maintainer is named, with a warning)
#   -DTAVRINE_APP_HOMEPAGE=<address> its home page
#   -DTAVRINE_APP_EXCLUDE=<patterns> what of the www folder is not shipped
#                                    (default: dotfiles, package.json,
#                                    node_modules/; see copy_app_files.cmake)
#   -DTAVRINE_APP_MANIFEST=<file>    its manifest, installed beside www
#                                    (the window's title and sizes)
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
# (A description must not begin with the package's name.)
set(TAVRINE_APP_SUMMARY "HTML and script application made with Tavrine" CACHE STRING "One line saying what the application is")
set(TAVRINE_APP_MAINTAINER "" CACHE STRING "Maintainer of the application's package, \"Name <address>\" (required)")
set(TAVRINE_APP_COPYRIGHT "" CACHE FILEPATH "Copyright file of the application's package (empty: made from TAVRINE_APP_COPYRIGHT_TEXT)")
set(TAVRINE_APP_COPYRIGHT_TEXT "" CACHE STRING "The application's copyright line, e.g. \"2027 Jane Doe\"")
set(TAVRINE_APP_HOMEPAGE "" CACHE STRING "The application's home page")
set(TAVRINE_APP_EXCLUDE ".*;package.json;node_modules/" CACHE STRING "Patterns of the www folder's files that are not shipped")
set(TAVRINE_APP_MANIFEST "" CACHE FILEPATH "The application's manifest (tavrine.json), installed beside its www folder")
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
if(NOT TAVRINE_APP_MAINTAINER MATCHES "^[^<]+<[^>]*@[^>]*>$")
  message(FATAL_ERROR "TAVRINE_APP_MAINTAINER (\"${TAVRINE_APP_MAINTAINER}\") must name the package's "
                      "maintainer as \"Name <address>\"")
endif()
if(NOT TAVRINE_APP_COPYRIGHT STREQUAL "" AND NOT EXISTS ${TAVRINE_APP_COPYRIGHT})
  message(FATAL_ERROR "TAVRINE_APP_COPYRIGHT (${TAVRINE_APP_COPYRIGHT}) does not exist")
endif()
if(NOT TAVRINE_APP_MANIFEST STREQUAL "" AND NOT EXISTS ${TAVRINE_APP_MANIFEST})
  message(FATAL_ERROR "TAVRINE_APP_MANIFEST (${TAVRINE_APP_MANIFEST}) does not exist")
endif()
if(NOT TAVRINE_APP_VERSION MATCHES "^[0-9][A-Za-z0-9.+~]*$")
  message(FATAL_ERROR "TAVRINE_APP_VERSION (${TAVRINE_APP_VERSION}) is not a package version")
endif()
# The icon is drawn at each size of the icon theme (tools/icon); an SVG
# is installed as the scalable one as well.
file(READ ${TAVRINE_APP_ICON} icon_head LIMIT 512)
file(READ ${TAVRINE_APP_ICON} png_head LIMIT 8 HEX)
if(png_head STREQUAL "89504e470d0a1a0a")
  set(icon_svg OFF)
elseif(icon_head MATCHES "<svg")
  set(icon_svg ON)
else()
  message(FATAL_ERROR "TAVRINE_APP_ICON (${TAVRINE_APP_ICON}) is neither a PNG nor an SVG file")
endif()
set(icon_sizes 16 24 32 48 64 128 256)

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
                  "Staging ${TAVRINE_PRODUCT_TITLE} in ${app_stage}" ${with_library}
                  EXCLUDE ${TAVRINE_APP_EXCLUDE})

# The copyright file: the application's own lines first, then the host's
# (every package carries a copy of it).
if(TAVRINE_APP_COPYRIGHT STREQUAL "")
  set(holder "${TAVRINE_APP_COPYRIGHT_TEXT}")
  if(holder STREQUAL "")
    string(REGEX REPLACE " *<.*$" "" holder "${TAVRINE_APP_MAINTAINER}")
    string(TIMESTAMP year "%Y" UTC)
    set(holder "${year} ${holder}")
    message(WARNING "No copyright given for ${TAVRINE_PRODUCT_TITLE}: its package names the "
                    "maintainer as the holder (\"Copyright: ${holder}\"). Give \"copyright\" "
                    "in tavrine.json or --copyright to scripts/package-app.")
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/packaging/copyright host_copyright)
  string(REGEX REPLACE "^Format:[^\n]*\n" "" host_copyright "${host_copyright}")
  set(app_copyright "${app_out}/copyright")
  set(source_line "")
  if(NOT TAVRINE_APP_HOMEPAGE STREQUAL "")
    set(source_line "Source: ${TAVRINE_APP_HOMEPAGE}\n")
  endif()
  file(WRITE ${app_copyright} "${TAVRINE_PRODUCT_TITLE} (${id})
${source_line}Copyright: ${holder}

It runs on its own copy of the Tavrine application host, whose copyright
and license follow.

${host_copyright}")
else()
  set(app_copyright ${TAVRINE_APP_COPYRIGHT})
endif()

# The icon at the theme's sizes.
set(icon_files "")
foreach(size ${icon_sizes})
  set(out ${app_out}/icons/${size}x${size}/${id}.png)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${app_out}/icons/${size}x${size}
    COMMAND $<TARGET_FILE:tavrine-icon> ${TAVRINE_APP_ICON} ${size} ${out}
    DEPENDS tavrine-icon ${TAVRINE_APP_ICON} VERBATIM)
  list(APPEND icon_files ${out})
endforeach()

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
                                        ${app_out}/changelog.gz ${icon_files})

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
foreach(size ${icon_sizes})
  install(FILES ${app_out}/icons/${size}x${size}/${id}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
if(icon_svg)
  install(FILES ${TAVRINE_APP_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${id}.svg)
endif()
if(NOT TAVRINE_APP_MANIFEST STREQUAL "")
  install(FILES ${TAVRINE_APP_MANIFEST} DESTINATION ${CMAKE_INSTALL_DATADIR}/${id}
          RENAME tavrine.json)
endif()
install(FILES ${app_out}/${id}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${app_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${id})
install(FILES ${app_copyright} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${id}
        RENAME copyright)

set(CPACK_PACKAGE_NAME ${id})
set(CPACK_PACKAGE_VERSION ${TAVRINE_APP_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVRINE_APP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${TAVRINE_APP_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION
"${TAVRINE_PRODUCT_TITLE} in a native window with the system's web engine,
on its own copy of the Tavrine application host ${PROJECT_VERSION}.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
if(NOT TAVRINE_APP_HOMEPAGE STREQUAL "")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TAVRINE_APP_HOMEPAGE}")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake)
