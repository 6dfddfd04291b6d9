/*
 * Holds a constant table of display adapters, each row giving the answers detection will see and
 * the graphics modes that adapter can show. The lookups scan the table from the top and change
 * nothing, so they need no set-up call. The list and the default are handed out as views of the
 * table itself, while a search hands back a copy of the row. Row order is visible to callers: the
 * first row is the default, and names are listed from top to bottom.
 */
#include "platform/AdapterProfile.h"

#include <array>
#include <charconv>

namespace muravel::platform {

namespace {

// Each row answers detection so that it finds the kind in its second column.
//   crt   Herc   1A00h  BL    EGA    BH  CL    350    200    348
constexpr std::array<AdapterProfile, 11> kProfiles{{
    {"vga", AdapterKind::VgaColour, "VGA, analog colour display", 0xD4, false, true, 0x08, true, 0, 0x09, true, true, false},
    {"ega", AdapterKind::EgaColour, "EGA, colour display", 0xD4, false, false, 0, true, 0, 0x09, true, true, false},
    {"ega-mono", AdapterKind::EgaMono, "EGA, monochrome display", 0xB4, false, false, 0, true, 1, 0x0B, false, false, false},
    {"cga", AdapterKind::Cga, "colour graphics adapter", 0xD4, false, false, 0, false, 0, 0, false, true, false},
    {"hercules", AdapterKind::Hercules, "Hercules graphics card", 0xB4, true, false, 0, false, 0, 0, false, false, true},
    {"mda", AdapterKind::Mda, "monochrome display adapter", 0xB4, false, false, 0, false, 0, 0, false, false, false},
    {"mcga", AdapterKind::McgaColour, "MCGA, colour display", 0xD4, false, true, 0x0C, false, 0, 0, false, true, false},
    {"mcga-mono", AdapterKind::McgaMono, "MCGA, analog monochrome display", 0xD4, false, true, 0x0B, false, 0, 0, false, true, false},
    {"vga-mono", AdapterKind::VgaMono, "VGA, monochrome controller active", 0xB4, false, true, 0x07, true, 1, 0x0B, false, false, false},
    {"vga-gray", AdapterKind::VgaGray, "VGA, analog monochrome display on the colour controller", 0xD4, false, true, 0x07, true, 0, 0x09, true, true, false},
    {"ega-switch6", AdapterKind::EgaSwitch6, "EGA, colour display, switch bits 1 and 2 set", 0xD4, false, false, 0, true, 0, 0x06, true, true, false},
}};

} // namespace

bool AdapterProfile::canShow(GraphMode mode) const {
    switch (mode) {
    case GraphMode::Ega640x350: return ega640x350;
    case GraphMode::Cga640x200: return cga640x200;
    case GraphMode::Herc720x348: return herc720x348;
    }
    // Reached only by a value outside the enumerators, which no adapter can show.
    return false;
}

std::span<const AdapterProfile> adapterProfiles() { return kProfiles; }

// Tied to the row's position, not its name: a row put above vga would become the default.
const AdapterProfile& defaultAdapterProfile() { return kProfiles[0]; }

// Names are tried first and must match exactly, case included. "3" is no name, so it parses as a
// number and gives the cga row; "0" and "12" parse too but fit no row's kind.
std::optional<AdapterProfile> findAdapterProfile(std::string_view nameOrKind) {
    for (const auto& profile : kProfiles)
        if (profile.name == nameOrKind) return profile;
    int kind = 0;
    auto [end, ec] = std::from_chars(nameOrKind.data(), nameOrKind.data() + nameOrKind.size(), kind);
    // The number must take up the whole text: "3x" stops before the end, and an empty or
    // overflowing text sets ec.
    if (ec == std::errc{} && end == nameOrKind.data() + nameOrKind.size())
        for (const auto& profile : kProfiles)
            if (int(profile.kind) == kind) return profile;
    return std::nullopt;
}

std::string adapterProfileNames() {
    std::string names;
    for (const auto& profile : kProfiles) {
        if (!names.empty()) names += ", ";
        names += profile.name;
    }
    return names;
}

} // namespace muravel::platform
