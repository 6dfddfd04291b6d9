/*
 * Reads and writes text cells in video memory, timing the access to the retrace where a port is
 * set, and works out where a cell lies from the BIOS column count.
 */
#include "textui/CellAccess.h"

#include "platform/Pc.h"
#include "textui/VideoAdapter.h"

namespace muravel::textui {

using platform::pc;

namespace {

template <typename Access>
auto synchronised(Access access) {
    const uint16_t port = videoState().retracePort;
    if (port == 0) return access();
    // Waits out a retrace already under way, so that the access starts with a fresh one;
    // interrupts go off before the second wait, or a handler could use up the retrace.
    while (pc().in(port) & 1) {
    }
    pc().disableInterrupts();
    while (!(pc().in(port) & 1)) {
    }
    auto result = access();
    pc().enableInterrupts();
    return result;
}

} // namespace

uint8_t readCellByte(uint16_t segment, uint16_t offset) {
    return synchronised([&] { return pc().peek(segment, offset); });
}

uint16_t readCellWord(uint16_t segment, uint16_t offset) {
    return synchronised([&] { return pc().peekWord(segment, offset); });
}

void writeCellByte(uint16_t segment, uint16_t offset, uint8_t value) {
    synchronised([&] {
        pc().poke(segment, offset, value);
        return 0;
    });
}

void writeCellWord(uint16_t segment, uint16_t offset, uint16_t value) {
    synchronised([&] {
        pc().pokeWord(segment, offset, value);
        return 0;
    });
}

int biosColumns() {
    platform::Registers r;
    r.setAh(0x0F);
    pc().int10(r);
    return r.ah();
}

uint16_t cellOffset(int row, int column) {
    // At 80 columns, row 2, column 3 is 160 + 4 = 164.
    return uint16_t((row - 1) * biosColumns() * 2 + 2 * (column - 1));
}

} // namespace muravel::textui
