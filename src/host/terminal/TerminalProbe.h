#pragma once
#include <chrono>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalCapabilities.h"
#include "platform/Keys.h"

namespace muravel::host::terminal {

// How long the start waits for the terminal's answers at most; a terminal
// that never answers delays the first screen by this much.
inline constexpr std::chrono::milliseconds kProbeTimeLimit{200};

struct ProbeResult {
    TerminalReplies replies;
    std::vector<platform::PcKey> keys;  // typed while the answers were awaited
    bool answered() const { return replies.primaryAttributesSeen; }
};

// Sends the capability queries to `outFd` and reads `inFd` through the key
// decoder until the DA1 sentinel arrives or the time limit passes. Replies
// that come later still go through the decoder and are dropped there.
ProbeResult probeTerminal(int inFd, int outFd, KeyDecoder& decoder, const std::string& queries,
                          std::chrono::milliseconds timeLimit = kProbeTimeLimit);

} // namespace muravel::host::terminal
