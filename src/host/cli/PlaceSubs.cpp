/*
 * Places and tunes subwoofers for the one best placement of the speaker pair, then writes the
 * combinations as a table, a CSV or both. placeSubsOf turns the option texts into checked settings
 * and candidate positions, which the other functions read from setup.subs; checkSubTerms refuses a
 * table too large to compute. runPlaceSubs computes the pressures of the pair and the candidates
 * once, searches the combinations on that table and hands the summary to the writers. Results
 * refer to each other by index: ranking into scored, and a combination's positions into
 * table.positions. Heights and wall distances are held in the user's unit, points in metres.
 */
#include "host/cli/PlaceSubs.h"

#include <chrono>
#include <exception>
#include <ostream>
#include <sstream>

#include "host/OutputFile.h"
#include "host/cli/ProgressBar.h"
#include "host/cli/SearchRun.h"
#include "host/cli/TextColumns.h"
#include "numbers/RealText.h"
#include "room/LengthText.h"
#include "room/RoomLimits.h"
#include "room/SubSearch.h"
#include "room/Units.h"

namespace muravel::host {

namespace {

using numbers::fixed;
using room::RoomSettingError;

std::string quoted(std::string_view option, std::string_view text) {
    return std::string(option) + " '" + std::string(text) + "'";
}

// A new layout needs its words here: a value without a case falls out of the switch and gives an
// empty text in the table's heading.
std::string layoutWords(room::SubLayout layout) {
    switch (layout) {
    case room::SubLayout::Corners: return "the corners";
    case room::SubLayout::Midwalls: return "the middles of the walls";
    case room::SubLayout::Both: return "the corners and the middles of the walls";
    case room::SubLayout::Grid: return "along the walls";
    }
    return "";
}

// "sealed, -3 dB at 45 Hz (Q 0.707)", "ported, -3 dB at 25 Hz".
std::string rollOffWords(const room::RollOff& r) {
    // The Q is written for a sealed roll-off only; the ported text gives just the corner
    // frequency.
    if (r.kind == room::RollOff::Kind::Ported) return "ported, -3 dB at " + numbers::shortest(r.f3_hz) + " Hz";
    return "sealed, -3 dB at " + numbers::shortest(r.f3_hz) + " Hz (Q " + fixed(r.q, 3) + ")";
}

// What a score means, for the table's heading.
std::string metricMeaning(room::PlaceMetric metric) {
    switch (metric) {
    case room::PlaceMetric::Seats:
        return "the standard deviation of the level across the seats, the mean over the band, plus each seat's "
               "standard deviation over the band, the mean over the seats";
    case room::PlaceMetric::StdDev: return "each seat's standard deviation over the band, the mean over the seats";
    case room::PlaceMetric::Spread:
        return "the standard deviation of the level across the seats, the mean over the band";
    case room::PlaceMetric::Range: return "each seat's highest level minus its lowest, the mean over the seats";
    case room::PlaceMetric::Notch: return "each seat's deepest dip below its mean level, the mean over the seats";
    }
    return "";
}

// The room of the subwoofers: the pair and seats of the placement, the
// subwoofers' band and the search's order; the subwoofers' filters apart.
struct SubRoom {
    // The room with the pair as its only speakers; no candidate position is in it.
    room::RoomSpec spec;
    // The filter chain for the subwoofers, handed to makeSubPressureTable beside the room. It
    // stays at its default when the room has no chains.
    room::SourceChain filters;
};

SubRoom subRoomOf(const PlaceSetup& setup, const room::PairPlacement& placement) {
    const PlaceSubs& subs = *setup.subs;
    room::RoomSetup r = subs.room;
    const auto speakers = room::speakersOf(setup.grid, placement);
    r.speakers.assign(speakers.begin(), speakers.end());
    r.pair.reset();
    r.seats = room::seatsOf(setup.grid, placement);
    r.bandLow_hz = subs.bandLow_hz;
    r.bandHigh_hz = subs.bandHigh_hz;
    // The order comes from the search's spec, not from the options, because an automatic order is
    // settled there.
    r.order = setup.spec.order;
    // One subwoofer for its chain, as the room makes it; taken off again.
    r.subs = {room::SubSetting{subs.positions.front()}};
    SubRoom sub{room::roomSpecOf(r), {}};
    // The subwoofer comes last in the chains and in the speakers, so taking off the back leaves
    // the pair's entries. The test matters because pop_back on an empty vector is undefined.
    if (!sub.spec.chains.empty()) {
        sub.filters = sub.spec.chains.back();
        sub.spec.chains.pop_back();
    }
    sub.spec.speakers.pop_back();
    sub.spec.subwoofers = 0;
    return sub;
}

// --sub x,y,z[,gain=DB][,delay=MS][,invert], exact, in the user's unit.
std::string subWord(const PlaceSetup& setup, const room::Point& at, const room::SubTuning* tuning) {
    // Settings at zero or normal polarity are left out: a gain of -2.5 dB, no delay and inverted
    // polarity add ",gain=-2.5,invert" to the point. A null tuning gives the point alone.
    std::string word = room::exactPointText(at.x_m, at.y_m, at.z_m, setup.unit);
    if (tuning) {
        if (tuning->gain_db != 0.0) word += ",gain=" + numbers::shortest(tuning->gain_db);
        if (tuning->delay_ms != 0.0) word += ",delay=" + numbers::shortest(tuning->delay_ms);
        if (tuning->invert) word += ",invert";
    }
    return " --sub " + word;
}

// `muravel room` with the room, the pair and seats of the placement, the
// subwoofers' band and filters, and the combination's subwoofers (with their
// settings, or none for the plain ones).
std::string subRoomCommandOf(const PlaceCommandOptions& o, const PlaceSetup& setup, const room::PairPlacement& best,
                             const room::SubPressureTable& table, const room::ScoredSubs& subs, bool tuned) {
    // The options are copied so that the subwoofers' band can take the place of the room's; the
    // room drawn then covers the frequencies the combinations were scored over.
    PlaceCommandOptions band = o;
    band.room.band = o.subBand;
    std::string line = "muravel room" + placeRoomOptionsOf(band, setup);
    if (o.room.crossover) line += " --crossover " + shellWord(*o.room.crossover);
    if (o.room.mainsRollOff) line += " --mains-rolloff " + shellWord(*o.room.mainsRollOff);
    if (o.room.subRollOff) line += " --sub-rolloff " + shellWord(*o.room.subRollOff);
    line += placementWordsOf(setup, best, "--", " ");
    // settings runs parallel to positions, so j picks the place and the tuning of the same
    // subwoofer. Without tuned a null pointer goes to subWord and the settings are dropped.
    for (size_t j = 0; j < subs.positions.size(); ++j)
        line += subWord(setup, table.positions[subs.positions[j]], tuned ? &subs.settings[j] : nullptr);
    return line;
}

// rows holds indexes into summary.scored and sets both which combinations are written and their
// order. Each line starts with the same placement cells, as all the combinations belong to one
// placement.
void writeSubsCsv(std::ostream& out, const PlaceSetup& setup, int64_t bestIndex,
                  const room::SubPressureTable& table, const room::SubSearchSummary& summary,
                  const std::vector<size_t>& rows) {
    const PlaceSubs& subs = *setup.subs;
    out << placementCsvHeading(setup);
    // The heading takes its groups from subs.count and table.seats, the lines theirs from each
    // combination's positions and seats. The two must agree or the columns shift: two subwoofers
    // take twelve columns, six for each.
    for (size_t j = 1; j <= subs.count; ++j) {
        const std::string s = "sub" + std::to_string(j);
        out << ',' << s << "_x," << s << "_y," << s << "_z," << s << "_gain_db," << s << "_delay_ms," << s
            << "_invert";
    }
    out << ",score_before,score";
    for (size_t seat = 1; seat <= table.seats; ++seat) {
        const std::string s = "seat" + std::to_string(seat);
        out << ',' << s << "_lowest_db," << s << "_lowest_hz," << s << "_highest_db," << s << "_highest_hz";
    }
    out << '\n';
    // Points are in metres, so they are divided by the metres in one unit; values held in the
    // user's unit are multiplied by it to get metres.
    const double perUnit = room::metresPer(setup.unit);
    const std::string pair = placementCsvCells(setup, bestIndex);
    const std::vector<double>& f = table.frequencies_hz;
    for (size_t row : rows) {
        const room::ScoredSubs& s = summary.scored[row];
        out << pair;
        for (size_t j = 0; j < s.positions.size(); ++j) {
            const room::Point& p = table.positions[s.positions[j]];
            out << ',' << numbers::shortest(p.x_m / perUnit) << ',' << numbers::shortest(p.y_m / perUnit) << ','
                << numbers::shortest(p.z_m / perUnit) << ',' << numbers::shortest(s.settings[j].gain_db) << ','
                << numbers::shortest(s.settings[j].delay_ms) << ',' << (s.settings[j].invert ? 1 : 0);
        }
        out << ',' << numbers::shortest(s.before_db) << ',' << numbers::shortest(s.score_db);
        // The extremes hold the place of a frequency in the table, not the frequency itself, so f
        // turns it into hertz.
        for (const room::SeatExtremes& e : s.seats)
            out << ',' << numbers::shortest(e.lowest_db) << ',' << numbers::shortest(f[e.lowestPoint]) << ','
                << numbers::shortest(e.highest_db) << ',' << numbers::shortest(f[e.highestPoint]);
        out << '\n';
    }
}

void writeSubsTable(std::ostream& out, const PlaceCommandOptions& o, const PlaceSetup& setup,
                    const room::PairPlacement& best, const room::SubPressureTable& table,
                    const room::SubSearchSummary& summary, size_t top) {
    const PlaceSubs& subs = *setup.subs;
    const std::string unit(room::lengthUnitName(setup.unit));
    const std::string metric(room::placeMetricName(setup.metric));
    // A table length beyond the ranking is cut to it, which keeps the loop over ranks inside
    // summary.ranking.
    const size_t shown = std::min(top, summary.ranking.size());
    const double perUnit = room::metresPer(setup.unit);
    // tapeLengthWithUnit takes metres, hence the factor on the height and the wall distance, both
    // held in the user's unit.
    out << "\nSubwoofers for the best placement: the best " << shown << " of " << summary.scored.size()
        << (summary.scored.size() == 1 ? " combination of " : " combinations of ") << subs.count << " of "
        << subs.positions.size() << " positions (" << layoutWords(subs.layout) << ", "
        << room::tapeLengthWithUnit(subs.height * perUnit, setup.unit) << " high, "
        << room::tapeLengthWithUnit(setup.grid.minWall * perUnit, setup.unit) << " from the walls)\n";
    out << "Scored by " << metric << " from " << fixed(table.frequencies_hz.front(), 1) << " to "
        << fixed(table.frequencies_hz.back(), 1) << " Hz (" << table.frequencies() << " frequencies) at "
        << table.seats << (table.seats == 1 ? " seat" : " seats") << ", images to order " << setup.spec.order
        << ": " << metricMeaning(setup.metric) << ", in dB\n";
    out << "Each subwoofer's gain " << numbers::shortest(room::kSubGainLow_db) << " to +"
        << numbers::shortest(room::kSubGainHigh_db) << " dB, delay 0 to " << numbers::shortest(room::kSubDelayHigh_ms)
        << " ms and polarity chosen";
    const room::RoomSetup& r = subs.room;
    if (r.crossover_hz) out << "; crossed over at " << numbers::shortest(*r.crossover_hz) << " Hz";
    if (r.mainsRollOff) out << "; the pair's low end " << rollOffWords(*r.mainsRollOff);
    if (r.subRollOff) out << "; the subwoofers' " << rollOffWords(*r.subRollOff);
    out << "\n";
    const double seconds = std::chrono::duration<double>(summary.elapsed).count();
    out << "Searched in " << fixed(seconds, 1) << " s on " << summary.threads
        << (summary.threads == 1 ? " thread" : " threads") << "\n\n";

    // Three columns and then five for each subwoofer, thirteen for two. The cells below are pushed
    // in this same order and matched by number, so a column added here needs its cell there. The z
    // coordinate has no column because all candidates share the height given in the heading.
    std::vector<Column> columns{{"rank", "", false, {}}, {"before", "dB", false, {}}, {metric, "dB", false, {}}};
    for (size_t j = 0; j < subs.count; ++j) {
        const std::string n = std::to_string(j + 1);
        columns.push_back({"sub " + n + " x", unit, false, {}});
        columns.push_back({"y", unit, false, {}});
        columns.push_back({"gain", "dB", false, {}});
        columns.push_back({"delay", "ms", false, {}});
        columns.push_back({"polarity", "", false, {}});
    }
    for (size_t rank = 0; rank < shown; ++rank) {
        const room::ScoredSubs& s = summary.scored[summary.ranking[rank]];
        std::vector<std::string> cells{std::to_string(rank + 1), fixed(s.before_db, 2), fixed(s.score_db, 2)};
        for (size_t j = 0; j < s.positions.size(); ++j) {
            const room::Point& p = table.positions[s.positions[j]];
            cells.push_back(room::tapeLength(p.x_m, setup.unit));
            cells.push_back(room::tapeLength(p.y_m, setup.unit));
            cells.push_back(fixed(s.settings[j].gain_db, 2));
            cells.push_back(fixed(s.settings[j].delay_ms, 2));
            cells.emplace_back(s.settings[j].invert ? "inverted" : "normal");
        }
        for (size_t i = 0; i < columns.size(); ++i) columns[i].cells.push_back(cells[i]);
    }
    writeColumns(out, columns);
    // With nothing ranked there is no best combination, and reading ranking[0] would run past the
    // end.
    if (shown == 0) return;
    const room::ScoredSubs& first = summary.scored[summary.ranking[0]];
    // A setting at the end of its range may do better beyond it.
    bool edge = false;
    // At most one limit is named for a subwoofer, the gain's before the delay's: one at the
    // highest gain and the longest delay is reported for its gain. A delay of 0 gives no note. The
    // limits are spelled out in the texts while the tests use the constants, so the two have to
    // change together.
    for (size_t j = 0; j < first.settings.size(); ++j) {
        const room::SubTuning& t = first.settings[j];
        const char* at = t.gain_db <= room::kSubGainLow_db     ? "gain at its lowest, -10 dB"
                         : t.gain_db >= room::kSubGainHigh_db  ? "gain at its highest, +6 dB"
                         : t.delay_ms >= room::kSubDelayHigh_ms ? "delay at its longest, 20 ms"
                                                                : nullptr;
        if (!at) continue;
        // The blank line comes before the first note only; edge remembers that one has been
        // written.
        out << (edge ? "" : "\n") << "The best has subwoofer " << j + 1 << "'s " << at
            << ": a setting beyond the range may score better\n";
        edge = true;
    }
    // Both lines name the same positions and differ in the settings and the picture's file, so the
    // two pictures show what the tuning changes.
    out << "\nThe best, as set: " << subRoomCommandOf(o, setup, best, table, first, true) << " --plot subs-best.png\n";
    out << "The same subwoofers at 0 dB, 0 ms, normal polarity: " << subRoomCommandOf(o, setup, best, table, first, false)
        << " --plot subs-before.png\n";
}

} // namespace

// Needs o.subs to be given, and the unit, the grid and the step already filled in setup, since
// lengths are read and positions laid out with them. Options are checked in turn and the first bad
// one ends the call with RoomSettingError.
PlaceSubs placeSubsOf(const PlaceCommandOptions& o, const room::RoomSetup& room, const PlaceSetup& setup) {
    PlaceSubs subs;
    subs.count = size_t(positiveOf<RoomSettingError>("--subs", *o.subs, int(room::kMostSubs), "subwoofers"));
    const std::optional<room::SubLayout> layout = room::subLayoutOf(o.subPositions);
    if (!layout)
        throw RoomSettingError(quoted("--sub-positions", o.subPositions) + ": choose corners, midwalls, both or grid");
    subs.layout = *layout;
    const double perUnit = room::metresPer(setup.unit);
    const room::PlacementGrid& g = setup.grid;
    if (o.subHeight) {
        std::string error;
        // parseLengthIn answers in the user's unit, the unit of subs.height; the default is in
        // metres and is divided to match.
        const std::optional<double> h = room::parseLengthIn(*o.subHeight, setup.unit, error);
        if (!h) throw RoomSettingError("--sub-height: " + error);
        subs.height = *h;
    } else {
        subs.height = kDefaultSubHeight_m / perUnit;
    }
    // Written as negated comparisons so that a value that is not a number is refused too. Standing
    // exactly on the floor or at the ceiling's height is also refused.
    if (!(subs.height > 0.0) || !(subs.height * perUnit < g.room.z_m))
        throw RoomSettingError(quoted("--sub-height", o.subHeight.value_or("")) +
                               ": the subwoofers' drivers must stand above the floor and below the ceiling");
    {
        const std::string_view text = o.subBand;
        // For "20..120" dots is 2, so the low end is read from "20" and the high end from position
        // 4, "120". A text without ".." leaves both ends empty and gets the same message as an
        // unreadable number.
        const size_t dots = text.find("..");
        const std::optional<double> lo = dots == std::string_view::npos ? std::nullopt : room::parseNumber(text.substr(0, dots));
        const std::optional<double> hi = dots == std::string_view::npos ? std::nullopt : room::parseNumber(text.substr(dots + 2));
        if (!lo || !hi) throw RoomSettingError(quoted("--sub-band", text) + ": give LO..HI in hertz, as 20..120");
        if (!(*lo > 0.0) || !(*hi <= room::kHighestFrequency_hz))
            throw RoomSettingError(quoted("--sub-band", text) + ": give frequencies above 0 Hz and up to " +
                                   numbers::shortest(room::kHighestFrequency_hz) + " Hz");
        subs.bandLow_hz = *lo;
        subs.bandHigh_hz = *hi;
        // The spacing is the room's points per octave, so the number of frequencies depends on
        // that option as well as on the band; the message therefore gives both.
        subs.frequencies_hz = room::bandFrequencies(*lo, *hi, room.pointsPerOctave);
        // A single frequency has no variation over the band to score, hence the lower limit of
        // two.
        if (subs.frequencies_hz.size() < 2 || subs.frequencies_hz.size() > room::kMostFrequencies)
            throw RoomSettingError(quoted("--sub-band", text) + ": the band holds " +
                                   std::to_string(subs.frequencies_hz.size()) + " frequencies at " +
                                   std::to_string(room.pointsPerOctave) + " per octave; give 2 to " +
                                   std::to_string(room::kMostFrequencies));
    }
    // The grid's wall distance, the height and the step are all turned into metres here, as the
    // room's dimensions and the positions are in metres.
    subs.positions = room::subPositions(g.room, subs.layout, g.minWall * perUnit, subs.height * perUnit,
                                        setup.step * perUnit);
    if (subs.positions.empty())
        throw RoomSettingError("no position for a subwoofer along the walls: the room is narrower than twice "
                               "--min-wall");
    // The seats are the main one plus one for each offset: two offsets make three. The size of the
    // search is checked here, before any pressures are computed.
    if (const auto problem =
            room::subSearchProblem(subs.positions.size(), subs.count, 1 + g.seatOffsets.size(), subs.frequencies_hz.size()))
        throw RoomSettingError(*problem + "; ask for fewer subwoofers, other --sub-positions, a larger --step or a "
                                          "narrower --sub-band");
    // Speakers, subwoofers and seats are emptied so that none given with the room is added to
    // those of the placement; the filters stay for subRoomOf.
    subs.room = room;
    subs.room.speakers.clear();
    subs.room.pair.reset();
    subs.room.subs.clear();
    subs.room.seats.clear();
    return subs;
}

// Call it once spec.order is settled, as the number of terms depends on the order. Without
// subwoofers there is nothing to check.
void checkSubTerms(const PlaceSetup& setup) {
    if (!setup.subs) return;
    // Only the numbers of speakers and seats count here, so those of the grid's first placement
    // serve for the best one, which is not yet needed. The frequencies are exchanged for the
    // subwoofers' own.
    room::RoomSpec spec = setup.spec;
    spec.frequencies_hz = setup.subs->frequencies_hz;
    // Each speaker and each candidate is summed at each seat: a pair, eight positions and three
    // seats make (2 + 8) x 3 = 30 sums. The product is taken in double, so large counts cannot
    // overflow an integer.
    const double sums = double(spec.speakers.size() + setup.subs->positions.size()) * double(spec.seats.size());
    if (const double terms = sums * room::responseTerms(spec); terms > room::kMostTerms) {
        std::ostringstream s;
        s << "the subwoofers' table would take " << terms << " terms (" << setup.subs->positions.size()
          << " positions and the pair x " << spec.seats.size() << (spec.seats.size() == 1 ? " seat" : " seats")
          << " at order " << spec.order << ", " << spec.frequencies_hz.size() << " frequencies), more than the "
          << room::kMostTerms << " one computation may take; take fewer --sub-positions, a narrower --sub-band "
          << "or a lower --order";
        throw RoomSettingError(s.str());
    }
}

// Needs setup.subs to be set. best must be a placement of setup.grid, since its index is used to
// write the CSV's placement cells.
void runPlaceSubs(const PlaceCommandOptions& o, const PlaceSetup& setup, const room::ScoredPlacement& best,
                  std::ostream& out, std::ostream& err, bool progressOnErr, unsigned jobs, size_t top, bool topGiven) {
    const PlaceSubs& subs = *setup.subs;
    const room::PairPlacement& placement = best.placement;
    const SubRoom sub = subRoomOf(setup, placement);
    room::SubPressureTable table;
    {
        // Each progress bar lives in its own block, so it is gone before the next one starts or
        // any result is written.
        ProgressBar bar(err, progressOnErr, "summing the subwoofers' positions");
        const auto start = std::chrono::steady_clock::now();
        table = room::makeSubPressureTable(sub.spec, subs.positions, sub.filters, jobs, [&](size_t done, size_t total) {
            bar.update(int64_t(done), int64_t(total), std::chrono::steady_clock::now() - start);
        });
    }
    room::SubSearchSummary summary;
    {
        ProgressBar bar(err, progressOnErr, "setting the subwoofers");
        // The search works from the table alone, so trying a combination sums no images again.
        summary = room::searchSubs(table, subs.count, setup.metric, jobs,
                                   [&](int64_t done, int64_t total, auto elapsed) { bar.update(done, total, elapsed); });
    }
    // The CSV: with --top the best, best first; without, every combination
    // in their order.
    std::vector<size_t> rows;
    // The ranking is cut at top or at its own length, whichever is smaller. Both branches give
    // indexes into scored, so writeSubsCsv need not know which was taken.
    if (topGiven) {
        rows.assign(summary.ranking.begin(), summary.ranking.begin() + std::ptrdiff_t(std::min(top, summary.ranking.size())));
    } else {
        for (size_t i = 0; i < summary.scored.size(); ++i) rows.push_back(i);
    }
    const int64_t bestIndex = best.index;
    if (o.csvPath) {
        auto write = [&](std::ostream& csv) { writeSubsCsv(csv, setup, bestIndex, table, summary, rows); };
        // A CSV on standard output is the only thing written there, since a table after it would
        // spoil the data; with a file, the table still follows on out.
        if (*o.csvPath == "-") {
            write(out);
            return;
        }
        writeOutputFile(*o.csvPath, write);
    }
    writeSubsTable(out, o, setup, placement, table, summary, top);
}

} // namespace muravel::host
