// The engine's entry points for its worker (room-worker.js): each runs one
// command to its end on the module's standard output and error, which the
// worker collects, and reports progress to the worker as it goes.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "host/cli/ProgressBar.h"
#include "host/web/room/EngineCommandLine.h"
#include "host/web/room/EngineDraw.h"

namespace {

EM_JS(void, muravel_js_progress, (double done, double total), {
    if (Module.onProgress) Module.onProgress(done, total);
});

void reportProgress(int64_t done, int64_t total) { muravel_js_progress(double(done), double(total)); }

// The in-memory folder's files as a shell's umask leaves them, readable by
// the worker (emscripten starts with a mask of everything, which gives a new
// file no permissions at all).
void setFileMask() { umask(022); }

void flushOutputs() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace

extern "C" {

// `muravel room|place ARGS`: the exit code.
EMSCRIPTEN_KEEPALIVE int muravel_engine_run(int argc, const char* const* argv) {
    setFileMask();
    muravel::host::ProgressBar::watchAll(reportProgress);
    const int code = muravel::host::web::runEngineCommandLine(argc, argv);
    flushOutputs();
    return code;
}

// The pictures of `muravel room ARGS` as JSON (EngineDraw.h), valid until
// the next call.
EMSCRIPTEN_KEEPALIVE const char* muravel_engine_draw(int argc, const char* const* argv) {
    static std::string answer;
    setFileMask();
    muravel::host::ProgressBar::watchAll(reportProgress);
    answer = muravel::host::web::drawRoomJson(argc, argv);
    flushOutputs();
    return answer.c_str();
}

}
