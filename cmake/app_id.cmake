# The application identifier: the name of the per-user folders that hold
# the application's settings, databases, file-system roots and web engine
# data, and of its program class and package. Two applications built with
# different identifiers never share any of them.
#
#   -DTAVRINE_APP_ID=<lowercase letters, digits, '.' and '-'>
#
# Empty takes the product title in lowercase with every other run of
# characters turned into '-' ("Tavrine" gives "tavrine", "Tavrine Demo"
# gives "tavrine-demo"). A reverse-DNS name (org.example.notes) works as
# well as a plain one.
set(TAVRINE_APP_ID "" CACHE STRING "Application identifier: names the per-user data folders (empty: derived from TAVRINE_PRODUCT_TITLE)")

if(TAVRINE_APP_ID STREQUAL "")
  string(TOLOWER "${TAVRINE_PRODUCT_TITLE}" _tavrine_id)
  string(REGEX REPLACE "[^a-z0-9]+" "-" _tavrine_id "${_tavrine_id}")
  string(REGEX REPLACE "^-+|-+$" "" _tavrine_id "${_tavrine_id}")
  set(_tavrine_id_origin "TAVRINE_PRODUCT_TITLE \"${TAVRINE_PRODUCT_TITLE}\"")
else()
  set(_tavrine_id "${TAVRINE_APP_ID}")
  set(_tavrine_id_origin "TAVRINE_APP_ID")
endif()
string(LENGTH "${_tavrine_id}" _tavrine_id_length)
if(_tavrine_id_length LESS 2 OR _tavrine_id_length GREATER 64 OR
   NOT _tavrine_id MATCHES "^[a-z0-9][a-z0-9.-]*[a-z0-9]$")
  message(FATAL_ERROR "Application identifier \"${_tavrine_id}\" from ${_tavrine_id_origin} must be "
                      "2 to 64 lowercase letters, digits, '.' and '-', starting and ending with a "
                      "letter or digit")
endif()
set(TAVRINE_APP_ID_VALUE "${_tavrine_id}")
message(STATUS "Application identifier: ${TAVRINE_APP_ID_VALUE}")
configure_file(${PROJECT_SOURCE_DIR}/platform/app_id.h.in
               ${CMAKE_BINARY_DIR}/generated/platform/app_id.h @ONLY)
