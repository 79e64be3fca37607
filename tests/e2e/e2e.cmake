# End-to-end tests: Python scripts driving the real host under a private
# Xvfb through tests/e2e/hosttest.py. Linux build only; label "e2e".
#
#   include(${PROJECT_SOURCE_DIR}/tests/e2e/e2e.cmake)
#   tavrine_add_e2e_test(<name> <script.py>)
include_guard(GLOBAL)
function(tavrine_add_e2e_test name script)
  if(WIN32)
    return()
  endif()
  add_test(NAME e2e.${name} COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  tavrine_test_environment(env)
  list(APPEND env "TAVRINE_HOST=$<TARGET_FILE:tavrine>"
                  "TAVRINE_TEST_HOST=$<TARGET_FILE:tavrine-testhost>"
                  "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests:${PROJECT_SOURCE_DIR}/tests/e2e:${PROJECT_SOURCE_DIR}/tests/console")
  set_tests_properties(e2e.${name} PROPERTIES LABELS e2e ENVIRONMENT "${env}" TIMEOUT 600)
endfunction()
