/*
 * Turns the typed room options into settings, and the settings into the description the room model
 * works from. applyTexts lays the texts over a setup that may already hold values, converting
 * lengths to metres, and roomSpecOf then checks the merged result and builds the spec. The ranges
 * of the order, the points per octave and the speed of sound are checked only in roomSpecOf, so
 * values already in the setup are covered too. Refusals leave as RoomSettingError, except that
 * absorptionOf fills an error text for its caller to throw.
 */
#include "host/cli/RoomSetup.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace muravel::host {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// from_chars would also read "inf" and "nan", so the first character must be a digit, a minus or a
// point; "-inf" gets past that and is stopped by isfinite. The whole text must be used up: "0.3"
// gives 0.3, while "0.3x", " 0.3" and "+0.3" give nothing.
std::optional<double> plainNumber(std::string_view text) {
    double v = 0.0;
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-' || text[0] == '.'))
        return std::nullopt;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part. The
// parts are views into the text, which must outlive them.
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

} // namespace

std::string materialList() {
    std::string list;
    for (const room::Material& m : room::materials()) {
        if (!list.empty()) list += ", ";
        list += m.name;
    }
    return list;
}

// Success leaves error untouched, so the caller must pass it in empty and can tell a refusal by
// its being filled. The text is tried as a number first and looked up as a material only when it
// is not one.
AbsorptionSetting absorptionOf(const std::string& text, std::string& error) {
    if (const std::optional<double> v = plainNumber(text)) {
        if (!(*v >= 0.0 && *v <= 1.0)) {
            error = quoted(text) + " is outside 0 to 1 (0 reflects everything, 1 absorbs everything)";
            return {};
        }
        return AbsorptionSetting{"", *v};
    }
    if (room::findMaterial(text)) return AbsorptionSetting{text, 0.0};
    error = quoted(text) + " is neither a number from 0 to 1 nor a known material (" + materialList() + ")";
    return {};
}

// A material name the table does not hold falls through to the flat value, as an empty one does.
room::OctaveCoefficients coefficientsOf(const AbsorptionSetting& setting) {
    if (!setting.material.empty())
        if (const room::Material* m = room::findMaterial(setting.material)) return m->absorption;
    return room::flatAbsorption(setting.value);
}

// Pairs are stored as they are read, so a throw midway leaves the earlier ones in the array. An
// empty part, as after a trailing comma, is refused for having no '='.
void applyAbsorption(const std::string& text, std::array<AbsorptionSetting, room::kBoundaryCount>& absorption) {
    const std::string usage = "give NAME=VALUE pairs separated by commas, NAME one of left, right, front, back, "
                              "floor, ceiling, VALUE a number from 0 to 1 or a material";
    bool given[room::kBoundaryCount] = {};
    for (std::string_view pair : splitAt(text, ',')) {
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            throw RoomSettingError("--absorption " + quoted(text) + ": " + quoted(pair) + " has no '='; " + usage);
        const std::string_view name = pair.substr(0, equals);
        // The position of the name in kBoundaryNames is also the boundary's index in given and
        // absorption; reaching kBoundaryCount means no name matched.
        size_t b = 0;
        while (b < room::kBoundaryCount && room::kBoundaryNames[b] != name) ++b;
        if (b == room::kBoundaryCount)
            throw RoomSettingError("--absorption " + quoted(text) + ": no boundary is named " + quoted(name) + "; " +
                                   usage);
        if (given[b]) throw RoomSettingError("--absorption " + quoted(text) + ": " + quoted(name) + " is given twice");
        given[b] = true;
        std::string error;
        const AbsorptionSetting setting = absorptionOf(std::string(pair.substr(equals + 1)), error);
        if (!error.empty()) throw RoomSettingError("--absorption " + std::string(name) + ": " + error);
        absorption[b] = setting;
    }
}

// "20..300" is cut at the first ".." into 20 and 300. Both bounds are stored only after the checks
// have passed, so a refused text leaves the setup as it was.
void applyBand(const std::string& text, RoomSetup& setup) {
    const size_t dots = text.find("..");
    const std::optional<double> lo = dots == std::string::npos ? std::nullopt : plainNumber(text.substr(0, dots));
    const std::optional<double> hi = dots == std::string::npos ? std::nullopt : plainNumber(text.substr(dots + 2));
    if (!lo || !hi) throw RoomSettingError("--band " + quoted(text) + ": give LO..HI in hertz, as 20..300");
    if (!(*lo > 0.0)) throw RoomSettingError("--band " + quoted(text) + ": the lowest frequency must be above 0 Hz");
    setup.bandLow_hz = *lo;
    setup.bandHigh_hz = *hi;
}

void applyTexts(const RoomSetupTexts& texts, RoomSetup& setup) {
    // The unit is settled before any length is read, because parseSize and parsePoint take it,
    // wherever --units stood on the command line.
    room::LengthUnit unit = room::LengthUnit::Metre;
    if (texts.units) {
        const std::optional<room::LengthUnit> u = room::lengthUnitNamed(*texts.units);
        if (!u) throw RoomSettingError("--units " + quoted(*texts.units) + ": choose m, cm, mm, ft or in");
        unit = *u;
    }
    std::string error;
    if (texts.size) {
        const std::optional<room::RoomSize> size = room::parseSize(*texts.size, unit, error);
        if (!size) throw RoomSettingError("--size: " + error);
        setup.size = *size;
    }
    const auto points = [&](const char* option, const std::vector<std::string>& typed) {
        std::vector<room::Point> list;
        for (const std::string& t : typed) {
            const std::optional<room::Point> p = room::parsePoint(t, unit, error);
            if (!p) throw RoomSettingError(std::string(option) + ": " + error);
            list.push_back(*p);
        }
        return list;
    };
    // With --pair alone, points returns an empty list, which clears the speakers the setup came
    // with; with --speaker too, the pair is added after the typed ones.
    if (!texts.speakers.empty() || texts.pair) setup.speakers = points("--speaker", texts.speakers);
    if (!texts.seats.empty()) setup.seats = points("--seat", texts.seats);
    if (texts.pair) {
        const std::optional<room::Point> p = room::parsePoint(*texts.pair, unit, error);
        if (!p) throw RoomSettingError("--pair: " + error + " (give FRONT,APART,HEIGHT)");
        if (!setup.size) throw RoomSettingError("--pair needs the room's --size to find its centre line");
        if (!(p->y_m > 0.0))
            throw RoomSettingError("--pair: the speakers must stand apart (APART above 0)");
        // The parsed point carries FRONT in x, APART in y and HEIGHT in z. In a room 4 m wide,
        // "1,2,1.2" in metres gives a centre of 2, so the speakers stand at x = 1 and x = 3, both
        // with y = 1 and z = 1.2.
        const double centre = setup.size->x_m / 2.0;
        setup.speakers.push_back({centre - p->y_m / 2.0, p->x_m, p->z_m});
        setup.speakers.push_back({centre + p->y_m / 2.0, p->x_m, p->z_m});
    }
    if (texts.absorption) applyAbsorption(*texts.absorption, setup.absorption);
    if (texts.order) setup.order = *texts.order;
    if (texts.band) applyBand(*texts.band, setup);
    if (texts.pointsPerOctave) setup.pointsPerOctave = *texts.pointsPerOctave;
    if (texts.speedOfSound_mps) setup.speedOfSound_mps = *texts.speedOfSound_mps;
}

room::RoomSpec roomSpecOf(const RoomSetup& setup) {
    if (!setup.size) throw RoomSettingError("the room needs its --size X,Y,Z (width, length, height)");
    if (setup.speakers.empty()) throw RoomSettingError("the room needs a --speaker x,y,z or a --pair");
    if (setup.seats.empty()) throw RoomSettingError("the room needs a --seat x,y,z");
    if (setup.order < 0 || setup.order > room::kMaxImageOrder)
        throw RoomSettingError("--order " + std::to_string(setup.order) + ": choose 0 to " +
                               std::to_string(room::kMaxImageOrder) + " (the images grow as the cube of the order)");
    if (setup.pointsPerOctave < 1 || setup.pointsPerOctave > 1000)
        throw RoomSettingError("--points-per-octave " + std::to_string(setup.pointsPerOctave) + ": choose 1 to 1000");
    // The comparison is negated so that a NaN is refused as well; infinity needs the second test.
    if (!(setup.speedOfSound_mps > 0.0) || !std::isfinite(setup.speedOfSound_mps))
        throw RoomSettingError("--speed-of-sound must be above 0 m/s");
    room::RoomSpec spec;
    spec.size = *setup.size;
    spec.speakers = setup.speakers;
    spec.seats = setup.seats;
    for (size_t b = 0; b < room::kBoundaryCount; ++b) spec.absorption[b] = coefficientsOf(setup.absorption[b]);
    spec.order = setup.order;
    spec.speedOfSound_mps = setup.speedOfSound_mps;
    // The range check above must come first, so that the frequencies are made from at least 1
    // point per octave.
    spec.frequencies_hz = room::bandFrequencies(setup.bandLow_hz, setup.bandHigh_hz, setup.pointsPerOctave);
    if (spec.frequencies_hz.size() < 2) {
        std::ostringstream s;
        s << "--band " << setup.bandLow_hz << ".." << setup.bandHigh_hz << " at " << setup.pointsPerOctave
          << " points per octave holds fewer than two frequencies";
        throw RoomSettingError(s.str());
    }
    if (spec.frequencies_hz.size() > 100000) throw RoomSettingError("--band holds more than 100000 frequencies");
    // This check comes last because it takes the spec with all its fields filled in.
    if (const std::optional<std::string> e = room::checkRoomSpec(spec)) throw RoomSettingError(*e);
    return spec;
}

} // namespace muravel::host
