/*
 * Remembers a colour attribute and clears the text screen in it with three video BIOS calls: mode
 * query, window scroll, cursor home.
 */
#include "textui/TextColours.h"

#include "platform/Pc.h"
#include "platform/TextAttribute.h"

namespace muravel::textui {

using platform::pc;
using platform::Registers;

namespace {
platform::TextAttribute currentColours{0x07};
}

void setTextColours(uint8_t foreground, uint8_t background) {
    currentColours = platform::TextAttribute::of(foreground, background);
}

void clearTextScreen() {
    Registers r;
    r.setAh(0x0F);
    pc().int10(r);
    // The query returns the column count in AH; the window's right edge counts from 0, so 80
    // becomes 79.
    const uint8_t lastColumn = uint8_t(r.ah() - 1);
    const uint8_t page = r.bh();
    r = Registers{};
    r.setAh(0x06);
    r.setBh(currentColours.value);
    r.cx = 0x0000;
    r.setDh(24);
    r.setDl(lastColumn);
    pc().int10(r);
    r = Registers{};
    r.setAh(0x02);
    r.setBh(page);
    r.dx = 0;
    pc().int10(r);
}

} // namespace muravel::textui
