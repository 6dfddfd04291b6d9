#include "textui/VideoAdapter.h"

#include "platform/BiosData.h"
#include "platform/Pc.h"

namespace muravel::textui {

namespace bios = platform::bios;

using platform::pc;
using platform::Registers;

namespace {
VideoState* current = nullptr;
} // namespace

VideoState& videoState() { return *current; }
void useVideoState(VideoState& state) { current = &state; }

void resetVideoState() { videoState() = VideoState{}; }

namespace {

// The Hercules card toggles bit 7 of its status port with the vertical
// retrace; the plain monochrome adapter does not.
bool herculesRetraceSeen() {
    const uint8_t first = pc().in(0x3BA) & 0x80;
    for (int i = 0; i < 32768; ++i)
        if ((pc().in(0x3BA) & 0x80) != first) return true;
    return false;
}

int16_t detectKind(VideoState& state) {
    state.videoSegment = 0xB800;
    const bool monoController = pc().peek(bios::kDataSegment, bios::kCrtcPort) == 0xB4;
    if (monoController) {
        state.videoSegment = 0xB000;
        if (herculesRetraceSeen()) return 2;
    }
    Registers r;
    r.ax = 0x1A00;
    pc().int10(r);
    if (r.al() == 0x1A) {
        if (r.bl() == 0x07) return monoController ? 6 : 11;
        if (r.bl() == 0x08) return monoController ? 6 : 7;
    }
    r = Registers{};
    r.setAh(0x12);
    r.setBl(0x10);
    pc().int10(r);
    if (r.bl() != 0x10) {
        const uint8_t switches = r.cl() & 0x06;
        if (switches != 6) return r.bh() == 0 ? 5 : 4;
        if (r.bh() == 0) return 10;
    }
    if (monoController) return 1;
    r = Registers{};
    r.ax = 0x1A00;
    pc().int10(r);
    if (r.al() == 0) {
        state.retracePort = 0x3DA;
        return 3;
    }
    state.retracePort = 0;
    return r.bl() == 0x0B ? 8 : 9;
}

} // namespace

int16_t detectVideoAdapter() {
    VideoState& state = videoState();
    if (state.kind == 0) state.kind = detectKind(state);
    return state.kind;
}

} // namespace muravel::textui
