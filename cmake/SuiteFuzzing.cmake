# libFuzzer targets: every <folder>/fuzz/*_fuzz.cpp becomes one executable when the build is
# configured with clang and SUITE_FUZZERS (the "fuzz" preset). The default gcc build skips them.
option(SUITE_FUZZERS "Build the libFuzzer targets of the decoders (clang only)" OFF)
if(SUITE_FUZZERS AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "SUITE_FUZZERS needs clang (configure with the fuzz preset)")
endif()
if(SUITE_FUZZERS)
  add_custom_target(fuzzers)  # builds every fuzz target
endif()

# suite_fuzzers(PREFIX <prefix> LIBS ...) builds <prefix><stem> from each fuzz/<stem>.cpp of the
# current folder, linked with LIBS and libFuzzer's main.
function(suite_fuzzers)
  if(NOT SUITE_FUZZERS)
    return()
  endif()
  cmake_parse_arguments(F "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(fuzzer IN LISTS fuzzers)
    get_filename_component(stem ${fuzzer} NAME_WE)
    add_executable(${F_PREFIX}${stem} ${fuzzer})
    target_link_libraries(${F_PREFIX}${stem} PRIVATE ${F_LIBS})
    target_include_directories(${F_PREFIX}${stem} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(${F_PREFIX}${stem} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${F_PREFIX}${stem})
  endforeach()
endfunction()
