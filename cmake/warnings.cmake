# Project-wide compile flags, applied to our own targets through tavrine_flags.
# Warnings are errors only where asked (TAVRINE_WERROR, which scripts/test
# turns on), so that a newer or older compiler's new warnings never stop a
# user's build.
option(TAVRINE_WERROR "Treat compiler warnings as errors in the project's own code" OFF)
add_library(tavrine_flags INTERFACE)
target_compile_options(tavrine_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
if(TAVRINE_WERROR)
  target_compile_options(tavrine_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports overlapping copies in inlined std::basic_string
  # concatenation at -O3 that cannot happen (GCC bug 105329).
  target_compile_options(tavrine_flags INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
endif()
if(TAVRINE_SANITIZE)
  target_compile_options(tavrine_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrine_flags INTERFACE -fsanitize=address,undefined)
endif()
if(NOT WIN32 AND NOT TAVRINE_SANITIZE)
  # The distribution's hardening: checked string and memory calls in
  # optimised builds, relocations read-only once resolved.
  target_compile_definitions(tavrine_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(tavrine_flags INTERFACE -Wl,-z,relro,-z,now)
endif()
if(WIN32)
  target_compile_definitions(tavrine_flags INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_link_options(tavrine_flags INTERFACE -static -static-libgcc -static-libstdc++)
endif()
if(TAVRINE_FAULT_INJECTION)
  target_compile_definitions(tavrine_flags INTERFACE TAVRINE_FAULT_INJECTION)
endif()
if(TAVRINE_FUZZ)
  # Coverage for libFuzzer in all of the project's own code.
  target_compile_options(tavrine_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
