#pragma once
#include <cstdint>

namespace muravel::platform {

// The register file of a BIOS or DOS call: the program loads what the call
// takes and reads back what it answers, so code ported from the PC can test
// "BL came back unchanged" literally.
struct Registers {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    bool carry = false;
    bool zero = false;

    uint8_t al() const { return ax & 0xFF; }
    uint8_t ah() const { return ax >> 8; }
    uint8_t bl() const { return bx & 0xFF; }
    uint8_t bh() const { return bx >> 8; }
    uint8_t cl() const { return cx & 0xFF; }
    uint8_t ch() const { return cx >> 8; }
    uint8_t dl() const { return dx & 0xFF; }
    uint8_t dh() const { return dx >> 8; }
    void setAl(uint8_t v) { ax = (ax & 0xFF00) | v; }
    void setAh(uint8_t v) { ax = (ax & 0x00FF) | uint16_t(v << 8); }
    void setBl(uint8_t v) { bx = (bx & 0xFF00) | v; }
    void setBh(uint8_t v) { bx = (bx & 0x00FF) | uint16_t(v << 8); }
    void setCl(uint8_t v) { cx = (cx & 0xFF00) | v; }
    void setCh(uint8_t v) { cx = (cx & 0x00FF) | uint16_t(v << 8); }
    void setDl(uint8_t v) { dx = (dx & 0xFF00) | v; }
    void setDh(uint8_t v) { dx = (dx & 0x00FF) | uint16_t(v << 8); }
};

} // namespace muravel::platform
