# The program's version from the build, and what `cmake --install` puts in
# the prefix: the program in bin/, its manual page, generated from the
# commands' own --help by help2man, and its bash completions.

set(MURAVEL_VERSION_HEADER ${CMAKE_CURRENT_BINARY_DIR}/generated/host/Version.h)
add_custom_target(muravel_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
          -DOUTPUT=${MURAVEL_VERSION_HEADER} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install/WriteVersion.cmake
  BYPRODUCTS ${MURAVEL_VERSION_HEADER}
  COMMENT "Writing the version of the build"
  VERBATIM)
add_dependencies(muravel muravel_version)
target_include_directories(muravel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)

install(TARGETS muravel RUNTIME DESTINATION bin)

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(MURAVEL_MANUAL ${CMAKE_CURRENT_BINARY_DIR}/muravel.1)
  add_custom_command(
    OUTPUT ${MURAVEL_MANUAL}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:muravel> -DHELP2MAN=${HELP2MAN} -DOUTPUT=${MURAVEL_MANUAL}
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/manual -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install/ManualPage.cmake
    DEPENDS muravel ${CMAKE_CURRENT_SOURCE_DIR}/cmake/install/ManualPage.cmake
    COMMENT "Writing the manual page from the commands' help"
    VERBATIM)
  add_custom_target(muravel_manual ALL DEPENDS ${MURAVEL_MANUAL})
  install(FILES ${MURAVEL_MANUAL} DESTINATION share/man/man1)
else()
  message(WARNING "help2man not found: the build writes no manual page (scripts/install-deps installs it)")
endif()

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/src/host/cli/muravel.bash-completion
        DESTINATION share/bash-completion/completions RENAME muravel)
