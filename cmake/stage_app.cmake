# tavrine_stage_app(<folder> <www> <script> <comment> [WITH_LIBRARY]
#                   [EXCLUDE <pattern>...])
#   Stages an application in <folder>/www as a package holds it: a copy of
#   <www> without what the exclude patterns name (cmake/copy_app_files.cmake)
#   and, when <script> is not empty, that script scrambled with this
#   build's key into www/jadro/js/native-app.js.encoded. WITH_LIBRARY adds
#   the page library (sdk/js: tavrine.js and tavrine.mjs) at the top of
#   www, in place of any file of those names. The command's output is
#   <folder>/staged.stamp; a target that depends on it keeps the stage up
#   to date.
include_guard(GLOBAL)
function(tavrine_stage_app folder www script comment)
  cmake_parse_arguments(PARSE_ARGV 4 stage "WITH_LIBRARY" "" EXCLUDE)
  set(library ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.js ${PROJECT_SOURCE_DIR}/sdk/js/tavrine.mjs)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${www}/*)
  set(depends ${files})
  if(stage_EXCLUDE)
    string(REPLACE ";" "\n" lines "${stage_EXCLUDE}")
    file(CONFIGURE OUTPUT ${folder}/exclude.txt CONTENT "${lines}\n" @ONLY)
    set(commands
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${www} -DDESTINATION=${folder}/www
              -DEXCLUDE_FILE=${folder}/exclude.txt -P ${PROJECT_SOURCE_DIR}/cmake/copy_app_files.cmake)
    list(APPEND depends ${folder}/exclude.txt ${PROJECT_SOURCE_DIR}/cmake/copy_app_files.cmake)
  else()
    set(commands
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/www
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${www} ${folder}/www)
  endif()
  if(stage_WITH_LIBRARY)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${library} ${folder}/www)
    list(APPEND depends ${library})
  endif()
  if(NOT script STREQUAL "")
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/www/jadro/js
      COMMAND $<TARGET_FILE:tavrine-scramble> encode ${script}
              ${folder}/www/jadro/js/native-app.js.encoded)
    list(APPEND depends tavrine-scramble ${script})
  endif()
  add_custom_command(OUTPUT ${folder}/staged.stamp ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}/staged.stamp
    DEPENDS ${depends}
    COMMENT "${comment}" VERBATIM)
endfunction()
