/*
 * Runs the curve display on a script of one key and copies the graph screen from inside the
 * frontend's key-wait hook. How the run ended then decides whether that copy is returned or an
 * exception is thrown.
 */
#include "host/script/GraphCapture.h"

#include <optional>
#include <stdexcept>

#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

namespace muravel::host {

platform::PixelScreen captureGraphScreen(const shell::RoomSettings& settings,
                                         const platform::AdapterProfile& profile,
                                         const std::function<void()>& drawOver) {
    ScriptFrontend frontend({platform::asciiKey('M')});
    std::optional<platform::PixelScreen> captured;
    frontend.onWait = [&captured, &drawOver](const platform::Pc& pc) {
        // Waits in text mode pass by, and once a picture is held, later waits neither replace it
        // nor call drawOver again.
        if (captured || !pc.inGraphicsMode()) return;
        if (drawOver) drawOver();
        captured = pc.graphics();
    };
    shell::ProgramRun run(profile, frontend);
    run.state().settings = settings;
    const shell::RunEnd end = run.run(shell::displayCurve);
    using Kind = shell::RunEnd::Kind;
    // The end is judged before the capture, so a run that fails after its picture was taken still
    // throws.
    if (end.kind == Kind::Fatal) throw platform::FatalError(end.message);
    if (end.kind == Kind::ScriptEnded) throw std::runtime_error("the graph screen did not end on M");
    if (end.kind == Kind::Exited) throw platform::ProgramExit{end.exitCode};
    if (end.kind == Kind::Signal) throw platform::TerminatedBySignal{end.signal};
    if (!captured) throw std::runtime_error("the graph screen did not open");
    return std::move(*captured);
}

} // namespace muravel::host
