#pragma once
#include <cstdint>
#include <string>

namespace muravel::host::terminal {

// How the PC's 16 colours reach this terminal, chosen once curses is up:
// exact RGB where the terminal lets us set its palette, the nearest entries
// of a 256-colour palette, the 16 ANSI colours, or 8 with bold for bright.
class TerminalColours {
public:
    void setup();  // after start_color()
    // What sets the terminal's palette entries 16 to 31 to the PC's colours,
    // and what gives the terminal its own palette back; both empty where the
    // palette is left alone. Sent by the frontend itself with its other
    // terminal modes, never through curses: curses holds what it sends in a
    // buffer of a few screen rows and may send a part of a sequence at once
    // and the rest later, around what the frontend writes meanwhile.
    const std::string& paletteBytes() const { return palette_; }
    const std::string& paletteResetBytes() const { return paletteReset_; }
    // The curses colour pair and attributes for a PC text attribute.
    void pairFor(uint8_t attribute, int& pair, unsigned& attrs);
    // The curses colour that shows PC colour `pc`.
    int colourOf(int pc) const { return map_[pc & 15]; }

private:
    int map_[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    bool boldForBright_ = false;
    bool available_ = false;
    std::string palette_;
    std::string paletteReset_;
};

// PC colour number -> ANSI colour number (the PC's order differs: PC 1 is
// blue where ANSI 1 is red, and PC 6 is brown).
inline constexpr int kPcToAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
// The xterm 256-colour palette entry nearest to an RGB colour.
int nearestXterm256(uint32_t rgb);

} // namespace muravel::host::terminal
