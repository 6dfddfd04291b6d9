/*
 * Sends the queries, then feeds the terminal's input through the caller's decoder and sorts the
 * events into replies and keys. It ends on the awaited answer, the deadline or failed input, and
 * returns what was gathered so far.
 */
#include "host/terminal/TerminalProbe.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal/TerminalOutput.h"

namespace muravel::host::terminal {

ProbeResult probeTerminal(int inFd, int outFd, KeyDecoder& decoder, const std::string& queries,
                          std::chrono::milliseconds timeLimit) {
    using Clock = std::chrono::steady_clock;
    ProbeResult result;
    if (!writeAll(outFd, queries)) return result;
    const auto deadline = Clock::now() + timeLimit;
    while (!result.answered()) {
        // Worked out afresh on each pass, so keys and interruptions cannot stretch the limit.
        // Rounding up keeps a last fraction of a millisecond from counting as zero.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd in{inFd, POLLIN, 0};
        const int ready = ::poll(&in, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char bytes[512];
        const ssize_t n = ::read(inFd, bytes, sizeof bytes);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        decoder.feed(bytes, size_t(n));
        for (auto& event : decoder.take()) {
            if (auto* key = std::get_if<platform::PcKey>(&event)) result.keys.push_back(*key);
            else noteReply(result.replies, std::get<TerminalReply>(event));
        }
    }
    return result;
}

} // namespace muravel::host::terminal
