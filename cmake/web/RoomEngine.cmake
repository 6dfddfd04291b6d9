# The whole-room model for the browser: src/room, the layouts of src/plot and
# the room and place commands of src/host/cli, as the native program has
# them, compiled to WebAssembly with the engine's bridge (src/host/web/room)
# into MURAVEL_WEB_SITE/room-engine.js and room-engine.wasm (a module
# factory, createRoomEngine), and its Web Worker, room-worker.js, beside
# them. The page talks to the worker only; the worker's script says how.

# The command line's parser and the room file's reader are header-only; the
# web build is given their folders alone, since the system's include folder
# as a whole would put its C library's headers before emscripten's.
find_path(MURAVEL_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include /usr/local/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_path(MURAVEL_TOMLPP_INCLUDE toml++/toml.h PATHS /usr/include /usr/local/include REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(_headers ${CMAKE_CURRENT_BINARY_DIR}/engine-headers)
file(MAKE_DIRECTORY ${_headers})
file(CREATE_LINK ${MURAVEL_CLI11_INCLUDE}/CLI ${_headers}/CLI SYMBOLIC)
file(CREATE_LINK ${MURAVEL_TOMLPP_INCLUDE}/toml++ ${_headers}/toml++ SYMBOLIC)

file(GLOB _room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/room/*.cpp)
# The forms of the image sum and the late scatter for x86 processors.
list(FILTER _room_sources EXCLUDE REGEX "src/room/[A-Za-z]*Avx[0-9]*\\.cpp$")
# The subwoofers' optimiser is NLopt's, which the web build does not have
# (src/host/web/room/BrowserOutputs says so when it is asked for).
list(FILTER _room_sources EXCLUDE REGEX "src/room/SubOptimiser\\.cpp$")
# The plots' layouts; Cairo, which renders them natively, is not there.
set(_plot_sources "")
foreach(name IN ITEMS Drawing FloorPlan Palette PictureFormat ResponsePlot Ticks)
  list(APPEND _plot_sources ${CMAKE_SOURCE_DIR}/src/plot/${name}.cpp)
endforeach()
# The commands and what they use of the host, with the engine's bridge: every
# file of the command line but those of the commands the page does not run
# (curve, optimize, render-print) and the terminal's graph.
file(GLOB _host_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/cli/*.cpp)
list(FILTER _host_sources EXCLUDE REGEX "src/host/cli/(Curve|Optimize|RenderPrint)[A-Za-z]*\\.cpp$")
list(FILTER _host_sources EXCLUDE REGEX "src/host/cli/RoomGraphShow\\.cpp$")
foreach(name IN ITEMS OutputFile InputFile script/ScriptFrontend)
  list(APPEND _host_sources ${CMAKE_SOURCE_DIR}/src/host/${name}.cpp)
endforeach()
file(GLOB _bridge_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/room/*.cpp)

set(_worker ${CMAKE_SOURCE_DIR}/src/host/web/room/room-worker.js)
set(_engine_sources ${_room_sources} ${_plot_sources} ${_host_sources} ${_bridge_sources})

# Two engines of the same code: room-engine on one thread, for any page, and
# room-engine-threads with the native program's threads as Web Workers
# (emscripten's pthreads), for a page the browser isolates (served with the
# cross-origin opener and embedder policies, as scripts/web serves it), which
# alone has the shared memory they need. The worker loads the one the page
# can run. Threads give the same results as one: each piece of work is done
# alone, whichever thread takes it.
get_target_property(_program_sources muravel_program SOURCES)
add_library(muravel_program_threads STATIC ${_program_sources})
target_include_directories(muravel_program_threads PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_compile_options(muravel_program_threads PUBLIC -pthread)

function(muravel_add_room_engine name program)
  add_executable(${name} ${_engine_sources})
  target_include_directories(${name} SYSTEM PRIVATE ${_headers})
  target_link_libraries(${name} PRIVATE ${program})
  # The native build's GCC loop hints are unknown to clang.
  target_compile_options(${name} PRIVATE -msimd128 -Wno-unknown-pragmas)
  set_target_properties(${name} PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${MURAVEL_WEB_SITE}
                                           LINK_DEPENDS ${_worker})
  target_link_options(${name} PRIVATE
    -fexceptions
    -msimd128
    --no-entry
    -sMODULARIZE=1
    -sEXPORT_NAME=createRoomEngine
    -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=0
    -sEXPORTED_FUNCTIONS=_malloc,_free,_muravel_engine_run,_muravel_engine_draw
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,stringToUTF8,lengthBytesUTF8)
endfunction()

muravel_add_room_engine(room-engine muravel_program)
target_link_options(room-engine PRIVATE -sENVIRONMENT=worker,node)

muravel_add_room_engine(room-engine-threads muravel_program_threads)
target_compile_options(room-engine-threads PRIVATE -pthread)
# A thread for each of the machine's processors, started with the engine;
# asked for more, the system refuses them and the work goes to those there
# are, as on a machine at its limit of threads. Each thread's stack holds the
# image sum's pass (its arrays are on the stack).
target_link_options(room-engine-threads PRIVATE
  -pthread
  -sENVIRONMENT=worker
  -sPTHREAD_POOL_SIZE=navigator.hardwareConcurrency
  -sPTHREAD_POOL_SIZE_STRICT=2
  -sDEFAULT_PTHREAD_STACK_SIZE=4194304)

add_custom_command(TARGET room-engine POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_worker} ${MURAVEL_WEB_SITE}/room-worker.js
  VERBATIM)
unset(_headers)
unset(_worker)
unset(_engine_sources)
unset(_program_sources)
