# Project-wide compile flags, applied to our own targets through tavrine_flags.
add_library(tavrine_flags INTERFACE)
target_compile_options(tavrine_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Werror>)
if(TAVRINE_SANITIZE)
  target_compile_options(tavrine_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(tavrine_flags INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  target_compile_definitions(tavrine_flags INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  target_link_options(tavrine_flags INTERFACE -static -static-libgcc -static-libstdc++)
endif()
