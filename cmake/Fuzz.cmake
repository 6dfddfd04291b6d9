# Fuzz targets: fuzz/NAME.cpp becomes the libFuzzer program fuzz_NAME. They
# are built only with MURAVEL_FUZZ (the `fuzz` preset: clang++ with the
# address and undefined-behaviour sanitizers for the whole build). The
# libraries get the fuzzer's coverage instrumentation without its main(); only
# the fuzz programs link the fuzzer itself.
if(NOT MURAVEL_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "MURAVEL_FUZZ needs clang++ (libFuzzer); use the `fuzz` preset")
endif()

foreach(library IN LISTS MURAVEL_LIBRARIES)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()
# The program links the instrumented libraries too: give it the coverage
# callbacks' runtime without a fuzzer main.
target_link_options(muravel PRIVATE -fsanitize=fuzzer-no-link)

# The targets' bodies live with the hardening tests, which replay the seed
# corpora and the kept crashes through them. They are compiled once, into a
# library of their own that every fuzz program links.
file(GLOB MURAVEL_FUZZ_SUPPORT CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/hardening/fuzzing/*.cpp)
list(APPEND MURAVEL_FUZZ_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/tests/hardening/ProgramChecks.cpp)
add_library(muravel_fuzz_support STATIC ${MURAVEL_FUZZ_SUPPORT})
target_include_directories(muravel_fuzz_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_options(muravel_fuzz_support PRIVATE -fsanitize=fuzzer-no-link)
target_link_libraries(muravel_fuzz_support PUBLIC muravel_core)

file(GLOB MURAVEL_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
set(MURAVEL_FUZZ_NAMES "")
foreach(source IN LISTS MURAVEL_FUZZ_TARGETS)
  get_filename_component(name ${source} NAME_WE)
  add_executable(fuzz_${name} ${source})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE muravel_fuzz_support)
  list(APPEND MURAVEL_FUZZ_NAMES fuzz_${name})
endforeach()
add_custom_target(fuzz_all DEPENDS ${MURAVEL_FUZZ_NAMES})
