/*
 * Reads the texts of the room options into a RoomSetup, throwing RoomSettingError with the option
 * and the offending text when one cannot be read. applyTexts drives it, laying the texts that are
 * given over a setup that may already hold values and leaving the other settings as they were. It
 * takes the unit first and the size before the pair, because later steps depend on them. The
 * readers below it mostly check one text alone; whether the settings fit together is largely left
 * to checkRoomSetup and roomSpecOf. A refusal partway leaves the settings already applied in
 * place.
 */
#include "room/RoomSetupReader.h"

#include <charconv>

#include "numbers/RealText.h"

namespace muravel::room {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Gives at least one part, even for an empty text, and keeps empty parts: "a,,b" is three and "a,"
// two. Callers may therefore use the first part unchecked. The parts are views into text and must
// not outlive it.
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

constexpr std::string_view kWalls = "walls";
// applyAbsorption sets boundaries 0 to 3 for "walls", so this holds only while the four walls lead
// the boundary order.
constexpr size_t kWallCount = 4;  // left, right, front, back come first

} // namespace

std::string materialList() {
    std::string list;
    for (const Material& m : materials()) {
        if (!list.empty()) list += ", ";
        list += m.name;
    }
    return list;
}

LengthUnit unitOf(std::string_view text, std::string_view what) {
    const std::optional<LengthUnit> unit = lengthUnitNamed(text);
    if (!unit) throw RoomSettingError(std::string(what) + " " + quoted(text) + ": choose m, cm, mm, ft or in");
    return *unit;
}

// A number is tried first, a material's name after. On failure the reason goes into error without
// the option's name, which the caller puts in front.
std::optional<AbsorptionSetting> absorptionOf(std::string_view text, std::string& error) {
    if (const std::optional<double> v = parseNumber(text)) {
        // Written as a negation so that a NaN is refused as well.
        if (!(*v >= 0.0 && *v <= 1.0)) {
            error = quoted(text) + " is outside 0 to 1 (0 reflects everything, 1 absorbs everything)";
            return std::nullopt;
        }
        return AbsorptionSetting{"", *v};
    }
    // The 0.0 is only a filler: coefficientsOf takes the material's own coefficients as long as
    // the table has the name.
    if (findMaterial(text)) return AbsorptionSetting{std::string(text), 0.0};
    error = quoted(text) + " is neither a number from 0 to 1 nor a known material (" + materialList() + ")";
    return std::nullopt;
}

// Takes either one value for all six boundaries or a list of pairs. The pairs are all read before
// any is stored, so a refused text leaves absorption untouched, and boundaries the list does not
// name keep what they had.
void applyAbsorption(std::string_view text, BoundaryAbsorption& absorption) {
    const std::string option = "--absorption " + quoted(text);
    // A comma without '=' still counts as a list, so "0.2,0.3" is refused below for its missing
    // '=' and not read as a single value.
    if (text.find('=') == std::string_view::npos && text.find(',') == std::string_view::npos) {
        std::string error;
        const std::optional<AbsorptionSetting> all = absorptionOf(text, error);
        if (!all) throw RoomSettingError("--absorption: " + error);
        absorption.fill(*all);
        return;
    }
    const std::string usage = "give one value for all six boundaries, or NAME=VALUE pairs separated by commas, NAME "
                              "one of left, right, front, back, floor, ceiling or walls (the four walls), VALUE a "
                              "number from 0 to 1 or a material";
    std::optional<AbsorptionSetting> walls;
    std::array<std::optional<AbsorptionSetting>, kBoundaryCount> named;
    for (std::string_view pair : splitAt(text, ',')) {
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            throw RoomSettingError(std::string(option).append(": ").append(quoted(pair)).append(" has no '='; ").append(usage));
        const std::string_view name = pair.substr(0, equals);
        // The search ends at kBoundaryCount for a name that is no single boundary, which leaves
        // "walls" or a refusal.
        size_t b = 0;
        while (b < kBoundaryCount && kBoundaryNames[b] != name) ++b;
        if (b == kBoundaryCount && name != kWalls)
            throw RoomSettingError(
                std::string(option).append(": no boundary is named ").append(quoted(name)).append("; ").append(usage));
        // An empty slot means not given yet. "walls" has a slot of its own, so it may stand beside
        // "left" without counting as a repeat.
        std::optional<AbsorptionSetting>& slot = b == kBoundaryCount ? walls : named[b];
        if (slot) throw RoomSettingError(option + ": " + quoted(name) + " is given twice");
        std::string error;
        slot = absorptionOf(pair.substr(equals + 1), error);
        if (!slot) throw RoomSettingError("--absorption " + std::string(name) + ": " + error);
    }
    // The walls go in first and single names over them, whatever the order typed:
    // "left=0.5,walls=0.1" gives left 0.5 and the other three walls 0.1.
    if (walls)
        for (size_t b = 0; b < kWallCount; ++b) absorption[b] = *walls;
    for (size_t b = 0; b < kBoundaryCount; ++b)
        if (named[b]) absorption[b] = *named[b];
}

// Splits at the first "..": in "20..300" it is at 2, so the ends are "20" and the text from 4 on,
// "300". The two ends are not compared here; specOf refuses a band that holds fewer than two
// frequencies.
void applyBand(std::string_view text, RoomSetup& setup) {
    const size_t dots = text.find("..");
    const std::optional<double> lo = dots == std::string_view::npos ? std::nullopt : parseNumber(text.substr(0, dots));
    const std::optional<double> hi = dots == std::string_view::npos ? std::nullopt : parseNumber(text.substr(dots + 2));
    if (!lo || !hi) throw RoomSettingError("--band " + quoted(text) + ": give LO..HI in hertz, as 20..300");
    if (!(*lo > 0.0)) throw RoomSettingError("--band " + quoted(text) + ": the lowest frequency must be above 0 Hz");
    setup.bandLow_hz = *lo;
    setup.bandHigh_hz = *hi;
}

// An empty result means "auto" and not a failure, which throws.
std::optional<int> orderOf(std::string_view text, std::string_view what) {
    if (text == "auto") return std::nullopt;
    int order = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), order);
    // The whole text has to be used up, so "12a" is refused although from_chars reads 12 from it;
    // a number too large for an int comes back as an error in ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || order < 0 || order > kMaxOrder)
        throw RoomSettingError(std::string(what) + " " + std::string(text) + ": choose auto or 0 to " +
                               std::to_string(kMaxOrder) +
                               " (a whole number; the images grow as the cube of the order)");
    return order;
}

SubSetting subOf(std::string_view text, LengthUnit unit) {
    const std::string option = "--sub " + quoted(text);
    const std::string usage = "give x,y,z then any of gain=DB, delay=MS and invert, as 0.3,0.3,0.3,gain=-3,delay=2";
    const std::vector<std::string_view> parts = splitAt(text, ',');
    if (parts.size() < 3) throw RoomSettingError(option + ": " + usage);
    std::string error;
    // The first three parts with their two commas, cut from the text as one piece for parsePoint:
    // "0.3,0.3,0.3,gain=-3" gives 3 + 3 + 3 + 2 = 11 characters.
    const std::string_view position = text.substr(0, parts[0].size() + parts[1].size() + parts[2].size() + 2);
    const std::optional<Point> at = parsePoint(position, unit, error);
    if (!at) throw RoomSettingError(option + ": " + error);
    SubSetting sub{*at};
    // Flags are needed because gain=0 or delay=0 looks the same as not given; invert can only turn
    // true, so it serves as its own flag.
    bool gain = false, delay = false;
    for (size_t i = 3; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part == "invert") {
            if (sub.invert) throw RoomSettingError(option + ": invert is given twice");
            sub.invert = true;
            continue;
        }
        const size_t equals = part.find('=');
        // Without '=' this is the whole part, so a bare "gain" matches by name and is caught only
        // by the test for npos.
        const std::string_view name = part.substr(0, equals);
        if (equals == std::string_view::npos || (name != "gain" && name != "delay"))
            throw RoomSettingError(
                std::string(option).append(": ").append(quoted(part)).append(" is none of gain=DB, delay=MS and invert; ").append(usage));
        bool& seen = name == "gain" ? gain : delay;
        if (seen) throw RoomSettingError(option + ": " + std::string(name) + " is given twice");
        seen = true;
        const std::string_view value = part.substr(equals + 1);
        const std::optional<double> v = parseNumber(value);
        if (name == "gain") {
            // The message spells the limits out, so a change to the constants has to be made in
            // the text too; the same goes for the delay below.
            if (!v || !(*v >= kLeastSubGain_db && *v <= kMostSubGain_db))
                throw RoomSettingError(option + ": the gain " + quoted(value) + " must be a number of decibels from " +
                                       "-60 to +30");
            sub.gain_db = *v;
        } else {
            if (!v || !(*v >= 0.0 && *v <= kMostSubDelay_ms))
                throw RoomSettingError(option + ": the delay " + quoted(value) +
                                       " must be a number of milliseconds from 0 to 1000 (delay the other sources "
                                       "rather than advance this one)");
            sub.delay_ms = *v;
        }
    }
    return sub;
}

// A text without a prefix is a sealed box. Both prefixes are 7 characters long, so "ported:40"
// leaves "40" to be split.
RollOff rollOffOf(std::string_view text, std::string_view what) {
    const std::string option = std::string(what) + " " + quoted(text);
    const std::string usage = "give F3 or F3,Q for a sealed box (Q 0.707 unless given), or ported:F3, in hertz";
    RollOff r;
    std::string_view rest = text;
    if (rest.starts_with("ported:")) r.kind = RollOff::Kind::Ported, rest.remove_prefix(7);
    else if (rest.starts_with("sealed:")) rest.remove_prefix(7);
    const std::vector<std::string_view> parts = splitAt(rest, ',');
    // A ported box takes F3 alone, so "ported:40,0.7" is refused for its second part.
    if (parts.size() > (r.kind == RollOff::Kind::Ported ? 1u : 2u)) throw RoomSettingError(option + ": " + usage);
    const std::optional<double> f3 = parseNumber(parts[0]);
    if (!f3 || !(*f3 > 0.0 && *f3 <= 20000.0))
        throw RoomSettingError(option + ": F3 must be a frequency above 0 and at most 20000 Hz; " + usage);
    r.f3_hz = *f3;
    if (parts.size() == 2) {
        const std::optional<double> q = parseNumber(parts[1]);
        if (!q || !(*q >= 0.1 && *q <= 10.0)) throw RoomSettingError(option + ": Q must be a number from 0.1 to 10");
        r.q = *q;
    }
    return r;
}

// Writes the form rollOffOf reads: F3 40 with Q 0.5 becomes "40,0.5". Q is dropped when it equals
// kButterworthQ, so reading it back gives the same roll-off only while a RollOff starts with that
// Q.
std::string rollOffText(const RollOff& rollOff) {
    if (rollOff.kind == RollOff::Kind::Ported) return "ported:" + numbers::shortest(rollOff.f3_hz);
    std::string text = numbers::shortest(rollOff.f3_hz);
    if (rollOff.q != kButterworthQ) text += "," + numbers::shortest(rollOff.q);
    return text;
}

double crossoverOf(std::string_view text, std::string_view what) {
    const std::optional<double> f = parseNumber(text);
    if (!f || !(*f > 0.0 && *f <= 20000.0))
        throw RoomSettingError(std::string(what) + " " + quoted(text) +
                               ": give the crossover frequency in hertz, above 0 and at most 20000, as 80");
    return *f;
}

void applyTexts(const RoomSetupTexts& texts, RoomSetup& setup) {
    // Comes first because the lengths below that carry no unit are read in it. Lengths already in
    // the setup are in metres and need no change.
    if (texts.units) setup.unit = unitOf(*texts.units, "--units");
    const LengthUnit unit = setup.unit;
    std::string error;
    if (texts.size) {
        const std::optional<RoomSize> size = parseSize(*texts.size, unit, error);
        if (!size) throw RoomSettingError("--size: " + error);
        setup.size = *size;
    }
    // Builds the whole list before handing it back, so a point that cannot be read leaves the
    // setup's own list as it was.
    const auto points = [&](const char* option, const std::vector<std::string>& typed) {
        std::vector<Point> list;
        for (const std::string& t : typed) {
            const std::optional<Point> p = parsePoint(t, unit, error);
            if (!p) throw RoomSettingError(std::string(option) + ": " + error);
            list.push_back(*p);
        }
        return list;
    };
    // Speakers given replace the file's, the pair's among them.
    if (!texts.speakers.empty() || texts.pair) {
        // With only a pair given, this list is empty and clears the speakers already there; the
        // pair itself is set further down.
        setup.speakers = points("--speaker", texts.speakers);
        setup.pair.reset();
    }
    if (!texts.seats.empty()) setup.seats = points("--seat", texts.seats);
    // The pair alone: what the file says of subwoofers and their filters
    // goes, before any given here.
    if (texts.noSubs) {
        setup.subs.clear();
        setup.crossover_hz.reset();
        setup.mainsRollOff.reset();
        setup.subRollOff.reset();
    }
    if (!texts.subs.empty()) {
        // Subwoofers given replace the earlier ones and do not add to them, while a crossover or
        // roll-off already set stays.
        setup.subs.clear();
        for (const std::string& t : texts.subs) setup.subs.push_back(subOf(t, unit));
    }
    if (texts.crossover) setup.crossover_hz = crossoverOf(*texts.crossover, "--crossover");
    if (texts.mainsRollOff) setup.mainsRollOff = rollOffOf(*texts.mainsRollOff, "--mains-rolloff");
    if (texts.subRollOff) setup.subRollOff = rollOffOf(*texts.subRollOff, "--sub-rolloff");
    if (texts.pair) {
        // The pair is read as a point whose x, y and z stand for FRONT, APART and HEIGHT: in
        // metres, "0.6,1.8,1.2" is 0.6 from the front wall, 1.8 apart and 1.2 up.
        const std::optional<Point> p = parsePoint(*texts.pair, unit, error);
        if (!p) throw RoomSettingError("--pair: " + error + " (give FRONT,APART,HEIGHT)");
        // The size may come from this call or from the setup as it was, which is why it is applied
        // earlier.
        if (!setup.size) throw RoomSettingError("--pair needs the room's --size to find its centre line");
        if (!(p->y_m > 0.0)) throw RoomSettingError("--pair: the speakers must stand apart (APART above 0)");
        setup.pair = PairSetting{p->x_m, p->y_m, p->z_m};
    }
    if (texts.absorption) applyAbsorption(*texts.absorption, setup.absorption);
    // "auto" empties the setting, so it also undoes a fixed order the setup held.
    if (texts.order) setup.order = orderOf(*texts.order, "--order");
    if (texts.exact) setup.exact = true;
    if (texts.band) applyBand(*texts.band, setup);
    // Taken as they are, like the speed of sound; specOf checks the range of both.
    if (texts.pointsPerOctave) setup.pointsPerOctave = *texts.pointsPerOctave;
    if (texts.speedOfSound_mps) setup.speedOfSound_mps = *texts.speedOfSound_mps;
}

} // namespace muravel::room
