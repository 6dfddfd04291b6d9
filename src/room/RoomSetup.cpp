/*
 * Turns the settings of a room into the RoomSpec the model computes with, refusing settings that
 * cannot work with messages that name the option. Both checkRoomSetup and roomSpecOf build the
 * spec through specOf, then check positions in the user's unit before the model's own checks run.
 * The sources keep one order throughout, speakers, then the pair, then subwoofers, and the filter
 * chains and the numbering in messages rely on it. With an automatic order the spec carries only a
 * provisional one until settleOrder has run on it.
 */
#include "room/RoomSetup.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "room/LengthText.h"
#include "room/RoomLimits.h"


namespace muravel::room {

// A material found in the table wins over the number; a name the table does not hold falls through
// to the flat value.
OctaveCoefficients coefficientsOf(const AbsorptionSetting& setting) {
    if (!setting.material.empty())
        if (const Material* m = findMaterial(setting.material)) return m->absorption;
    return flatAbsorption(setting.value);
}

// The pair stands symmetrically about half the room's width: 4 m wide and 1.8 m apart gives x =
// 1.1 and x = 2.9. Without a size the pair is left out here without a word, so specOf has to
// refuse that case itself.
std::vector<Point> speakersOf(const RoomSetup& setup) {
    std::vector<Point> speakers = setup.speakers;
    if (setup.pair && setup.size) {
        const PairSetting& p = *setup.pair;
        const double centre = setup.size->x_m / 2.0;
        speakers.push_back({centre - p.apart_m / 2.0, p.front_m, p.height_m});
        speakers.push_back({centre + p.apart_m / 2.0, p.front_m, p.height_m});
    }
    return speakers;
}

// Chain k belongs to source k of the spec, so the speakers must be counted by speakersOf, the pair
// included, before the subwoofers' chains follow.
std::vector<SourceChain> chainsOf(const RoomSetup& setup) {
    const size_t mains = speakersOf(setup).size();
    std::vector<SourceChain> chains(mains + setup.subs.size());
    for (size_t k = 0; k < mains; ++k) {
        if (setup.crossover_hz) chains[k].half = CrossoverHalf::High, chains[k].crossover_hz = *setup.crossover_hz;
        chains[k].rollOff = setup.mainsRollOff;
    }
    for (size_t j = 0; j < setup.subs.size(); ++j) {
        SourceChain& c = chains[mains + j];
        const SubSetting& sub = setup.subs[j];
        c.gain_db = sub.gain_db;
        // The setting is in milliseconds, the chain in seconds: 2 ms becomes 0.002 s.
        c.delay_s = sub.delay_ms / 1000.0;
        c.invert = sub.invert;
        if (setup.crossover_hz) c.half = CrossoverHalf::Low, c.crossover_hz = *setup.crossover_hz;
        c.rollOff = setup.subRollOff;
    }
    // The list goes as a whole or not at all: a single chain that does something keeps the plain
    // ones too, so that the positions still match the sources.
    if (std::all_of(chains.begin(), chains.end(), [](const SourceChain& c) { return c.plain(); })) chains.clear();
    return chains;
}

namespace {

// The spec of the settings, the speakers and seats as they are.
RoomSpec specOf(const RoomSetup& setup) {
    if (setup.order && (*setup.order < 0 || *setup.order > kMaxOrder))
        throw RoomSettingError("--order " + std::to_string(*setup.order) + ": choose auto or 0 to " +
                               std::to_string(kMaxOrder) + " (the images grow as the cube of the order)");
    // Only a fixed order can be held against the exact sum's limit here; settleOrder does the same
    // for an automatic one once it is known.
    if (setup.exact && setup.order && *setup.order > kMaxImageOrder)
        throw RoomSettingError("--exact --order " + std::to_string(*setup.order) + ": the exact sum takes 0 to " +
                               std::to_string(kMaxImageOrder));
    if (setup.pointsPerOctave < 1 || setup.pointsPerOctave > 1000)
        throw RoomSettingError("--points-per-octave " + std::to_string(setup.pointsPerOctave) + ": choose 1 to 1000");
    // The negated comparison also refuses a NaN, which compares false with everything; infinity
    // passes it and needs the second test.
    if (!(setup.speedOfSound_mps > 0.0) || !std::isfinite(setup.speedOfSound_mps))
        throw RoomSettingError("--speed-of-sound must be above 0 m/s");
    RoomSpec spec;
    if (setup.size) spec.size = *setup.size;
    if (setup.pair && !setup.size) throw RoomSettingError("--pair needs the room's --size to find its centre line");
    if (setup.pair && !(setup.pair->apart_m > 0.0))
        throw RoomSettingError("--pair: the speakers must stand apart (APART above 0)");
    if (setup.crossover_hz && setup.subs.empty())
        throw RoomSettingError("--crossover hands the low end to the subwoofers: give a --sub too");
    if (setup.subRollOff && setup.subs.empty())
        throw RoomSettingError("--sub-rolloff shapes the subwoofers' low end: give a --sub too");
    spec.speakers = speakersOf(setup);
    // Subwoofers go after every speaker, and their count marks where they begin, which
    // checkPositions uses to tell the two apart.
    for (const SubSetting& sub : setup.subs) spec.speakers.push_back(sub.at);
    spec.subwoofers = setup.subs.size();
    spec.chains = chainsOf(setup);
    spec.seats = setup.seats;
    for (size_t b = 0; b < kBoundaryCount; ++b) spec.absorption[b] = coefficientsOf(setup.absorption[b]);
    spec.order = setup.order.value_or(kEarlyOrder);  // the automatic one is settled later
    spec.exact = setup.exact;
    spec.speedOfSound_mps = setup.speedOfSound_mps;
    spec.frequencies_hz = bandFrequencies(setup.bandLow_hz, setup.bandHigh_hz, setup.pointsPerOctave);
    if (spec.frequencies_hz.size() < 2) {
        // A stream writes 20 as "20", where std::to_string would write "20.000000".
        std::ostringstream s;
        s << "--band " << setup.bandLow_hz << ".." << setup.bandHigh_hz << " at " << setup.pointsPerOctave
          << " points per octave holds fewer than two frequencies";
        throw RoomSettingError(s.str());
    }
    return spec;
}

// Strictly inside on every axis, said in the user's unit; the model checks
// the same again in metres.
void checkInside(const RoomSize& size, const Point& p, const std::string& what, LengthUnit unit) {
    static const char* const axisNames[] = {"x", "y", "z"};
    for (size_t axis = 0; axis < kAxisCount; ++axis) {
        // This has to come first: a NaN would pass both comparisons below as if it were inside.
        if (!std::isfinite(p[axis])) throw RoomSettingError(what + " has a " + axisNames[axis] + " that is not a number");
        if (p[axis] <= 0.0 || p[axis] >= size[axis]) {
            // Chooses the wording only; a position exactly on a wall is refused like one beyond
            // it.
            const bool on = p[axis] == 0.0 || p[axis] == size[axis];
            throw RoomSettingError(what + " at " + axisNames[axis] + " = " + tapeLengthWithUnit(p[axis], unit) +
                                   " is " + (on ? "on a wall" : "outside the room") + " (" + axisNames[axis] +
                                   " must lie between 0 and " + tapeLengthWithUnit(size[axis], unit) +
                                   ", both walls excluded)");
        }
    }
}

// The size is checked before any position, since checkInside measures against it.
void checkPositions(const RoomSpec& spec, LengthUnit unit) {
    static const char* const sizeNames[] = {"width", "length", "height"};
    for (size_t axis = 0; axis < kAxisCount; ++axis)
        if (!(spec.size[axis] > 0.0) || !std::isfinite(spec.size[axis]))
            throw RoomSettingError(std::string("the room's ") + sizeNames[axis] + " " +
                                   tapeLengthWithUnit(spec.size[axis], unit) + " is not positive");
    const size_t mains = spec.speakers.size() - spec.subwoofers;
    // Both kinds are numbered from 1 on their own: with two speakers and one subwoofer, i = 2 is
    // reported as "subwoofer 1".
    for (size_t i = 0; i < spec.speakers.size(); ++i)
        checkInside(spec.size, spec.speakers[i],
                    i < mains ? "speaker " + std::to_string(i + 1) : "subwoofer " + std::to_string(i - mains + 1),
                    unit);
    for (size_t i = 0; i < spec.seats.size(); ++i)
        checkInside(spec.size, spec.seats[i], "seat " + std::to_string(i + 1), unit);
}

} // namespace

// A setup may still be incomplete here: without a size it passes once specOf accepts it, as there
// is no room yet to place anything in.
void checkRoomSetup(const RoomSetup& setup) {
    RoomSpec spec = specOf(setup);
    if (!setup.size) return;
    // The model's own checks, with a speaker and a seat standing in where
    // none is given, at the golden sections of the room, where a position
    // given is most unlikely to stand.
    if (spec.speakers.empty())
        spec.speakers.push_back({spec.size.x_m * 0.381966, spec.size.y_m * 0.381966, spec.size.z_m * 0.381966});
    if (spec.seats.empty())
        spec.seats.push_back({spec.size.x_m * 0.618034, spec.size.y_m * 0.618034, spec.size.z_m * 0.618034});
    checkPositions(spec, setup.unit);
    if (const std::optional<std::string> e = checkRoomSpec(spec)) throw RoomSettingError(*e);
}

// What is missing is refused before the spec is built, so the message asks for the option.
// Subwoofers alone count as a source.
RoomSpec roomSpecOf(const RoomSetup& setup) {
    if (!setup.size) throw RoomSettingError("the room needs its --size X,Y,Z (width, length, height)");
    if (setup.speakers.empty() && !setup.pair && setup.subs.empty())
        throw RoomSettingError("no speaker given: the room needs a --speaker x,y,z, a --pair or a --sub x,y,z");
    if (setup.seats.empty()) throw RoomSettingError("no seat given: the room needs a --seat x,y,z");
    RoomSpec spec = specOf(setup);
    checkPositions(spec, setup.unit);
    if (const std::optional<std::string> e = checkRoomSpec(spec)) throw RoomSettingError(*e);
    // The second argument tells whether the order is automatic, in which case spec.order is still
    // specOf's provisional value.
    if (const std::optional<std::string> e = checkRoomLimits(spec, !setup.order)) throw RoomSettingError(*e);
    return spec;
}

std::optional<OrderChoice> settleOrder(const RoomSetup& setup, RoomSpec& spec, unsigned jobs) {
    if (setup.order) return std::nullopt;
    const OrderChoice choice = chooseOrder(spec, jobs);
    // Written before the check below, so the spec holds the chosen order even when the exact sum
    // refuses it.
    spec.order = choice.order;
    if (spec.exact && spec.order > kMaxImageOrder)
        throw RoomSettingError("--exact: the automatic order is " + std::to_string(spec.order) +
                               ", above the exact sum's limit of " + std::to_string(kMaxImageOrder) +
                               "; give --order or leave --exact out");
    return choice;
}

} // namespace muravel::room
