# tavrine_add_module(<name> SOURCES <files...> LIBS <targets...>)
#
# One backend module, libtavrine-<name>.so (platform/linux/modules.h): its
# sources with what every module needs, linked to its libraries and to
# nothing of the program's, in TAVRINE_MODULE_DIR, the build tree's
# lib/tavrine/modules (the programs in build/shell and build/tools find it
# there as installed ones do in their package; tests and benchmarks
# through their run path).
# The build's identifier, which a module and the program it is loaded
# into must share: the tables carry the standard library's types and
# the build's settings (fault injection, sanitizers), so nothing less than
# the same build fits. New at each configure, the same for all the build
# makes after it.
string(RANDOM LENGTH 16 ALPHABET 0123456789abcdef TAVRINE_BUILD_ID)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_id.h.in
               ${CMAKE_BINARY_DIR}/generated/platform/linux/build_id.h @ONLY)

# Stateless helpers a module keeps a copy of (the log reads the same
# environment as the program's).
add_library(tavrine_module_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/module_side.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../thread_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../write_all.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../common/log.cpp)
target_link_libraries(tavrine_module_support PUBLIC tavrine_text tavrine_flags)
target_include_directories(tavrine_module_support PUBLIC ${CMAKE_BINARY_DIR}/generated)
target_compile_options(tavrine_module_support PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)

function(tavrine_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 M "" "" "SOURCES;LIBS")
  set(target tavrine-${name})
  add_library(${target} MODULE ${M_SOURCES})
  target_link_libraries(${target} PRIVATE tavrine_module_support ${M_LIBS} Threads::Threads)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${TAVRINE_MODULE_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Its entry is all it exports, also of the static libraries it takes in.
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  if(NOT TAVRINE_SANITIZE AND NOT TAVRINE_FUZZ)
    # Every symbol resolved by the module's own libraries: it sees none of
    # the program's. (The sanitizers' runtime is the program's.)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  # Whatever links the platform gets the modules built.
  add_dependencies(tavrine_platform ${target})
  set_property(GLOBAL APPEND PROPERTY TAVRINE_MODULES ${target})
endfunction()
