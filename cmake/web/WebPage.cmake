# The program as a web page: the PC and the program's subsystems compiled to
# WebAssembly with the page's frontend (src/host/web), written to
# MURAVEL_WEB_SITE as index.html, muravel.js and muravel.wasm, which a static
# server (or a folder opened in the browser) serves as they stand.
#
# The program's code is unchanged: it throws to leave the program (DOS exit,
# a run-time error), so exceptions are on, and it blocks in its key waits,
# which Asyncify turns into waits for the page's next key.
set(MURAVEL_WEB_SITE ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Where the web build writes the page")

add_compile_options(-fexceptions)

# The program's folders, as the native build's muravel_program has them; the
# whole-room model serves host commands only and is left out.
set(MURAVEL_PROGRAM_SOURCES "")
foreach(folder IN ITEMS numbers platform textui graph printer model shell printjob)
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS src/${folder}/*.cpp)
  list(APPEND MURAVEL_PROGRAM_SOURCES ${_sources})
endforeach()
# The placement search serves the optimize command only, which the page does
# not have (and it writes reals with to_chars, which the web build's C++
# library lacks).
list(FILTER MURAVEL_PROGRAM_SOURCES EXCLUDE REGEX "src/model/PlacementSearch\\.cpp$")
# The text screen's cursor shapes are the window's, but touch no host
# library.
list(APPEND MURAVEL_PROGRAM_SOURCES src/host/window/ScreenImage.cpp)
add_library(muravel_program STATIC ${MURAVEL_PROGRAM_SOURCES})
target_include_directories(muravel_program PUBLIC src ${CMAKE_CURRENT_BINARY_DIR}/generated)

include(${CMAKE_CURRENT_LIST_DIR}/../Font.cmake)

set(_page ${CMAKE_SOURCE_DIR}/src/host/web/page)
add_executable(muravel src/host/web/WebPage.cpp src/host/web/KeyTable.cpp)
target_link_libraries(muravel PRIVATE muravel_program)
set_target_properties(muravel PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${MURAVEL_WEB_SITE}
                                         LINK_DEPENDS ${_page}/frontend.js)
target_link_options(muravel PRIVATE
  -fexceptions
  --no-entry
  -sENVIRONMENT=web
  -sASYNCIFY
  # The program's key waits sit under a deep call stack of the program's
  # own screens; this holds what Asyncify saves of it.
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString
  --post-js ${_page}/frontend.js)
add_custom_command(TARGET muravel POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_page}/index.html ${MURAVEL_WEB_SITE}/index.html
  # The page links to the project's README beside it.
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/README.md ${MURAVEL_WEB_SITE}/README.md
  VERBATIM)
unset(_page)
include(${CMAKE_CURRENT_LIST_DIR}/RoomEngine.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/RoomPage.cmake)
