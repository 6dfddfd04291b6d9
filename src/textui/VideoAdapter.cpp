/*
 * Identifies the display adapter by elimination, from BIOS data, the status port and video BIOS
 * queries, and keeps the answer in a state record that the caller supplies. useVideoState must
 * come first, since the other functions go through a pointer that starts null.
 */
#include "textui/VideoAdapter.h"

#include "platform/BiosData.h"
#include "platform/Pc.h"

namespace muravel::textui {

namespace bios = platform::bios;

using platform::pc;
using platform::AdapterKind;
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
    // The bound ends the wait on a card whose bit does not change.
    for (int i = 0; i < 32768; ++i)
        if ((pc().in(0x3BA) & 0x80) != first) return true;
    return false;
}

AdapterKind detectKind(VideoState& state) {
    state.videoSegment = 0xB800;
    const bool monoController = pc().peek(bios::kDataSegment, bios::kCrtcPort) == 0xB4;
    if (monoController) {
        state.videoSegment = 0xB000;
        if (herculesRetraceSeen()) return AdapterKind::Hercules;
    }
    Registers r;
    r.ax = 0x1A00;
    pc().int10(r);
    if (r.al() == 0x1A) {
        if (r.bl() == 0x07) return monoController ? AdapterKind::VgaMono : AdapterKind::VgaGray;
        if (r.bl() == 0x08) return monoController ? AdapterKind::VgaMono : AdapterKind::VgaColour;
    }
    r = Registers{};
    r.setAh(0x12);
    r.setBl(0x10);
    pc().int10(r);
    // BL still holding 10h means that no EGA BIOS answered the call.
    if (r.bl() != 0x10) {
        const uint8_t switches = r.cl() & 0x06;
        if (switches != 6) return r.bh() == 0 ? AdapterKind::EgaColour : AdapterKind::EgaMono;
        if (r.bh() == 0) return AdapterKind::EgaSwitch6;
    }
    if (monoController) return AdapterKind::Mda;
    r = Registers{};
    r.ax = 0x1A00;
    pc().int10(r);
    if (r.al() == 0) {
        state.retracePort = 0x3DA;
        return AdapterKind::Cga;
    }
    state.retracePort = 0;
    return r.bl() == 0x0B ? AdapterKind::McgaMono : AdapterKind::McgaColour;
}

} // namespace

AdapterKind detectVideoAdapter() {
    VideoState& state = videoState();
    // Every path of detectKind returns a kind other than None, so detection runs once until the
    // state is reset.
    if (state.kind == AdapterKind::None) state.kind = detectKind(state);
    return state.kind;
}

} // namespace muravel::textui
