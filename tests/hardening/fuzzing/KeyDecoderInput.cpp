// Any byte stream a terminal may send goes through the key decoder without a
// fault, however it is split into reads. Three things must hold: once the
// input has gone quiet nothing is left pending; the split does not change the
// keys and replies (short of a quiet pause between the reads, which may end
// an unfinished sequence); and a stream of plain ASCII bytes gives one key
// per byte.
//
// Input: one byte that chooses how the rest is split into reads, then the
// bytes the terminal sends.
#include <algorithm>
#include <iterator>
#include <vector>

#include "hardening/fuzzing/FuzzInputs.h"
#include "host/terminal/KeyDecoder.h"

namespace muravel::hardening {

namespace {

using host::terminal::KeyDecoder;
using host::terminal::TerminalEvent;
using host::terminal::TerminalReply;
using platform::PcKey;

bool sameEvents(const std::vector<TerminalEvent>& a, const std::vector<TerminalEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].index() != b[i].index()) return false;
        if (const auto* key = std::get_if<PcKey>(&a[i])) {
            if (!(*key == std::get<PcKey>(b[i]))) return false;
        } else {
            const auto& x = std::get<TerminalReply>(a[i]);
            const auto& y = std::get<TerminalReply>(b[i]);
            if (x.kind != y.kind || x.params != y.params || x.payload != y.payload) return false;
        }
    }
    return true;
}

void append(std::vector<TerminalEvent>& to, std::vector<TerminalEvent> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// Read lengths from 1 to 16, drawn from a small generator seeded by the
// input's first byte.
struct Splitter {
    uint32_t state;
    size_t next() {
        state = state * 1103515245u + 12345u;
        return 1 + (state >> 16) % 16;
    }
};

} // namespace

std::string keyDecoderInput(FuzzInput input) {
    if (input.empty()) return {};
    const std::string stream(reinterpret_cast<const char*>(input.data() + 1), input.size() - 1);

    KeyDecoder whole;
    whole.feed(stream);
    whole.inputQuiet();
    if (whole.pending()) return "bytes left pending after the input went quiet";
    const std::vector<TerminalEvent> wholeEvents = whole.take();

    // The same bytes in short reads, without a pause between them.
    KeyDecoder split;
    std::vector<TerminalEvent> splitEvents;
    Splitter splitter{input[0]};
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(splitter.next(), stream.size() - at);
        split.feed(stream.data() + at, n);
        append(splitEvents, split.take());
        at += n;
    }
    split.inputQuiet();
    append(splitEvents, split.take());
    // Where the reads are split must not matter.
    if (!sameEvents(wholeEvents, splitEvents)) return "the keys depend on how the bytes were split";

    // With pauses between the reads: anything may be cut short, nothing may
    // stay pending.
    KeyDecoder paused;
    Splitter pauses{uint32_t(input[0]) * 7u + 1u};
    for (size_t at = 0; at < stream.size();) {
        const size_t n = std::min(pauses.next(), stream.size() - at);
        paused.feed(stream.data() + at, n);
        if (pauses.next() % 3 == 0) {
            paused.inputQuiet();
            if (paused.pending()) return "bytes left pending after a pause";
        }
        (void)paused.take();
        at += n;
    }

    bool plain = true;
    size_t keysExpected = 0;
    for (const char c : stream) {
        const auto byte = static_cast<unsigned char>(c);
        plain = plain && byte != 0x1B && byte < 0x80;
        ++keysExpected;
    }
    if (plain && wholeEvents.size() != keysExpected) return "plain ASCII bytes did not give one key each";
    return {};
}

} // namespace muravel::hardening
