# SQLite for the Storage service: the distribution's library on Linux, the
# vendored amalgamation in the Windows build.
if(WIN32)
  if(NOT TARGET tavrine_sqlite)
    add_subdirectory(${PROJECT_SOURCE_DIR}/third_party/sqlite ${CMAKE_BINARY_DIR}/third_party/sqlite)
  endif()
  target_link_libraries(tavrine_services PUBLIC tavrine_sqlite)
else()
  target_link_libraries(tavrine_services PUBLIC PkgConfig::SQLITE)
endif()
