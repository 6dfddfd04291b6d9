#include "textui/Keyboard.h"

#include "platform/Pc.h"

namespace muravel::textui {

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
    pc().disableInterrupts();
    pc().pokeWord(0x40, 0x1A, 0x1E);
    pc().pokeWord(0x40, 0x1C, 0x1E);
    pc().enableInterrupts();
}

} // namespace muravel::textui
