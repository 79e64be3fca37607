# Test registration shared by every folder under tests/.
#
# tavrine_add_unit_test(<target> <sources...>)  GoogleTest binary, run by
#   CTest (under Wine in the Windows build), label "unit".
# tavrine_add_console_test(<name> <script.py>)  black-box test of the
#   service console, label "console".
set(TAVRINE_WINE_ENV
  "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" "WINEARCH=win64" "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml=")
find_package(Python3 REQUIRED COMPONENTS Interpreter)
if(WIN32)
  # Test discovery runs the test programs outside the tests' environment;
  # a wrapper that pins the build's prefix keeps it (and everything else
  # CTest starts under Wine) out of the user's own ~/.wine.
  set(TAVRINE_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  file(WRITE ${TAVRINE_WINE_RUN}
"#!/bin/sh
export WINEPREFIX='${CMAKE_BINARY_DIR}/wine' WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
exec wine \"$@\"
")
  file(CHMOD ${TAVRINE_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRINE_WINE_RUN})
  # Tests with real windows run each program on an X display of its own:
  # a folder sets CMAKE_CROSSCOMPILING_EMULATOR to this before adding them.
  set(TAVRINE_WINE_ON_DISPLAY ${CMAKE_BINARY_DIR}/wine-on-display)
  file(WRITE ${TAVRINE_WINE_ON_DISPLAY}
"#!/bin/sh
export PYTHONPATH='${PROJECT_SOURCE_DIR}/tests:${PROJECT_SOURCE_DIR}/tests/console' PYTHONDONTWRITEBYTECODE=1 WINEPREFIX='${CMAKE_BINARY_DIR}/wine'
exec '${Python3_EXECUTABLE}' '${PROJECT_SOURCE_DIR}/tests/unit/shell_win32/on_display.py' '${TAVRINE_WINE_RUN}' \"$@\"
")
  file(CHMOD ${TAVRINE_WINE_ON_DISPLAY} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()

function(tavrine_test_environment out)
  set(env "TAVRINE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "TAVRINE_BUILD_DIR=${CMAKE_BINARY_DIR}"
          "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests:${PROJECT_SOURCE_DIR}/tests/console"
          "PYTHONDONTWRITEBYTECODE=1")
  if(WIN32)
    list(APPEND env ${TAVRINE_WINE_ENV} "TAVRINE_EMULATOR=wine")
  endif()
  if(TAVRINE_SANITIZE)
    # The sanitizers reserve terabytes of address space: tests that bound
    # a program's memory cannot run there.
    list(APPEND env "TAVRINE_SANITIZED=1")
  endif()
  set(${out} ${env} PARENT_SCOPE)
endfunction()

function(tavrine_add_unit_test target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE tavrine_services tavrine_platform tavrine_bridge
                        tavrine_flags GTest::gtest GTest::gtest_main)
  tavrine_test_environment(env)
  # A limit on every test: a program under Wine that waits for ever must
  # not hold the run. (Discovered tests keep only the first variable of
  # the list: what a test under Wine needs, the wrappers export.)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS unit ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

function(tavrine_add_console_test name script)
  add_test(NAME console.${name}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  tavrine_test_environment(env)
  list(APPEND env "TAVRINE_EXEC=$<TARGET_FILE:tavrine-exec>")
  set_tests_properties(console.${name} PROPERTIES LABELS console ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
