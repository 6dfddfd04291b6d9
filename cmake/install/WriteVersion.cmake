# Writes the program's version header: the project's version and, when the
# source is a git checkout, the commit it was built from.
#   cmake -DSOURCE=<tree> -DVERSION=<x.y> -DOUTPUT=<header> -P WriteVersion.cmake
# The header is rewritten only when its text changes, so a build that changes
# nothing compiles nothing.
set(commit "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE}" describe --always --dirty --abbrev=12 --exclude=*
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()
set(text "// Written by the build (cmake/install/WriteVersion.cmake).\n#pragma once\n")
string(APPEND text "#define MURAVEL_VERSION \"${VERSION}\"\n#define MURAVEL_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
