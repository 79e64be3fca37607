# The application core's scrambling key comes from the build settings
# through a generated header.
include(${PROJECT_SOURCE_DIR}/cmake/scramble_key.cmake)
target_include_directories(tavrine_services PRIVATE ${TAVRINE_GENERATED_DIR})
