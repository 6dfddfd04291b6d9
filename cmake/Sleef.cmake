# The exact image sum's sines and cosines in vector form (src/room/ImageSum*):
# with SLEEF the sum uses the library's forms, and on x86-64 the files of the
# wider forms are compiled for their processors (the sum picks one at run
# time from what the processor has). Without it the sum keeps a scalar form
# on the C library.
pkg_check_modules(SLEEF IMPORTED_TARGET sleef)
if(SLEEF_FOUND)
  target_link_libraries(muravel_program PUBLIC PkgConfig::SLEEF)
  target_compile_definitions(muravel_program PRIVATE MURAVEL_HAVE_SLEEF=1)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_definitions(muravel_program PRIVATE MURAVEL_IMAGE_SUM_X86=1)
    set_source_files_properties(src/room/ImageSumAvx.cpp PROPERTIES COMPILE_OPTIONS "-mavx")
    set_source_files_properties(src/room/ImageSumAvx512.cpp PROPERTIES COMPILE_OPTIONS "-mavx512f")
    set_source_files_properties(src/room/LateScatterAvx.cpp PROPERTIES COMPILE_OPTIONS "-mavx")
  endif()
endif()

if(MURAVEL_TESTS AND SLEEF_FOUND AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_test(NAME room.vector_forms_share_no_code
           COMMAND ${CMAKE_COMMAND} "-DOBJECTS=$<TARGET_OBJECTS:muravel_program>"
                   "-DALLOWED=^muravel::room::(sumImages|sinCos|scatterLateRun)Avx[0-9]*\\("
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/check/CheckPrivateForms.cmake)
endif()
