# The scrambling key of the packaged application's script: 64 ASCII
# letters and digits, a build setting that must match the key the shipped
# script was made with. It reaches the code only through a header
# generated into the build folder.
#
#   -DTAVRINE_SCRAMBLE_KEY=<64 letters and digits>
#
# Without one, a random key is made once for this build folder and kept in
# it (scramble-key.txt), so re-configuring does not change it.
set(TAVRINE_SCRAMBLE_KEY "" CACHE STRING "Scrambling key of the application script (64 ASCII letters and digits; empty: a random key for this build folder)")

set(_tavrine_key_file ${CMAKE_BINARY_DIR}/scramble-key.txt)
if(TAVRINE_SCRAMBLE_KEY STREQUAL "")
  if(EXISTS ${_tavrine_key_file})
    file(READ ${_tavrine_key_file} _tavrine_key)
    string(STRIP "${_tavrine_key}" _tavrine_key)
  else()
    # The operating system's random source when Python can reach it,
    # CMake's own generator otherwise.
    set(_tavrine_key "")
    if(Python3_EXECUTABLE)
      execute_process(
        COMMAND ${Python3_EXECUTABLE} -c
          "import secrets,string;a=string.ascii_letters+string.digits;print(''.join(secrets.choice(a) for _ in range(64)))"
        OUTPUT_VARIABLE _tavrine_key OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _tavrine_rc)
      if(NOT _tavrine_rc EQUAL 0)
        set(_tavrine_key "")
      endif()
    endif()
    if(_tavrine_key STREQUAL "")
      string(RANDOM LENGTH 64
             ALPHABET "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
             _tavrine_key)
    endif()
    file(WRITE ${_tavrine_key_file} "${_tavrine_key}\n")
    message(STATUS "Scrambling key: none given (TAVRINE_SCRAMBLE_KEY), made a random one for this build folder")
  endif()
  set(_tavrine_key_origin "random key of this build folder (${_tavrine_key_file})")
else()
  set(_tavrine_key "${TAVRINE_SCRAMBLE_KEY}")
  set(_tavrine_key_origin "TAVRINE_SCRAMBLE_KEY")
endif()

string(LENGTH "${_tavrine_key}" _tavrine_key_length)
if(NOT _tavrine_key_length EQUAL 64 OR NOT _tavrine_key MATCHES "^[A-Za-z0-9]+$")
  message(FATAL_ERROR "Scrambling key from ${_tavrine_key_origin} must be 64 ASCII letters and digits "
                      "(got ${_tavrine_key_length} characters)")
endif()
message(STATUS "Scrambling key: ${_tavrine_key_origin}")

set(TAVRINE_SCRAMBLE_KEY_VALUE "${_tavrine_key}")
set(TAVRINE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/services/appcore/scramble_key.h.in
               ${TAVRINE_GENERATED_DIR}/appcore/scramble_key.h @ONLY)
