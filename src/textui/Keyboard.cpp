/*
 * Reads a key through the BIOS keyboard interrupt after draining what was typed ahead, and can
 * empty the type-ahead buffer directly through its head and tail pointers.
 */
#include "textui/Keyboard.h"

#include "platform/BiosData.h"
#include "platform/Pc.h"

namespace muravel::textui {

namespace bios = platform::bios;

using platform::pc;
using platform::Registers;

int16_t getKey() {
    for (;;) {
        Registers check;
        check.setAh(0x01);
        pc().int16(check);
        if (check.zero) break;
        Registers drop;
        drop.setAh(0x00);
        pc().int16(drop);
    }
    Registers r;
    r.setAh(0x00);
    pc().int16(r);
    if (r.al() != 0) return r.al();
    return int16_t(-int16_t(r.ah()));
}

void flushKeyboard() {
    // Interrupts stay off so that no key arrives between the two writes, while head and tail may
    // disagree.
    pc().disableInterrupts();
    pc().pokeWord(bios::kDataSegment, bios::kKeyboardHead, bios::kKeyboardBuffer);
    pc().pokeWord(bios::kDataSegment, bios::kKeyboardTail, bios::kKeyboardBuffer);
    pc().enableInterrupts();
}

} // namespace muravel::textui
