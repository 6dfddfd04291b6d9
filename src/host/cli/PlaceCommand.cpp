/*
 * Turns typed ranges for a stereo pair and its seat into a grid of placements, has it searched,
 * and writes the best as a table, a CSV or a plot. addPlaceCommand binds the options to one shared
 * struct whose callback enters runPlaceCommand. There placeSetupOf checks the texts and builds a
 * PlaceSetup, settlePlaceOrder fixes an automatic image order, and only then is the model made and
 * searched; the writers read the setup together with the search's summary. Grid lengths stay in
 * the user's unit, and metresPerUnit leads to metres. Bad settings travel as RoomSettingError and
 * end with code 2, later failures with 1.
 */
#include "host/cli/PlaceCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <thread>

#include "host/cli/ProgressBar.h"
#include "host/cli/TextColumns.h"
#include "host/OutputFile.h"
#include "host/cli/Commands.h"
#include "host/cli/OptimizeCommand.h"
#include "host/cli/PlacePlot.h"
#include "host/cli/PlaceSubs.h"
#include "host/cli/RoomFile.h"
#include "host/cli/SearchRun.h"
#include "numbers/RealText.h"
#include "room/LengthText.h"
#include "room/PlacementModel.h"
#include "room/RoomLimits.h"

namespace muravel::host {

namespace {

using room::LeftOut;
using room::LengthRange;
using numbers::fixed;

// Defaults in metres, unlike the grid, which holds lengths in the user's unit. placeSetupOf
// divides them by the metres in one unit: with cm that is 0.05 / 0.01, a step of 5.
constexpr double kDefaultSeatHeight_m = 1.0;
constexpr double kDefaultStep_m = 0.05;
constexpr double kDefaultMinWall_m = 0.2;

// Gives the option and the text as typed, such as --step '0', for the head of an error message.
std::string quoted(std::string_view option, std::string_view text) {
    return std::string(option) + " '" + std::string(text) + "'";
}

// A length in the unit of the search: a bare number as it stands, so that
// the positions the search reports are the numbers typed.
double lengthIn(std::string_view option, std::string_view text, room::LengthUnit unit) {
    // The parser hands back no value for a text it cannot read and leaves the reason in error. The
    // option's name is put before that reason here, because the parser is not told which option
    // the text came from.
    std::string error;
    const std::optional<double> length = room::parseLengthIn(text, unit, error);
    if (!length) throw room::RoomSettingError(std::string(option) + ": " + error);
    return *length;
}

// Splits "A..B" at its "..", or gives A twice for a text without one.
std::pair<std::string_view, std::string_view> rangeEnds(std::string_view text) {
    // The first ".." splits the text, so "0.5..1.2" gives "0.5" and "1.2", while "1...5" gives "1"
    // and ".5". With "5.." the second end is empty and is left for the caller's parser to judge.
    // Both views point into the caller's text, which must outlive them.
    const size_t dots = text.find("..");
    if (dots == std::string_view::npos) return {text, text};
    return {text.substr(0, dots), text.substr(dots + 2)};
}

// Builds one range of the grid from an option's text, in the search's unit. An option that was not
// given is an error here, so callers with an optional range test for it first; what names the
// lengths in that message. A single length such as "1.2" comes back from rangeEnds as both ends
// and makes a range of one value.
LengthRange rangeOf(std::string_view option, const std::optional<std::string>& text, room::LengthUnit unit,
                    double step, std::string_view what) {
    if (!text)
        throw room::RoomSettingError(std::string(option) + " is needed: " + std::string(what) +
                               " to try, as a range LO..HI or one length");
    const auto [firstText, lastText] = rangeEnds(*text);
    LengthRange range{lengthIn(option, firstText, unit), lengthIn(option, lastText, unit), step};
    // A backwards range is refused rather than swapped, and the message offers the ends as typed
    // in the other order: "2..1" is answered with "2..1". The ends may be equal.
    if (range.first > range.last)
        throw room::RoomSettingError(quoted(option, *text) + ": the range runs backwards; give the smaller length first (" +
                               std::string(lastText) + ".." + std::string(firstText) + ")");
    if (range.first == range.last) range.step = 1.0;  // one length: the step does not matter
    return range;
}

// A length of the grid's unit as a tape measure reads it, with its unit.
std::string unitText(double value, room::LengthUnit unit) {
    // The grid holds lengths in the user's unit, but the tape functions take metres and the unit
    // to print in, hence the multiplication.
    return room::tapeLengthWithUnit(value * room::metresPer(unit), unit);
}

// A length of the grid's unit in a table's column, whose heading names the unit.
std::string cellText(double value, room::LengthUnit unit) {
    return room::tapeLength(value * room::metresPer(unit), unit);
}

// Words one reason so that it reads on after a count, as in "12 with the seat not behind the
// speakers". The limits quoted come from the grid itself, so the text shows the values in force,
// defaults included.
std::string leftOutText(LeftOut why, const PlaceSetup& setup) {
    const std::string min = unitText(setup.grid.minWall, setup.unit);
    switch (why) {
    case LeftOut::SpeakerNearBoundary: return "with a speaker nearer than " + min + " to a boundary";
    case LeftOut::SeatNearBoundary: return "with a seat nearer than " + min + " to a boundary";
    case LeftOut::SeatNotBehind: return "with the seat not behind the speakers";
    case LeftOut::Angle:
        return "with the pair outside " + numbers::shortest(setup.grid.angleLow_deg) + " to " +
               numbers::shortest(setup.grid.angleHigh_deg) + " degrees at the seat";
    case LeftOut::None: break;
    }
    // Reached for LeftOut::None, which is no reason to leave a placement out and has no words.
    return "";
}

// Joins the reasons that occurred into one phrase, with counts, and gives an empty string when
// none did; writePlaceTable then drops its line. The array is indexed by LeftOut, and the loop
// starts at 1 to pass over the entry of the placements kept. A new reason needs its own words in
// leftOutText.
std::string leftOutList(const std::array<int64_t, room::kLeftOutKinds>& count, const PlaceSetup& setup) {
    std::string list;
    for (size_t why = 1; why < room::kLeftOutKinds; ++why) {
        if (count[why] == 0) continue;
        if (!list.empty()) list += ", ";
        list += std::to_string(count[why]) + " " + leftOutText(LeftOut(why), setup);
    }
    return list;
}

} // namespace

// Makes a text one word of a POSIX shell, so that a printed command can be pasted as it is. A text
// made up only of letters, digits and the listed signs stays bare; an empty one becomes '' so that
// the option before it keeps its argument.
std::string shellWord(std::string_view text) {
    // The character is taken as unsigned because std::isalnum is undefined for negative values
    // other than EOF, which a plain char outside ASCII may hold.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || std::string_view("+-./,:=_@%").find(char(c)) != std::string_view::npos;
    });
    if (plain) return std::string(text);
    std::string q = "'";
    // No escape works inside single quotes, so a quote closes the word, adds an escaped quote and
    // opens it again: it's becomes 'it'\''s'.
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Repeats the room options given, each with a leading space, so that the result can follow a
// command's name directly. Options not given are left out, and the command printed then falls back
// on the room file or its own defaults just as this search did. Both commands printed under the
// table are built on it.
std::string placeRoomOptionsOf(const PlaceCommandOptions& o, const PlaceSetup& setup) {
    std::string line;
    auto add = [&](std::string_view option, const std::optional<std::string>& value) {
        if (value) line += " " + std::string(option) + " " + shellWord(*value);
    };
    add("--room-file", o.roomFile);
    // The search passed over the room file's subwoofers or filters, so the printed command must
    // pass over them too, or its curve would differ from the one scored.
    if (setup.fileSubsLeftOut) line += " --no-subs";
    add("--size", o.room.size);
    add("--absorption", o.room.absorption);
    // The automatic order as the number it came to, so that the room drawn
    // is the one scored.
    if (setup.automaticOrder) line += " --order " + std::to_string(setup.spec.order);
    else add("--order", o.room.order);
    if (o.room.exact) line += " --exact";
    add("--band", o.room.band);
    if (o.room.pointsPerOctave) line += " --points-per-octave " + std::to_string(*o.room.pointsPerOctave);
    if (o.room.speedOfSound_mps) line += " --speed-of-sound " + numbers::shortest(*o.room.speedOfSound_mps);
    add("--units", o.room.units);
    return line;
}

// Writes a placement as options, in one of two spellings set by prefix and separator: "--" and " "
// give --pair 1,2,1.1 --seat ..., while "--compare " and "=" give --compare pair=1,2,1.1 --compare
// seat=.... The prefix is repeated before every speaker and seat, and each word begins with a
// space.
std::string placementWordsOf(const PlaceSetup& setup, const room::PairPlacement& p, std::string_view prefix,
                             std::string_view separator) {
    // Exact: the room the command draws is the placement scored, to the bit.
    auto point = [&](double a, double b, double c) { return room::exactPointText(a, b, c, setup.unit); };
    std::string words;
    if (setup.grid.sideLeft) {
        // A pair off the centre line: its two speakers where they stand.
        for (const room::Point& speaker : room::speakersOf(setup.grid, p))
            words += " " + std::string(prefix) + "speaker" + std::string(separator) +
                     point(speaker.x_m, speaker.y_m, speaker.z_m);
    } else {
        // A pair on the centre line needs just its front distance, spacing and height; the two
        // speakers follow from these.
        words = " " + std::string(prefix) + "pair" + std::string(separator) + point(p.front_m, p.apart_m, p.height_m);
    }
    for (const room::Point& seat : room::seatsOf(setup.grid, p))
        words += " " + std::string(prefix) + "seat" + std::string(separator) + point(seat.x_m, seat.y_m, seat.z_m);
    return words;
}

namespace {

// `muravel room` with the room as the user gave it, the placement's pair and
// seats in the user's unit.
std::string roomCommandOf(const PlaceCommandOptions& o, const PlaceSetup& setup, const room::PairPlacement& p) {
    return "muravel room" + placeRoomOptionsOf(o, setup) + placementWordsOf(setup, p, "--", " ");
}

// Thrown by a sink whose output failed, to end the search early; the stream
// is bad already, so the writer reports the failure.
struct OutputFailed {};

} // namespace

// Turns the typed options into a checked PlaceSetup or throws RoomSettingError. The order of steps
// matters: the room file is read first and the options laid over it, the unit is known before any
// length is parsed, and the grid is complete before placements are counted. The setup's spec
// describes the first kept placement. With an automatic order that spec is not final until
// settlePlaceOrder has run.
PlaceSetup placeSetupOf(const PlaceCommandOptions& o) {
    PlaceSetup setup;
    // The units given are checked before the room file is read.
    if (o.room.units) room::unitOf(*o.room.units, "--units");
    if (!o.room.speakers.empty() || !o.room.seats.empty() || o.room.pair)
        throw room::RoomSettingError("the search places the speakers and the seats itself; give their ranges instead");
    // The local variable shares its name with the namespace. In front of :: C++ looks up only
    // namespaces, types and templates whose specializations are types, so room::unitOf and the
    // like still mean the namespace.
    room::RoomSetup room;
    // An output named over the room file is refused here, before the file is read and long before
    // anything is written to it; the plot's path below gets the same check.
    if (o.roomFile && o.csvPath)
        if (const std::optional<std::string> refused = outputOverInput("--csv", *o.csvPath, *o.roomFile))
            throw room::RoomSettingError(*refused);
    if (o.roomFile && o.plot.plotPath)
        if (const std::optional<std::string> refused = outputOverInput("--plot", *o.plot.plotPath, *o.roomFile))
            throw room::RoomSettingError(*refused);
    // The file fills the setup before applyTexts lays the options over it. With the two swapped,
    // the file's values would win over what was typed.
    if (o.roomFile) readRoomFile(*o.roomFile, room);
    // The pair alone has no use for these filters, so giving one without --subs is an error rather
    // than an option passed over in silence. Filters that come from the room file are not refused;
    // fileSubsLeftOut records them below.
    if (!o.subs)
        for (const auto& [option, given] : {std::pair{"--crossover", bool(o.room.crossover)},
                                            {"--mains-rolloff", bool(o.room.mainsRollOff)},
                                            {"--sub-rolloff", bool(o.room.subRollOff)}})
            if (given)
                throw room::RoomSettingError(std::string(option) +
                                             " sets the subwoofers' filters: it goes with --subs N");
    room::applyTexts(o.room, room);
    // The search scores the pair alone, as it places it: a room file's
    // subwoofers are not used, nor its crossover and roll-offs but for the
    // subwoofers of --subs.
    setup.fileSubsLeftOut = !o.subs && (!room.subs.empty() || room.crossover_hz || room.mainsRollOff || room.subRollOff);
    room.subs.clear();
    // Copied after the subwoofers are cleared but before the filters are reset: placeSubsOf needs
    // the crossover and roll-offs, while the pair's own search must run without them. Moving this
    // line below the resets would lose the filters for --subs.
    const room::RoomSetup withFilters = room;
    room.crossover_hz.reset();
    room.mainsRollOff.reset();
    room.subRollOff.reset();
    if (!room.size)
        throw room::RoomSettingError("--size is needed: the room's width, length and height, X,Y,Z (or a --room-file)");
    // The search's unit: --units, or the room file's.
    setup.unit = room.unit;
    setup.bandLow_hz = room.bandLow_hz;
    setup.bandHigh_hz = room.bandHigh_hz;

    const room::LengthUnit unit = setup.unit;
    // Metres in one unit, 0.01 for cm. Dividing metres by it gives the grid's unit, multiplying
    // goes back.
    const double perUnit = room::metresPer(unit);
    room::PlacementGrid& g = setup.grid;
    g.room = *room.size;
    g.metresPerUnit = perUnit;
    const double step = o.step ? lengthIn("--step", *o.step, unit) : kDefaultStep_m / perUnit;
    // Written as a negated comparison so that a NaN is refused as well. The default step is above
    // 0, so a step that fails here was typed and o.step holds a text to quote.
    if (!(step > 0.0)) throw room::RoomSettingError(quoted("--step", *o.step) + ": the step must be above 0");
    setup.step = step;
    g.front = rangeOf("--front", o.front, unit, step, "the speakers' distances from the front wall");
    // The spacing comes either from --apart or from both side distances. Giving the two kinds
    // together, or one side alone, is refused, so from here on g.sideLeft being set means that
    // g.sideRight is set as well; later code tests only the first and dereferences both.
    if (o.sideLeft || o.sideRight) {
        if (o.apart) throw room::RoomSettingError("--apart and --side-left/--side-right both set the spacing: give one");
        if (!o.sideLeft || !o.sideRight)
            throw room::RoomSettingError("--side-left and --side-right go together: give both, in place of --apart");
        g.sideLeft = rangeOf("--side-left", o.sideLeft, unit, step, "the left speaker's distances from the left wall");
        g.sideRight =
            rangeOf("--side-right", o.sideRight, unit, step, "the right speaker's distances from the right wall");
        g.apart = {0.0, 0.0, 1.0};  // not used
    } else {
        g.apart = rangeOf("--apart", o.apart, unit, step, "the distances between the two speakers");
    }
    g.height = rangeOf("--height", o.height, unit, step, "the speakers' heights above the floor");
    g.seatFront = rangeOf("--seat-front", o.seatFront, unit, step, "the seat's distances from the front wall");
    // Left unset, the main seat keeps to the pair's centre line and the grid has no range of its
    // own for it. Later code tests g.seatAcross before using the fifth range index.
    if (o.seatAcross)
        g.seatAcross = rangeOf("--seat-across", o.seatAcross, unit, step, "the main seat's distances from the left wall");
    g.seatHeight = o.seatHeight ? lengthIn("--seat-height", *o.seatHeight, unit) : kDefaultSeatHeight_m / perUnit;
    g.minWall = o.minWall ? lengthIn("--min-wall", *o.minWall, unit) : kDefaultMinWall_m / perUnit;
    // Splits the list at its commas: "-0.6,0.6" gives -0.6 and then 0.6. At the last piece find
    // returns npos, which substr takes as the rest of the text, and the loop ends. An empty piece,
    // as after a trailing comma, goes to lengthIn like any other. The main seat is not in this
    // list, so the seats number one more than the offsets.
    if (o.seatOffsets) {
        std::string_view rest = *o.seatOffsets;
        for (;;) {
            const size_t comma = rest.find(',');
            g.seatOffsets.push_back(lengthIn("--seat-offsets", rest.substr(0, comma), unit));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    {
        // A single number sets both ends, so "60" asks for exactly 60 degrees. Only the low end is
        // held to 0 and only the high end to 180; the order check after it bounds the other side
        // of each.
        const auto [lowText, highText] = rangeEnds(o.angle);
        const std::optional<double> low = room::parseNumber(lowText), high = room::parseNumber(highText);
        if (!low || !high || *low < 0.0 || *high > 180.0)
            throw room::RoomSettingError(quoted("--angle", o.angle) + ": give degrees from 0 to 180, LO..HI (50..70)");
        if (*low > *high)
            throw room::RoomSettingError(quoted("--angle", o.angle) + ": the range runs backwards; give the smaller first (" +
                                   std::string(highText) + ".." + std::string(lowText) + ")");
        g.angleLow_deg = *low;
        g.angleHigh_deg = *high;
    }
    // The default metric depends on --subs: seats with it, stddev without. The metric's name is
    // looked up only after this choice, so the default passes through the same check as a typed
    // one.
    const std::string metric = o.metric.value_or(o.subs ? "seats" : "stddev");
    if (!room::placeMetricOf(metric, setup.metric))
        throw room::RoomSettingError(quoted("--metric", metric) + ": choose " + std::string(room::placeMetricNames()));
    if (setup.metric == room::PlaceMetric::Spread && g.seatOffsets.empty())
        throw room::RoomSettingError("--metric spread compares the seats, and there is only one; add seats beside it with "
                               "--seat-offsets");
    // The grid's problems come back as text, empty when there are none. The formatter lets that
    // text give lengths in the user's unit. This runs before the grid is counted or any placement
    // is taken from it.
    if (const std::string problem = room::gridProblem(g, [unit](double v) { return unitText(v, unit); });
        !problem.empty())
        throw room::RoomSettingError(problem);

    // The room's own checks (absorption, order, band) on the first placement
    // the rules keep; a grid they leave empty is refused with their reasons.
    const int64_t total = room::placementCount(g);
    // Counts the placements under each reason, with those that keep to the rules under None. If
    // that count is 0 the search has nothing to score, and the message lists the reasons so that
    // the user can see which rule to loosen. Passing this point guarantees at least one kept
    // placement, which firstKept below and the probes of settlePlaceOrder rely on.
    const std::array<int64_t, room::kLeftOutKinds> counted = room::countLeftOut(g);
    const int64_t kept = counted[size_t(LeftOut::None)];
    if (kept == 0)
        throw room::RoomSettingError("no placement of the " + std::to_string(total) + " of the ranges keeps to the rules: " +
                               leftOutList(counted, setup) + "; widen the ranges, lower --min-wall or widen --angle");
    const int64_t first = room::firstKept(g);
    const room::PairPlacement p = room::placementAt(g, first);
    const auto speakers = room::speakersOf(g, p);
    // The placement goes in as two speakers at explicit points. The pair is reset because a room
    // file may have brought one, which would otherwise stand beside these speakers.
    room.speakers.assign(speakers.begin(), speakers.end());
    room.pair.reset();
    room.seats = room::seatsOf(g, p);
    setup.spec = room::roomSpecOf(room);
    setup.kept = kept;
    setup.automaticOrder = !room.order;
    // Comes last of the settings because placeSubsOf is handed the setup as filled so far, along
    // with the room that still has its filters.
    if (o.subs) setup.subs = placeSubsOf(o, withFilters, setup);
    // A fixed order is held to the limit here; the automatic one once it is
    // chosen, for the few placements it is chosen on cost little.
    if (!setup.automaticOrder) {
        checkSearchTerms(setup);
        checkSubTerms(setup);
    }
    return setup;
}

// Refuses a search whose work exceeds kMostTerms: the terms of one placement's response times the
// placements kept. The product is taken in double, as a large grid at a high order could overflow
// an integer. A search exactly at the limit passes. The spec's order must be the final one, so an
// automatic order is checked only once it is chosen.
void checkSearchTerms(const PlaceSetup& setup) {
    const room::RoomSpec& spec = setup.spec;
    if (const double terms = double(setup.kept) * room::responseTerms(spec); terms > room::kMostTerms) {
        std::ostringstream s;
        s << "the search would take " << terms << " terms (" << setup.kept << " placements x 2 speakers x "
          << spec.seats.size() << (spec.seats.size() == 1 ? " seat" : " seats") << " at "
          << (setup.automaticOrder ? "the automatic order " : "order ") << spec.order << ", "
          << spec.frequencies_hz.size() << " frequencies), more than the " << room::kMostTerms
          << " one search may take; take a larger --step, narrower ranges, fewer frequencies or a lower --order";
        throw room::RoomSettingError(s.str());
    }
}

// Replaces an automatic order by a number, the same for every placement, so that scores can be
// compared. It asks chooseOrder about up to three placements and keeps the highest answer, then
// makes the checks that placeSetupOf put off. With a fixed order it does nothing. It throws
// RoomSettingError when the chosen order makes the search too large or is beyond what an exact sum
// allows.
void settlePlaceOrder(PlaceSetup& setup, unsigned jobs) {
    if (!setup.automaticOrder) return;
    const room::PlacementGrid& g = setup.grid;
    const int64_t total = room::placementCount(g);
    // Walks from i in steps of +1 or -1 to the nearest placement that keeps to the rules. With
    // none in that direction it returns an index just outside the grid, -1 or total.
    const auto kept = [&](int64_t i, int step) {
        while (i >= 0 && i < total && room::leftOutOf(g, room::placementAt(g, i)) != LeftOut::None) i += step;
        return i;
    };
    // The first kept placement, the first at or after the middle, and the last. The outer two
    // exist because placeSetupOf refuses a grid with none kept. The middle one may run off the
    // end: with 100 placements of which 10 to 30 are kept, the walk from 50 ends at 100 and probe
    // 10 is used in its place.
    int64_t probes[] = {kept(0, 1), kept(total / 2, 1), kept(total - 1, -1)};
    if (probes[1] >= total) probes[1] = probes[0];
    std::optional<room::OrderChoice> highest;
    for (const int64_t i : probes) {
        room::RoomSpec probe = setup.spec;
        const room::PairPlacement p = room::placementAt(g, i);
        const auto speakers = room::speakersOf(g, p);
        probe.speakers.assign(speakers.begin(), speakers.end());
        probe.seats = room::seatsOf(g, p);
        const room::OrderChoice choice = room::chooseOrder(probe, jobs);
        // A later probe wins by a higher order, or by not having converged where the one held had.
        // At equal orders an unconverged choice therefore stays, and runPlaceCommand can tell the
        // user about it.
        if (!highest || choice.order > highest->order || (!choice.converged && highest->converged)) highest = choice;
    }
    setup.choice = highest;
    setup.spec.order = highest->order;
    // The order must be in the spec before these calls, since the number of terms depends on it.
    checkSearchTerms(setup);
    checkSubTerms(setup);
    if (setup.spec.exact && setup.spec.order > room::kMaxImageOrder)
        throw room::RoomSettingError("--exact: the automatic order is " + std::to_string(setup.spec.order) +
                                     ", above the exact sum's limit of " + std::to_string(room::kMaxImageOrder) +
                                     "; give --order or leave --exact out");
}

// The names must match placementCsvCells cell for cell: side_left and side_right take the place of
// apart, and seat_across is added only when the grid has that range.
std::string placementCsvHeading(const PlaceSetup& setup) {
    return std::string(setup.grid.sideLeft ? "front,side_left,side_right,height,seat_front"
                                           : "front,apart,height,seat_front") +
           (setup.grid.seatAcross ? ",seat_across" : "");
}

// Splits a grid index into one index per range: front, spacing, height, seat front and seat
// across. For a pair set by its side distances the second index stands for both sides at once, and
// sideIndicesOf splits it further. Values are written in the grid's unit in their shortest form,
// not rounded as in the table.
std::string placementCsvCells(const PlaceSetup& setup, int64_t index) {
    const auto at = room::rangeIndicesAt(setup.grid, index);
    const room::PlacementGrid& g = setup.grid;
    std::string cells = numbers::shortest(g.front.at(at[0])) + ',';
    if (g.sideLeft) {
        const auto side = room::sideIndicesOf(g, at[1]);
        cells += numbers::shortest(g.sideLeft->at(side[0])) + ',' + numbers::shortest(g.sideRight->at(side[1])) + ',';
    } else {
        cells += numbers::shortest(g.apart.at(at[1])) + ',';
    }
    cells += numbers::shortest(g.height.at(at[2])) + ',' + numbers::shortest(g.seatFront.at(at[3]));
    if (g.seatAcross) cells += ',' + numbers::shortest(g.seatAcross->at(at[4]));
    return cells;
}

void writePlaceCsvHeader(std::ostream& out, const PlaceSetup& setup) {
    out << placementCsvHeading(setup) << ",score";
    // The main seat is seat1 and the offsets follow in the order given. With two offsets and the
    // pair on the centre line that makes four placement columns, the score and three times four
    // seat columns, 17 in all.
    for (size_t seat = 1; seat <= 1 + setup.grid.seatOffsets.size(); ++seat) {
        const std::string s = "seat" + std::to_string(seat);
        out << ',' << s << "_lowest_db," << s << "_lowest_hz," << s << "_highest_db," << s << "_highest_hz";
    }
    out << '\n';
}

// Writes the cells in the order writePlaceCsvHeader names them. A seat's extremes hold positions
// in the list of frequencies, not Hz, so they are looked up in the spec.
void writePlaceCsvRow(std::ostream& out, const PlaceSetup& setup, const room::ScoredPlacement& placement) {
    const std::vector<double>& f = setup.spec.frequencies_hz;
    out << placementCsvCells(setup, placement.index) << ',' << numbers::shortest(placement.score_db);
    for (const room::SeatExtremes& e : placement.seats)
        out << ',' << numbers::shortest(e.lowest_db) << ',' << numbers::shortest(f[e.lowestPoint]) << ','
            << numbers::shortest(e.highest_db) << ',' << numbers::shortest(f[e.highestPoint]);
    out << '\n';
}

// Writes the summary, the table of the best, advice on ranges that may be too narrow, and two
// commands to paste. Every line up to the table is written even when nothing was scored; what
// comes after it needs a best placement. The frequencies must not be empty, as the first and last
// are printed.
void writePlaceTable(std::ostream& out, const PlaceCommandOptions& o, const PlaceSetup& setup,
                     const room::SearchSummary& summary) {
    const room::PlacementGrid& g = setup.grid;
    const room::RoomSpec& spec = setup.spec;
    const std::string unit(room::lengthUnitName(setup.unit));
    const std::string metric(room::placeMetricName(setup.metric));
    const size_t seats = 1 + g.seatOffsets.size();
    const double perUnit = g.metresPerUnit;

    out << "Best " << summary.best.size() << " of " << summary.scored << " placements by " << metric
        << " of the level from " << fixed(spec.frequencies_hz.front(), 1) << " to "
        << fixed(spec.frequencies_hz.back(), 1) << " Hz (" << spec.frequencies_hz.size() << " frequencies), "
        << seats << (seats == 1 ? " seat" : " seats") << "\n";
    out << "Room " << room::tapeLength(g.room.x_m, setup.unit) << " x " << room::tapeLength(g.room.y_m, setup.unit)
        << " x " << room::tapeLengthWithUnit(g.room.z_m, setup.unit) << ", images to order " << spec.order
        << (setup.choice ? (setup.choice->converged ? " (automatic)" : " (the limit, not converged)") : "")
        << (spec.exact ? ", summed exactly" : "") << "\n";
    // Builds one sentence about the seats, numbering the main one 1. Two offsets D1 and D2 read ",
    // 2 at D1 and 3 at D2 beside it"; a single one is joined by "and" alone.
    out << "Seats " << unitText(g.seatHeight, setup.unit) << " high: the main one "
        << (g.seatAcross ? "at --seat-across from the left wall"
                         : g.sideLeft ? "on the pair's centre line" : "on the centre line");
    for (size_t s = 0; s < g.seatOffsets.size(); ++s)
        out << (s + 1 == g.seatOffsets.size() ? " and " : ", ") << s + 2 << " at "
            << unitText(g.seatOffsets[s], setup.unit);
    out << (g.seatOffsets.empty() ? "" : " beside it") << "\n";
    if (const std::string left = leftOutList(summary.leftOut, setup); !left.empty())
        out << "Left out of the grid's " << summary.gridSize << ": " << left << "\n";
    const double seconds = std::chrono::duration<double>(summary.elapsed).count();
    const unsigned jobs = summary.threads;
    out << "Searched in " << fixed(seconds, 1) << " s on " << jobs << (jobs == 1 ? " thread" : " threads");
    // The rate is left out when no time was measured, which would otherwise divide by zero.
    if (seconds > 0.0) out << ", " << std::llround(double(summary.scored) / seconds) << " placements a second";
    out << "\n\n";

    // The columns start as the seven of a centred pair and are then adjusted, and each row's cells
    // go through the same insertions in the same order. Across must go in at 5, behind the seat,
    // before the side distances split the spacing at 2 and 3. The other way round, position 5
    // would fall between height and seat.
    std::vector<Column> columns{{"rank", "", false, {}},  {"front", unit, false, {}}, {"apart", unit, false, {}},
                                {"height", unit, false, {}}, {"seat", unit, false, {}}, {"angle", "deg", false, {}},
                                {metric, "dB", false, {}}};
    // The seat's distance from the left wall beside its distance from the front.
    if (g.seatAcross) columns.insert(columns.begin() + 5, Column{"across", unit, false, {}});
    // Each speaker's distance to its side wall in place of the spacing.
    if (g.sideLeft) {
        columns[2] = Column{"left", unit, false, {}};
        columns.insert(columns.begin() + 3, Column{"right", unit, false, {}});
    }
    // Adds four columns per seat. The number after lowest and highest is left out when there is
    // only one seat.
    for (size_t s = 0; s < seats; ++s) {
        const std::string n = seats == 1 ? "" : " " + std::to_string(s + 1);
        for (const auto& [heading, u] : {std::pair{"lowest" + n, "dB"}, {"at", "Hz"}, {"highest" + n, "dB"}, {"at", "Hz"}})
            columns.push_back({heading, u, false, {}});
    }
    for (size_t rank = 0; rank < summary.best.size(); ++rank) {
        const room::ScoredPlacement& best = summary.best[rank];
        const auto at = room::rangeIndicesAt(g, best.index);
        // With side distances the spacing cell is a placeholder: it is filled from the unused
        // apart range and overwritten below by the left speaker's distance.
        std::vector<std::string> cells{std::to_string(rank + 1),
                                       cellText(g.front.at(at[0]), setup.unit),
                                       cellText(g.apart.at(at[1]), setup.unit),
                                       cellText(g.height.at(at[2]), setup.unit),
                                       cellText(g.seatFront.at(at[3]), setup.unit),
                                       fixed(room::pairAngle_deg(g, best.placement), 1),
                                       fixed(best.score_db, 2)};
        if (g.seatAcross) cells.insert(cells.begin() + 5, cellText(g.seatAcross->at(at[4]), setup.unit));
        if (g.sideLeft) {
            const auto side = room::sideIndicesOf(g, at[1]);
            cells[2] = cellText(g.sideLeft->at(side[0]), setup.unit);
            cells.insert(cells.begin() + 3, cellText(g.sideRight->at(side[1]), setup.unit));
        }
        for (const room::SeatExtremes& e : best.seats) {
            cells.push_back(fixed(e.lowest_db, 2));
            cells.push_back(fixed(spec.frequencies_hz[e.lowestPoint], 1));
            cells.push_back(fixed(e.highest_db, 2));
            cells.push_back(fixed(spec.frequencies_hz[e.highestPoint], 1));
        }
        // Takes one cell for every column, so a row must have as many cells as there are columns.
        // A column added above needs its cell added at the same place in this loop.
        for (size_t i = 0; i < columns.size(); ++i) columns[i].cells.push_back(cells[i]);
    }
    writeColumns(out, columns);
    // Everything below reads the first of the best, which does not exist here.
    if (summary.best.empty()) return;

    // A best placement at the end of a range may have a better one beyond it,
    // unless a boundary (--min-wall) holds the range there.
    const room::ScoredPlacement& best = summary.best.front();
    const auto at = room::rangeIndicesAt(g, best.index);
    const double minWall_m = g.minWall * perUnit;
    // One range to test for a best placement at its end. The index counts steps in the range,
    // while the limits are in metres.
    struct Edge {
        const char* option;
        const LengthRange* range;
        int64_t index;
        double lowLimit_m, highLimit_m;  // the farthest the walls let the range go
    };
    // A null range marks an option not in use in this search, and the loop passes over it. The
    // spacing of a centred pair can grow until both speakers reach --min-wall: in a room 4 m wide
    // with 0.2 m kept free, up to 3.6 m.
    const Edge edges[] = {
        {"--front", &g.front, at[0], minWall_m, g.room.y_m - minWall_m},
        {"--apart", g.sideLeft ? nullptr : &g.apart, at[1], 0.0, g.room.x_m - 2.0 * minWall_m},
        {"--side-left", g.sideLeft ? &*g.sideLeft : nullptr, room::sideIndicesOf(g, at[1])[0], minWall_m, g.room.x_m},
        {"--side-right", g.sideRight ? &*g.sideRight : nullptr, room::sideIndicesOf(g, at[1])[1], minWall_m, g.room.x_m},
        {"--height", &g.height, at[2], minWall_m, g.room.z_m - minWall_m},
        {"--seat-front", &g.seatFront, at[3], minWall_m, g.room.y_m - minWall_m},
        {"--seat-across", g.seatAcross ? &*g.seatAcross : nullptr, at[4], minWall_m, g.room.x_m - minWall_m},
    };
    bool first = true;
    for (const Edge& e : edges) {
        // A single length was the user's choice and lies at both of its ends, so it calls for no
        // advice.
        if (!e.range || e.range->fixed()) continue;
        const bool low = e.index == 0, high = e.index == e.range->count() - 1;
        if (!low && !high) continue;
        const double value = e.range->at(e.index);
        // Compares in metres, with a billionth of a metre to spare, because converting the unit
        // may round: 20 cm times 0.01 need not equal 0.2 m to the last bit. An index that is both
        // first and last is treated as the low end.
        const bool held = low ? value * perUnit <= e.lowLimit_m + 1e-9 : value * perUnit >= e.highLimit_m - 1e-9;
        out << (first ? "\n" : "") << "The best lies at the " << (low ? "low" : "high") << " end of " << e.option
            << " (" << unitText(value, setup.unit) << "): "
            << (held ? "the walls and --min-wall hold it there"
                     : std::string("a better placement may lie beyond it; let the range grow"))
            << "\n";
        first = false;
    }
    const std::string room = roomCommandOf(o, setup, best.placement);
    // The first command draws the best placement. The second leaves capitals and x,y,z for the
    // user's own placement to be filled in and adds the best one through --compare.
    out << "\nThe curve of the best: " << room << " --png best.png\n";
    out << "Beside a placement of yours: muravel room" << placeRoomOptionsOf(o, setup)
        << " --pair FRONT,APART,HEIGHT --seat x,y,z" << placementWordsOf(setup, best.placement, "--compare ", "=")
        << " --png both.png\n";
}

// Runs the command from options to exit code: 2 when a setting is refused, before any search, and
// 1 when the search or an output fails. Results go to out, while messages and the progress bar go
// to err, so a CSV sent to standard output is not mixed with them.
int runPlaceCommand(const PlaceCommandOptions& options, std::ostream& out, std::ostream& err, bool progressOnErr) {
    PlaceSetup setup;
    SearchRun run;
    PlacePlot plot;
    try {
        setup = placeSetupOf(options);
        run = searchRunOf<room::RoomSettingError>(options);
        plot = placePlotOf(options, setup);
    } catch (const room::RoomSettingError& error) {
        err << "muravel place: " << error.what() << '\n';
        return 2;
    }
    const size_t top = run.top;
    const unsigned jobs = run.jobs;
    try {
        // Needs the number of threads, as choosing the order is itself computed on them, and must
        // come before the model is made from the spec. Its refusals are bad settings too and end
        // with the same code as those above.
        settlePlaceOrder(setup, jobs);
    } catch (const room::RoomSettingError& error) {
        err << "muravel place: " << error.what() << '\n';
        return 2;
    }
    // An order that did not converge is a note, not a failure; the search goes on with the order
    // chosen.
    if (setup.choice && !setup.choice->converged)
        err << "muravel place: " << room::convergenceNote(*setup.choice) << '\n';

    ProgressBar bar(err, progressOnErr);
    const auto progress = [&](int64_t done, int64_t total, auto elapsed) { bar.update(done, total, elapsed); };

    // Without --top the CSV holds every placement in the order of the grid,
    // written while the search runs; with it, the best, best first.
    // With --subs the CSV is the subwoofers' (after the pair's search).
    const bool subs = bool(setup.subs);
    const bool csvToOut = options.csvPath && *options.csvPath == "-";
    const bool pairCsv = options.csvPath && !subs;
    // Streaming applies only to the pair's CSV without --top. With --csv - and --subs neither
    // branch below writes the pair's results to out, which is left to runPlaceSubs.
    const bool stream = pairCsv && !options.top;
    try {
        const room::PlacementModel model = room::makePlacementModel(setup.spec);
        room::RoomSearch search;
        search.grid = setup.grid;
        search.metric = setup.metric;
        search.frequencies = model.frequencies();
        search.top = top;
        const room::PlacementLevelsFactory levels = room::roomLevels(search.grid, model);
        room::SearchSummary summary;
        // Writes the CSV in either mode. When streaming, the search itself runs inside this call
        // and fills summary, which the table, the subwoofers and the plot read afterwards.
        // Otherwise summary must be filled before the call.
        auto writeCsv = [&](std::ostream& csv) {
            writePlaceCsvHeader(csv, setup);
            if (!stream) {
                for (const room::ScoredPlacement& p : summary.best) writePlaceCsvRow(csv, setup, p);
                return;
            }
            summary = room::searchRoom(
                search, levels, jobs,
                [&](const room::ScoredPlacement& p) {
                    writePlaceCsvRow(csv, setup, p);
                    // Checked after every row, so that a full disk or a closed pipe ends the
                    // search at once instead of after the whole grid.
                    if (!csv) throw OutputFailed{};
                },
                progress);
        };
        // Without streaming the search comes first, with an empty sink, since the best are not
        // known until it ends.
        if (!stream) summary = room::searchRoom(search, levels, jobs, {}, progress);
        if (csvToOut && pairCsv) {
            // Nothing more is done about the failure here: out stays bad, and the test after the
            // flush reports it. As searchRoom did not return, summary was not assigned.
            try {
                writeCsv(out);
            } catch (const OutputFailed&) {
            }
        } else if (!csvToOut) {
            if (pairCsv) {
                // Nothing is thrown through the writer: a failure of the
                // search makes the stream bad, so the writer keeps no part of
                // the file, and is what is reported, not the stream it spoilt.
                std::exception_ptr failure;
                try {
                    writeOutputFile(*options.csvPath, [&](std::ostream& csv) {
                        try {
                            writeCsv(csv);
                        } catch (const OutputFailed&) {
                            // The stream is bad: the writer reports why.
                        } catch (...) {
                            // The exception is kept as it was thrown, type included, so that
                            // running out of memory during a streamed search still reaches the
                            // bad_alloc handler below with its own advice.
                            failure = std::current_exception();
                            csv.setstate(std::ios::badbit);
                        }
                    });
                } catch (...) {
                    // With no failure of the search on record, the error is the writer's own and
                    // is passed on. Otherwise it only follows from the bad stream, and the
                    // search's failure is rethrown after the block.
                    if (!failure) throw;
                }
                if (failure) std::rethrow_exception(failure);
            }
            // Comes after the file is written, so a CSV that fails leaves no table on standard
            // output. With the CSV on standard output there is no table at all.
            writePlaceTable(out, options, setup, summary);
        }
        // The subwoofers are placed for the single best pair, so this waits for the finished
        // search.
        if (subs && !summary.best.empty())
            runPlaceSubs(options, setup, summary.best.front(), out, err, progressOnErr, jobs, top, bool(options.top));
        if (plot.request.plotPath && !summary.best.empty())
            writePlacePlot(plot, setup, summary.best.front().placement);
        // Output still in a buffer has not failed yet. Flushing first lets the test below see a
        // late failure and end with 1 instead of reporting success.
        out.flush();
        if (!out) throw std::runtime_error("cannot write to standard output");
    } catch (const std::bad_alloc&) {
        // Sets the bar to done before the message, as both write to err.
        bar.update(1, 1, {});
        // Caught ahead of std::exception, its base, to name what the memory went on: the order,
        // the threads and the placements kept.
        err << "muravel place: not enough memory to search at image order " << setup.spec.order << " on " << jobs
            << (jobs == 1 ? " thread" : " threads") << ", keeping the best " << top
            << "; ask for fewer with --jobs or --top, or a lower --order\n";
        return 1;
    } catch (const std::exception& error) {
        bar.update(1, 1, {});
        err << "muravel place: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

// Registers the subcommand. CLI11 keeps references to the members bound here and writes to them
// while parsing, after this function has returned, so the struct is shared and the callback's copy
// of the pointer keeps it alive. Most values are bound as text and read by placeSetupOf and its
// helpers, which gives a bad one the command's own message and exit code 2.
void addPlaceCommand(CLI::App& app) {
    auto o = std::make_shared<PlaceCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "place", "Find where a stereo pair and its seat go in a room: score every placement of a grid of the "
                 "speakers' distance from the front wall, their spacing and height and the seat's distance by how "
                 "evenly the room plays the bass at the seats, and list the best");
    command->add_option("--size", o->room.size, "The room's width, length and height: X,Y,Z")->type_name("X,Y,Z");
    command->add_option("--absorption", o->room.absorption,
                        "The boundaries' absorption as for muravel room: one value or material for all six, or "
                        "NAME=VALUE pairs with NAME left, right, front, back, floor, ceiling or walls; a number from "
                        "0 to 1 or a material (" + room::materialList() + "); 0.1 where left out")
        ->type_name("NAME=A,...");
    command->add_option("--order", o->room.order,
                        "Image sources up to this many reflections, 0 to " + std::to_string(room::kMaxOrder) +
                            ", or auto (the default): the order `muravel room` would choose, the highest of the "
                            "first, middle and last placement")
        ->type_name("auto|N");
    command->add_flag("--exact", o->room.exact,
                      "Sum every image term by term at every frequency (orders up to " +
                          std::to_string(room::kMaxImageOrder) + "), as `muravel room --exact` does");
    command->add_option("--band", o->room.band, "The band scored, Hz (default 20..300)")->type_name("LO..HI");
    // This and the speed of sound are bound as numbers, so CLI11 itself refuses a text that is not
    // one, before the callback runs.
    command->add_option("--points-per-octave", o->room.pointsPerOctave, "Frequencies per octave (default 24)")
        ->type_name("P");
    command->add_option("--speed-of-sound", o->room.speedOfSound_mps, "Metres per second (default 343)")->type_name("C");
    command->add_option("--units", o->room.units, "Unit of lengths given without one, and of the results: m (the "
                                                   "default, or the room file's), cm, mm, ft or in")
        ->type_name("UNIT");
    command->add_option("--room-file", o->roomFile, "Read the room from a TOML file of `muravel room --save`; "
                                                     "options given here win (its speakers, subwoofers and seats are not used, nor its crossover "
                                                     "and roll-offs but with --subs)")
        ->type_name("FILE");
    command->add_option("--front", o->front, "The speakers' distances from the front wall to try: LO..HI or one")
        ->type_name("RANGE");
    command->add_option("--apart", o->apart, "Distances between the two speakers")->type_name("RANGE");
    command->add_option("--side-left", o->sideLeft,
                        "In place of --apart, for a pair off the centre line: the left speaker's distances from the "
                        "left wall (give --side-right too); the seat stays on the pair's own centre line unless "
                        "--seat-across moves it")
        ->type_name("RANGE");
    command->add_option("--side-right", o->sideRight, "The right speaker's distances from the right wall")
        ->type_name("RANGE");
    command->add_option("--height", o->height, "The speakers' heights above the floor")->type_name("RANGE");
    command->add_option("--seat-front", o->seatFront, "The main seat's distances from the front wall")
        ->type_name("RANGE");
    command->add_option("--seat-height", o->seatHeight, "The ears' height at every seat (default 1.0 m)")
        ->type_name("H");
    command->add_option("--seat-across", o->seatAcross,
                        "The main seat's distances from the left wall to try, LO..HI or one (default: on the "
                        "pair's centre line); the seats of --seat-offsets stay beside it")
        ->type_name("RANGE");
    command->add_option("--seat-offsets", o->seatOffsets,
                        "More seats beside the main one, this far across from it (a sofa: -0.6,0.6)")
        ->type_name("D1,D2,...");
    command->add_option("--step", o->step, "Between the lengths tried in every range (default 0.05 m)")
        ->type_name("S");
    // The angle has a default in the struct, which capture_default_str copies into the help; it
    // must be set before this call.
    command->add_option("--angle", o->angle, "The angle the pair spans at the main seat, degrees, seen from above")
        ->type_name("LO..HI")
        ->capture_default_str();
    command->add_option("--min-wall", o->minWall,
                        "The nearest a speaker or a seat may come to a wall, the floor or the ceiling (default 0.2 m)")
        ->type_name("D");
    command->add_option("--metric", o->metric,
                        "Score in dB, lower is better: stddev (each seat's standard deviation of the level over "
                        "the band, the mean over the seats; the default), spread (the standard deviation across "
                        "the seats, the mean over the band), seats (spread plus stddev: every seat alike and each "
                        "flat; the default with --subs), range (highest minus lowest level) or notch (the deepest "
                        "dip below the mean), these two the mean over the seats")
        ->type_name("NAME");
    command->add_option("--top", o->top, "List the N best placements (default 10); with --csv, write only those")
        ->type_name("N");
    command->add_option("--csv", o->csvPath,
                        "Write the scored placements to FILE (- for standard output, in place of the table): "
                        "front, apart, height, seat_front in the unit of --units, the score, and each seat's lowest "
                        "and highest level and their frequencies; every placement in grid order (the seat distance "
                        "running fastest), or with --top the best N, best first")
        ->type_name("FILE");
    addPlotOptions(*command, o->plot, "Smooth the plotted levels to 1/3, 1/6, 1/12 or 1/24 octave (a power "
                                      "average); the search scores the levels as they are");
    command->add_option("--start", o->start,
                        "A starting placement to draw beside the best with --plot, dashed: the speakers' distance "
                        "from the front wall, their spacing and height, the seat's distance (and, with "
                        "--seat-across, the seat's distance from the left wall)")
        ->type_name("FRONT,APART,HEIGHT,SEAT_FRONT[,SEAT_ACROSS]");
    command->add_option("--jobs", o->jobs, "Threads to search with (default: one per hardware thread)")->type_name("N");
    command->add_option("--subs", o->subs,
                        "Then place N subwoofers (1 to 4) for the best placement: every combination of N of the "
                        "--sub-positions, each subwoofer's gain (-10 to +6 dB), delay (0 to 20 ms) and polarity "
                        "chosen for the lowest --metric (seats unless given) over --sub-band at every seat; the "
                        "table lists the best combinations, --csv writes them in place of the placements")
        ->type_name("N");
    command->add_option("--sub-positions", o->subPositions,
                        "Where a subwoofer may go, --min-wall from the walls: corners, midwalls (the middle of "
                        "each wall), both, or grid (along all four walls, --step apart)")
        ->type_name("corners|midwalls|both|grid")
        ->capture_default_str();
    command->add_option("--sub-height", o->subHeight, "The subwoofers' drivers' height above the floor (default 0.3 m)")
        ->type_name("H");
    command->add_option("--sub-band", o->subBand, "The band the subwoofers are scored over, Hz")
        ->type_name("LO..HI")
        ->capture_default_str();
    command->add_option("--crossover", o->room.crossover,
                        "With --subs: cross the pair to the subwoofers at F Hz, as muravel room --crossover")
        ->type_name("F");
    command->add_option("--mains-rolloff", o->room.mainsRollOff,
                        "With --subs: the pair's low end, as muravel room --mains-rolloff")
        ->type_name("F3[,Q]|ported:F3");
    command->add_option("--sub-rolloff", o->room.subRollOff,
                        "With --subs: the subwoofers' low end, as muravel room --sub-rolloff")
        ->type_name("F3[,Q]|ported:F3");
    command->footer("The speakers stand at the front distance, on either side of the room's centre line, the main "
                    "seat on that line; a placement is left out when a speaker or seat comes nearer than --min-wall "
                    "to a boundary, the seat is not behind the speakers, or the pair spans an angle outside "
                    "--angle at the seat. Each is scored on the levels `muravel room` gives at the band's "
                    "frequencies, both speakers playing. " +
                    room::roomLimitsText() + " A search takes the same terms, over all its placements.\n");
    // Runs once the subcommand has been parsed. A code other than 0 leaves as CLI::RuntimeError,
    // which carries it to the code that catches the parser's errors; 0 returns as usual. The
    // progress bar is asked for only when standard error is a terminal.
    command->callback([o] {
        const int code = runPlaceCommand(*o, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace muravel::host
