#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace muravel::platform {

// The kinds of display adapter detection tells apart, by their kind codes.
enum class AdapterKind : int16_t {
    None = 0,          // not detected yet
    Mda = 1,           // monochrome display adapter
    Hercules = 2,      // Hercules graphics card
    Cga = 3,           // colour graphics adapter
    EgaMono = 4,       // EGA with a monochrome display
    EgaColour = 5,     // EGA with a colour display
    VgaMono = 6,       // VGA with the monochrome controller active
    VgaColour = 7,     // VGA with an analog colour display
    McgaMono = 8,      // MCGA with an analog monochrome display
    McgaColour = 9,    // MCGA with a colour display
    EgaSwitch6 = 10,   // EGA, colour display, switch bits 1 and 2 set
    VgaGray = 11,      // VGA with an analog monochrome display on the colour controller
};

// The graphics modes the graph screen uses.
enum class GraphMode : uint8_t { Ega640x350, Cga640x200, Herc720x348 };

// What one kind of display adapter answers to the BIOS calls and ports that
// adapter detection asks, and which graphics modes it can show. Detection
// runs its real algorithm against these answers.
struct AdapterProfile {
    std::string_view name;        // the --adapter name
    AdapterKind kind;             // the kind detection must find
    std::string_view description;
    uint8_t crtControllerLow;     // byte 0040:0063, B4h for a monochrome controller
    bool herculesRetrace;         // bit 7 of port 3BAh changes (Hercules vertical retrace)
    bool displayCombination;      // INT 10h AX=1A00h is supported (answers AL=1Ah)
    uint8_t activeDisplayCode;    // BL of that call
    bool egaBios;                 // INT 10h AH=12h BL=10h answers
    uint8_t egaMonochrome;        // BH of that call: 0 colour, 1 monochrome
    uint8_t egaSwitches;          // CL of that call
    bool ega640x350;              // 16-colour 640x350 mode available
    bool cga640x200;              // two-colour 640x200 mode available
    bool herc720x348;             // Hercules graphics page available

    bool monochromeController() const { return crtControllerLow == 0xB4; }
    uint16_t textSegment() const { return monochromeController() ? 0xB000 : 0xB800; }
    uint8_t textMode() const { return monochromeController() ? 7 : 3; }
    bool canShow(GraphMode mode) const;
};

std::span<const AdapterProfile> adapterProfiles();
const AdapterProfile& defaultAdapterProfile();  // vga
// By name ("vga", "cga", ...) or by kind code ("1" to "11").
std::optional<AdapterProfile> findAdapterProfile(std::string_view nameOrKind);
std::string adapterProfileNames();  // "vga, ega, ..." for help and errors

} // namespace muravel::platform
