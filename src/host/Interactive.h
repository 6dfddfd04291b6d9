#pragma once
#include "host/HostFrontend.h"
#include "platform/AdapterProfile.h"

namespace muravel::host {

// Runs the interactive program on a frontend until it ends; the display is
// given back on every way out. Answers the process exit code.
int runInteractive(HostFrontend& frontend, const platform::AdapterProfile& profile);

} // namespace muravel::host
