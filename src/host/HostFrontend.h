#pragma once
#include <string>

#include "platform/Pc.h"

namespace muravel::host {

// A frontend of the interactive program: takes over the host's display and
// keyboard for the run and gives them back as they were.
class HostFrontend : public platform::Frontend {
public:
    virtual void start() = 0;
    // Gives the display back; safe to call twice.
    virtual void stop() = 0;
};

// A signal that ends the program (SIGINT, SIGTERM, SIGHUP), raised out of a
// key wait so the frontend is stopped on the way out.
struct TerminatedBySignal {
    int signal;
};

} // namespace muravel::host
