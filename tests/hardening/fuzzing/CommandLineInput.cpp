// The values of every command's options, as typed on a command line: the
// room settings of `curve` and `optimize`, the pairs of `curve --compare`,
// and the ranges, step, band, metric, surfaces, --top and --jobs of
// `optimize`, which runs on a grid of one placement with one thread (unless
// --jobs is the value tried). What must hold: no
// fault; a value is taken or refused with the command's own error (a message
// that names the option), never another exception; what is taken is within
// its documented bounds: ranges from 0 to 32767 running forwards with the
// step given, a band inside the sweep running forwards, entry texts of at
// most six characters, a compared curve keeping every setting it does not
// name; optimize ends with 0 and a table, or 2 and a message.
//
// Input: one byte choosing the option (and the step of a range), then the
// value's text; a NUL ends it, as it ends a command-line argument.
#include <cmath>
#include <sstream>

#include "hardening/fuzzing/FuzzInputs.h"
#include "host/cli/CurveCompare.h"
#include "host/cli/OptimizeCommand.h"
#include "host/cli/RoomOptions.h"

namespace muravel::hardening {

namespace {
using host::OptionError;
using host::RoomOptionTexts;
using host::SettingError;

std::optional<std::string> RoomOptionTexts::*const kRoomFields[] = {
    &RoomOptionTexts::roomHeight, &RoomOptionTexts::listenDistance, &RoomOptionTexts::floor,
    &RoomOptionTexts::side,       &RoomOptionTexts::rear,           &RoomOptionTexts::resolution,
};
const char* const kRoomNames[] = {"--room-height", "--listen", "--floor", "--side", "--rear", "--resolution"};

std::string settingsProblem(const shell::RoomSettings& s) {
    for (const std::string* text : {&s.floorEntry, &s.sideEntry, &s.rearEntry, &s.resolutionName})
        if (text->size() > 6) return "an entry text of " + std::to_string(text->size()) + " characters";
    return {};
}

// A refusal must name what it refuses.
std::string refusalProblem(const std::exception& error, std::string_view option) {
    const std::string message = error.what();
    if (message.find(option) == std::string::npos) return "the refusal does not name " + std::string(option) + ": " + message;
    return {};
}

std::string roomOption(size_t field, const std::string& text) {
    RoomOptionTexts texts;
    texts.*kRoomFields[field] = text;
    try {
        return settingsProblem(host::roomSettingsFrom(texts));
    } catch (const SettingError& error) {
        return refusalProblem(error, kRoomNames[field]);
    }
}

std::string compared(const std::string& text) {
    RoomOptionTexts first;
    first.floor = "39C";
    first.rear = "83D";
    RoomOptionTexts second;
    try {
        second = host::comparedRoomOptions(first, text);
    } catch (const SettingError& error) {
        return refusalProblem(error, "--compare");
    }
    // Every setting the pairs do not name is the first curve's.
    for (size_t field = 0; field < 6; ++field) {
        const std::string name = std::string(kRoomNames[field]).substr(2) + "=";
        const bool named = ("," + text).find("," + name) != std::string::npos;
        if (!named && second.*kRoomFields[field] != first.*kRoomFields[field])
            return std::string(kRoomNames[field]) + " changed without being named";
    }
    try {
        const shell::RoomSettings settings = host::roomSettingsFrom(second);
        if (text.find(',') == std::string::npos && text.find('=') == std::string::npos)
            return "a text without a pair was taken";
        return settingsProblem(settings);
    } catch (const SettingError&) {
        return {};  // a bad value in a pair: refused as the option itself would be
    }
}

std::string distanceRange(const std::string& text, int16_t step) {
    try {
        const model::DistanceRange range = host::distanceRangeOf("--side", text, step);
        if (range.first_in < 0 || range.last_in < range.first_in || range.step_in != step)
            return "the range " + std::to_string(range.first_in) + ".." + std::to_string(range.last_in) + " step " +
                   std::to_string(range.step_in);
        if (text.find("..") == std::string::npos && range.first_in != range.last_in) return "one number gave a range";
        return {};
    } catch (const OptionError& error) {
        return refusalProblem(error, "--side");
    }
}

std::string frequencyBand(const std::string& text) {
    try {
        const model::FrequencyBand band = host::frequencyBandOf("--band", text);
        if (!std::isfinite(band.low_hz) || !std::isfinite(band.high_hz) || band.high_hz < band.low_hz)
            return "the band " + std::to_string(band.low_hz) + ".." + std::to_string(band.high_hz);
        return {};
    } catch (const OptionError& error) {
        return refusalProblem(error, "--band");
    }
}

// optimize on a grid of one placement, with one option given the text.
std::string optimize(size_t which, const std::string& text) {
    host::OptimizeCommandOptions o;
    o.floor = "30";
    o.side = "40";
    o.rear = "50";
    o.resolution = "LOW";
    o.band = "21..600";
    o.jobs = "1";
    const char* option = "";
    switch (which) {
    case 0: o.step = text; option = "--step"; break;
    case 1: o.band = text; option = "--band"; break;
    case 2: o.metric = text; option = "--metric"; break;
    case 3: o.top = text; option = "--top"; break;
    case 4: o.jobs = text; option = "--jobs"; break;
    case 5: o.floorSurface = text; option = "--floor-surface"; break;
    case 6: o.roomHeight = text; option = "--room-height"; break;
    case 7: o.listenDistance = text; option = "--listen"; break;
    case 8: o.resolution = text; option = "--resolution"; break;
    default: o.floor = text; option = "--floor"; break;
    }
    std::ostringstream out, err;
    const int code = host::runOptimizeCommand(o, out, err, false);
    if (code == 0 && out.str().empty()) return "optimize ended with 0 and wrote nothing";
    if (code == 2 && err.str().empty()) return "optimize ended with 2 and said nothing";
    if (code != 0 && code != 2) return "optimize ended with " + std::to_string(code) + ": " + err.str();
    // A refusal names the option, or the setting it is about ("the floor
    // distances ... reach above the ceiling").
    const std::string setting = std::string(option).substr(2, std::string(option).find('-', 2) - 2);
    if (code == 2 && err.str().find(option) == std::string::npos && err.str().find(setting) == std::string::npos)
        return "the refusal names neither " + std::string(option) + " nor the " + setting + ": " + err.str();
    return {};
}
} // namespace

std::string commandLineInput(FuzzInput input) {
    if (input.empty()) return {};
    std::string text(reinterpret_cast<const char*>(input.data() + 1), input.size() - 1);
    text = text.substr(0, text.find('\0'));
    if (text.size() > 256) return {};
    const uint8_t choice = input[0];
    try {
        switch (choice % 5) {
        case 0: return roomOption(size_t(choice / 5) % 6, text);
        case 1: return compared(text);
        case 2: return distanceRange(text, int16_t(1 + (choice / 5) % 8));
        case 3: return frequencyBand(text);
        default: return optimize(size_t(choice / 5) % 10, text);
        }
    } catch (const std::exception& error) {
        return std::string("an exception the command does not expect: ") + error.what();
    }
}

} // namespace muravel::hardening
