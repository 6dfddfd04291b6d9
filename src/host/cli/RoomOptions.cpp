#include "host/cli/RoomOptions.h"

#include <CLI/CLI.hpp>

#include "model/Sweep.h"
#include "platform/CodePage437.h"
#include "shell/ReadNumber.h"

namespace muravel::host {

namespace {

// The entry field of every setting is six cells wide.
constexpr size_t kFieldWidth = 6;

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

int16_t distanceOf(std::string_view option, std::string_view typed, const std::string& entry) {
    const shell::NumberScan scan = shell::scanNumber(entry);
    // The menu reads a text without digits as 0; on the command line that is
    // far more likely a slip than a wish, so it is refused.
    if (!scan.sawDigit)
        throw SettingError(std::string(option) + " " + quoted(typed) + ": no number in it (inches, such as 33 or 33C)");
    if (!scan.value)
        throw SettingError(std::string(option) + " " + quoted(typed) + ": the number is outside -32768 to 32767");
    // The menu reads "2.4m" as 2 and goes on; a command line that did so
    // would hide the user's unit. After the number only the surface marks
    // may stand: no other letter, and no foot or inch mark.
    for (size_t i = scan.end; i < entry.size(); ++i) {
        const char c = entry[i];
        if ((c >= 'A' && c <= 'Z' && c != 'C' && c != 'D') || c == '\'' || c == '"')
            throw SettingError(std::string(option) + " " + quoted(typed) +
                               ": curve takes whole inches, with C (carpeted) or D (draped) after them; "
                               "for lengths in other units (2.4m, 240cm, 8ft) use muravel room");
    }
    return *scan.value;
}

} // namespace

std::string entryTextOf(std::string_view option, std::string_view typed) {
    std::string entry = platform::toCp437(typed);
    // A character code page 437 lacks comes back as some other text.
    if (platform::fromCp437(entry) != typed)
        throw SettingError(std::string(option) + " " + quoted(typed) +
                           ": holds a character the PC's keyboard cannot type (code page 437 has no such character)");
    for (char& c : entry) {
        if (uint8_t(c) < 0x20)
            throw SettingError(std::string(option) + " " + quoted(typed) + ": holds a control character");
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    if (entry.size() > kFieldWidth) {
        if (entry.find_first_not_of(' ', kFieldWidth) != std::string::npos)
            throw SettingError(std::string(option) + " " + quoted(typed) +
                               ": longer than the six characters the menu's field holds");
        entry.resize(kFieldWidth);
    }
    entry.resize(kFieldWidth, ' ');
    return entry;
}

shell::RoomSettings roomSettingsFrom(const RoomOptionTexts& texts) {
    shell::RoomSettings s;
    // A distance and, where the menu keeps it, its entry text.
    const auto distance = [](const char* option, const std::optional<std::string>& typed, int16_t& value,
                             std::string* entry) {
        if (!typed) return;
        const std::string text = entryTextOf(option, *typed);
        value = distanceOf(option, *typed, text);
        if (entry) *entry = text;
    };
    distance("--room-height", texts.roomHeight, s.roomHeight, nullptr);
    distance("--listen", texts.listenDistance, s.listenDistance, nullptr);
    distance("--floor", texts.floor, s.floorDistance, &s.floorEntry);
    distance("--side", texts.side, s.sideDistance, &s.sideEntry);
    distance("--rear", texts.rear, s.rearDistance, &s.rearEntry);
    if (texts.resolution) s.resolutionName = entryTextOf("--resolution", *texts.resolution);
    return s;
}

namespace {

// A setting's text without the blanks the field editor leaves after it.
std::string trimmed(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

// The five resolutions with the points each one's sweep has, and the
// starting one: "LOW (14 points), MED (26), ... (default MED)".
std::string resolutionHelp(const shell::RoomSettings& start) {
    std::string text = "Plot resolution: ";
    const size_t count = model::kResolutions.size();
    for (size_t i = 0; i < count; ++i) {
        const model::Resolution& r = model::kResolutions[i];
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += trimmed(r.name) + " (" + std::to_string(model::namedSweepGrid(r.stepFactor)->size()) +
                (i == 0 ? " points)" : ")");
    }
    return text + " (default " + trimmed(start.resolutionName) + ")";
}

} // namespace

void addRoomOptions(CLI::App& command, RoomOptionTexts& texts) {
    const shell::RoomSettings start;
    const auto add = [&](const char* name, std::optional<std::string>& text, const std::string& help) {
        command.add_option(name, text, help)->type_name("TEXT");
    };
    add("--room-height", texts.roomHeight,
        "Room height in inches; 0 for a sloped ceiling, which leaves the ceiling out (default " +
            std::to_string(start.roomHeight) + ")");
    add("--listen", texts.listenDistance,
        "Listening distance from the speaker plane, inches (default " + std::to_string(start.listenDistance) + ")");
    add("--floor", texts.floor,
        "Speaker to floor, inches; append C if carpeted or D if heavily draped (default " + start.floorEntry + ")");
    add("--side", texts.side,
        "Speaker to side wall, inches, with C or D as for --floor (default " + start.sideEntry + ")");
    add("--rear", texts.rear,
        "Speaker to rear wall, inches, with C or D as for --floor (default " + start.rearEntry +
            "); write a negative value as --rear=-55C");
    add("--resolution", texts.resolution, resolutionHelp(start));
}

} // namespace muravel::host
