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
    // A word from the host about what it did (where a print went), shown
    // outside the PC's screen: in the terminal's or the window's title.
    virtual void showStatus(const std::string& message) { (void)message; }
};

using platform::TerminatedBySignal;

} // namespace muravel::host
