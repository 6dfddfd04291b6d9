#include "platform/Pc.h"

#include <algorithm>

#include "platform/BiosData.h"
#include "platform/DosFiles.h"
#include "platform/PrinterStatus.h"

namespace muravel::platform {

namespace {
using namespace bios;
constexpr uint16_t kBiosData = kDataSegment;
constexpr uint16_t kTextPageBytes = 4096;  // 80x25 cells of two bytes, rounded to 4 KiB
} // namespace

Pc::Pc(const AdapterProfile& profile) : profile_(profile) { reset(profile); }

void Pc::reset(const AdapterProfile& profile) {
    profile_ = profile;
    memory_.clear();
    interruptsEnabled_ = true;
    graphicsMode_ = false;
    graphics_ = PixelScreen{};
    status3DA_ = 0;
    reads3BA_ = 0;
    graphicsIndex_ = 0;
    readMap_ = 0;
    counters = Counters{};
    setupBiosDataArea();
    clearTextPages();
    ++screenSetups_;
    markScreenChanged();
}

void Pc::setupBiosDataArea() {
    poke(kBiosData, kVideoMode, profile_.textMode());
    pokeWord(kBiosData, kColumns, 80);
    pokeWord(kBiosData, kPageLength, kTextPageBytes);
    pokeWord(kBiosData, kPageOffset, 0);
    for (int page = 0; page < 8; ++page) pokeWord(kBiosData, cursorColumnOf(page), 0);
    // The BIOS's own cursor shapes: scan lines 6-7 in an 8-line colour cell,
    // 11-12 in the 14-line monochrome cell.
    if (profile_.monochromeController()) {
        poke(kBiosData, kCursorStartLine, 11);
        poke(kBiosData, kCursorEndLine, 12);
    } else {
        poke(kBiosData, kCursorStartLine, 6);
        poke(kBiosData, kCursorEndLine, 7);
    }
    poke(kBiosData, kActivePage, 0);
    pokeWord(kBiosData, kCrtcPort, profile_.monochromeController() ? 0x3B4 : 0x3D4);
    poke(kBiosData, kRowsMinusOne, 24);  // as the EGA BIOS keeps it
    pokeWord(kBiosData, kKeyboardHead, kKeyboardBuffer);
    pokeWord(kBiosData, kKeyboardTail, kKeyboardBuffer);
    pokeWord(kBiosData, kKeyboardBufferStartPointer, kKeyboardBuffer);
    pokeWord(kBiosData, kKeyboardBufferEndPointer, kKeyboardBufferEnd);
}

void Pc::clearTextPages() {
    const uint16_t segment = textSegment();
    const uint16_t bytes = profile_.monochromeController() ? 0x1000 : 0x4000;
    for (uint32_t off = 0; off < bytes; off += 2) pokeWord(segment, uint16_t(off), 0x0720);
}

uint8_t Pc::peek(uint16_t segment, uint16_t offset) const { return memory_[linear(segment, offset)]; }

void Pc::poke(uint16_t segment, uint16_t offset, uint8_t value) {
    uint8_t& cell = memory_[linear(segment, offset)];
    if (cell != value) {
        cell = value;
        // Video memory and the BIOS cursor bytes are what a frontend shows.
        const uint32_t at = linear(segment, offset);
        if ((at >= 0xA0000 && at < 0xC0000) || (at >= 0x450 && at <= 0x463)) ++screenVersion_;
    }
}

uint16_t Pc::peekWord(uint16_t segment, uint16_t offset) const {
    return uint16_t(peek(segment, offset) | (peek(segment, uint16_t(offset + 1)) << 8));
}

void Pc::pokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    poke(segment, offset, uint8_t(value & 0xFF));
    poke(segment, uint16_t(offset + 1), uint8_t(value >> 8));
}

uint8_t Pc::in(uint16_t port) {
    ++counters.portReads;
    switch (port) {
    case 0x3DA: {
        // The colour status register: bit 0 is set during a horizontal
        // retrace (display disabled). Each read moves the beam on, so the
        // program's two wait loops always end.
        // A retrace start seen with interrupts off is one synchronised
        // cell access, which is what the counter tells tests.
        const uint8_t before = status3DA_ & 1;
        status3DA_ ^= 0x01;
        if (!before && (status3DA_ & 1) && !interruptsEnabled_) ++counters.retraceStarts;
        return status3DA_;
    }
    case 0x3BA:
        // The monochrome status register; only the Hercules card toggles
        // bit 7 with its vertical retrace.
        ++reads3BA_;
        if (profile_.herculesRetrace) return ((reads3BA_ / 64) & 1) ? 0x80 : 0x00;
        return 0x00;
    case 0x3CF:
        return graphicsIndex_ == 4 ? readMap_ : 0;
    default:
        return 0xFF;
    }
}

void Pc::out(uint16_t port, uint8_t value) {
    if (port == 0x3CE) graphicsIndex_ = value;
    else if (port == 0x3CF && graphicsIndex_ == 4) readMap_ = value & 3;
}

int Pc::cursorRow() const { return peek(kBiosData, cursorRowOf(peek(kBiosData, kActivePage))); }
int Pc::cursorColumn() const { return peek(kBiosData, cursorColumnOf(peek(kBiosData, kActivePage))); }

void Pc::videoScrollUp(Registers& r) {
    // AL lines (0: clear the window), BH fill attribute, CH/CL top left,
    // DH/DL bottom right, on the active page.
    const int top = r.ch(), left = r.cl();
    const int bottom = std::min<int>(r.dh(), 24), right = std::min<int>(r.dl(), columns() - 1);
    const int lines = r.al() == 0 ? bottom - top + 1 : r.al();
    const uint16_t segment = textSegment();
    const uint16_t page = activePageOffset();
    const int rowBytes = columns() * 2;
    auto offsetOf = [&](int row, int col) { return uint16_t(page + row * rowBytes + col * 2); };
    for (int row = top; row <= bottom; ++row)
        for (int col = left; col <= right; ++col) {
            const int from = row + lines;
            const uint16_t word = from <= bottom ? peekWord(segment, offsetOf(from, col))
                                                 : uint16_t((r.bh() << 8) | 0x20);
            pokeWord(segment, offsetOf(row, col), word);
        }
}

void Pc::int10(Registers& r) {
    ++counters.biosVideoCalls;
    switch (r.ah()) {
    case 0x00:  // set a text mode
        setTextMode();
        break;
    case 0x01:  // cursor shape: CH start line, CL end line
        poke(kBiosData, kCursorStartLine, r.ch());
        poke(kBiosData, kCursorEndLine, r.cl());
        break;
    case 0x02:  // cursor position on page BH
        poke(kBiosData, cursorColumnOf(r.bh()), r.dl());
        poke(kBiosData, cursorRowOf(r.bh()), r.dh());
        break;
    case 0x03:  // read cursor position and shape of page BH
        r.setDl(peek(kBiosData, cursorColumnOf(r.bh())));
        r.setDh(peek(kBiosData, cursorRowOf(r.bh())));
        r.setCh(peek(kBiosData, kCursorStartLine));
        r.setCl(peek(kBiosData, kCursorEndLine));
        break;
    case 0x05:  // select the active page
        poke(kBiosData, kActivePage, r.al() & 7);
        pokeWord(kBiosData, kPageOffset, uint16_t((r.al() & 7) * peekWord(kBiosData, kPageLength)));
        markScreenChanged();
        break;
    case 0x06:
        videoScrollUp(r);
        break;
    case 0x0F:  // current mode, columns, active page
        r.setAl(peek(kBiosData, kVideoMode));
        r.setAh(uint8_t(peekWord(kBiosData, kColumns)));
        r.setBh(peek(kBiosData, kActivePage));
        break;
    case 0x12:
        if (r.bl() == 0x10 && profile_.egaBios) {
            r.setBh(profile_.egaMonochrome);
            r.setBl(3);  // 256 KiB
            r.setCh(0);
            r.setCl(profile_.egaSwitches);
        }
        break;
    case 0x1A:
        if (r.al() == 0x00 && profile_.displayCombination) {
            r.setAl(0x1A);
            r.setBl(profile_.activeDisplayCode);
            r.setBh(0);
        }
        break;
    default:
        break;
    }
}

bool Pc::keyWaiting() const {
    return peekWord(kBiosData, kKeyboardHead) != peekWord(kBiosData, kKeyboardTail);
}

bool Pc::pushKey(uint8_t character, uint8_t scanCode) {
    const uint16_t tail = peekWord(kBiosData, kKeyboardTail);
    uint16_t next = uint16_t(tail + 2);
    if (next >= kKeyboardBufferEnd) next = kKeyboardBuffer;
    if (next == peekWord(kBiosData, kKeyboardHead)) return false;
    pokeWord(kBiosData, tail, uint16_t((scanCode << 8) | character));
    pokeWord(kBiosData, kKeyboardTail, next);
    return true;
}

void Pc::waitUntilKeyWaiting() {
    while (!keyWaiting()) {
        if (!frontend_) throw FatalError("no keyboard attached");
        frontend_->waitForKey(*this);
    }
}

void Pc::int16(Registers& r) {
    switch (r.ah()) {
    case 0x00: {  // wait for a key and read it
        waitUntilKeyWaiting();
        const uint16_t head = peekWord(kBiosData, kKeyboardHead);
        r.ax = peekWord(kBiosData, head);
        uint16_t next = uint16_t(head + 2);
        if (next >= kKeyboardBufferEnd) next = kKeyboardBuffer;
        pokeWord(kBiosData, kKeyboardHead, next);
        break;
    }
    case 0x01:  // is a key waiting? (zero flag set when none)
        if (frontend_) frontend_->pollKeys(*this);
        r.zero = !keyWaiting();
        if (!r.zero) r.ax = peekWord(kBiosData, peekWord(kBiosData, kKeyboardHead));
        break;
    default:
        break;
    }
}

void Pc::int17(Registers& r) {
    if (r.ah() != 0x00) return;
    // A port without a printer answers as every port without a working
    // printer does.
    uint8_t status = PrinterStatus::noPrinter().bits;
    if (printer_ && r.dx <= 2) status = printer_->printByte(uint8_t(r.dx), r.al());
    r.setAh(status);
}

FindResult Pc::dosFindFirst(std::string_view name, uint8_t attributeMask) {
    return findFirstMatch(name, attributeMask);
}

void Pc::dosExit(int code) { throw ProgramExit{code}; }

bool Pc::setGraphicsMode(GraphMode mode) {
    if (!profile_.canShow(mode)) return false;
    const ModeGeometry g = geometryOf(mode);
    graphics_ = PixelScreen{};
    graphics_.mode = mode;
    graphics_.width = g.width;
    graphics_.height = g.height;
    graphics_.cellWidth = g.cellWidth;
    graphics_.cellHeight = g.cellHeight;
    graphics_.colourCount = g.colourCount;
    graphics_.pixels.assign(size_t(g.width) * size_t(g.height), 0);
    graphicsMode_ = true;
    ++screenSetups_;
    // The BIOS mode number the dump and INT 10h function 0Fh see; the
    // Hercules page has none of its own and keeps the monochrome mode 7.
    poke(kBiosData, kVideoMode, mode == GraphMode::Ega640x350 ? 0x10 : mode == GraphMode::Cga640x200 ? 0x06 : 0x07);
    markScreenChanged();
    return true;
}

void Pc::setTextMode() {
    // As the BIOS mode set does: page 0, cursors home, the default shape.
    graphicsMode_ = false;
    graphics_ = PixelScreen{};
    const uint16_t head = peekWord(kBiosData, kKeyboardHead), tail = peekWord(kBiosData, kKeyboardTail);
    setupBiosDataArea();
    pokeWord(kBiosData, kKeyboardHead, head);
    pokeWord(kBiosData, kKeyboardTail, tail);
    clearTextPages();
    ++screenSetups_;
    markScreenChanged();
}

namespace {
Pc* current = nullptr;
} // namespace

Pc& pc() {
    if (!current) throw std::logic_error("no program run holds a machine");
    return *current;
}

void useMachine(Pc& machine) { current = &machine; }

} // namespace muravel::platform
