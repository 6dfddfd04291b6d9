#include "shell/RunState.h"

#include <memory>

namespace muravel::shell {

namespace {

std::unique_ptr<RunState> current;

// The program's first record, made before main() so that the accessors of
// every layer always have a record to answer from.
const bool started = (resetRunState(), true);

} // namespace

RunState& runState() { return *current; }

void resetRunState() {
    auto fresh = std::make_unique<RunState>();
    textui::useVideoState(fresh->video);
    printer::usePrinterSetup(fresh->printer);
    graph::useGraphState(fresh->graph);
    current = std::move(fresh);
}

} // namespace muravel::shell
