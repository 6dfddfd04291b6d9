#pragma once
#include "platform/AdapterProfile.h"
#include "shell/ProgramRun.h"

namespace muravel::testing {

// For a test that drives the layers by hand: a run with no keyboard, started
// and ended at once, whose machine (powered on with the adapter) and state
// stay the current ones until the next run starts.
inline void startFreshRun(const platform::AdapterProfile& profile) { const shell::ProgramRun fresh(profile); }

} // namespace muravel::testing
