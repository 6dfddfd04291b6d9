/*
 * Runs the optimize command: option texts become a model::PlacementSearch, model::searchPlacements
 * scores the grid, and the result is written as a table of the best, as CSV, or both. Bad options
 * are refused by OptionError before the search starts, with exit code 2; later failures give 1.
 * With --csv and no --top the rows are streamed through searchWritingEvery while the search runs;
 * with --top they are made afterwards from the ranked result. A result names a placement by its
 * index in the grid, which model::placementAt turns back into distances, so the same
 * PlacementSearch has to be used for scoring and for writing.
 */
#include "host/cli/OptimizeCommand.h"

#include "host/cli/TextColumns.h"
#include "host/OutputFile.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <tuple>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

#include "host/cli/Commands.h"
#include "host/cli/SearchRun.h"
#include "shell/RoomSettings.h"
#include "numbers/RealText.h"

namespace muravel::host {

namespace {

using model::SurfaceTreatment;

using numbers::fixed;
using numbers::shortest;

// Begins the refusals below with the option and its text as typed, as in --floor '48..20'.
std::string quoted(std::string_view option, std::string_view text) {
    return std::string(option) + " '" + std::string(text) + "'";
}

// A whole number written in decimal digits (a leading minus allowed), the
// whole text and nothing else.
template <class Int>
bool readWhole(std::string_view text, Int& value) {
    // std::from_chars skips no blanks and takes no plus sign, and a number too large for the type
    // is an error, not a wrapped value. "30in" stops at the i, so ptr differs from end and the
    // answer is false, although value has by then become 30. Callers must not use value after a
    // false answer.
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc{} && ptr == end;
}

// The limits come from the int16_t that readWhole fills: 40000 is refused as out of range.
// Negative numbers pass here, unlike in distanceRangeOf.
int16_t settingOf(std::string_view option, std::string_view text) {
    int16_t value = 0;
    if (!readWhole(text, value))
        throw OptionError(quoted(option, text) + ": give whole inches, from -32768 to 32767");
    return value;
}

} // namespace

// The texts C, D and none are ones that surfaceOf reads back. A surface that is neither Carpeted
// nor Draped gives none.
std::string surfaceOptionText(SurfaceTreatment surface) {
    if (surface == SurfaceTreatment::Carpeted) return "C";
    if (surface == SurfaceTreatment::Draped) return "D";
    return "none";
}

namespace {

SurfaceTreatment surfaceOf(std::string_view option, std::string_view text) {
    std::string lower(text);
    // Capitals and small letters are taken alike. The lambda takes an unsigned char because
    // std::tolower is undefined for a negative char, which a byte above 127 can be.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "none") return SurfaceTreatment::Hard;
    if (lower == "c") return SurfaceTreatment::Carpeted;
    if (lower == "d") return SurfaceTreatment::Draped;
    throw OptionError(quoted(option, text) + ": give none, C (carpeted) or D (heavily draped)");
}

using model::surfaceName;

float stepFactorOf(std::string_view text) {
    // As the menu stores a resolution: capitals, padded to six characters.
    std::string name(text);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Only shorter names are padded. A longer one is not cut, so extra letters are not silently
    // dropped before the lookup.
    if (name.size() < 6) name.resize(6, ' ');
    // The model:: prefix is needed: it picks the lookup by padded name, where the bare name would
    // call this function again without end.
    if (const std::optional<float> factor = model::stepFactorOf(name)) return *factor;
    throw OptionError(quoted("--resolution", text) + ": choose " + model::resolutionNamesText());
}

std::string resolutionNameOf(float stepFactor) {
    // Factors are compared exactly, so a match needs the table's own value rather than one worked
    // out again. The name is cut at its first blank to drop the padding; any other factor is shown
    // as a number.
    for (const model::Resolution& r : model::kResolutions)
        if (r.stepFactor == stepFactor) return std::string(r.name.substr(0, r.name.find(' ')));
    return "factor " + shortest(stepFactor);
}

// Splits "A..B" at its "..", or gives A twice for a text without one.
std::pair<std::string_view, std::string_view> rangeEnds(std::string_view text) {
    // "20..48" gives 20 and 48, and "21.5..300" gives 21.5 and 300, since a single point does not
    // split. "20.." leaves an empty second half, which readWhole refuses. Both halves are views
    // into text and last no longer than it does.
    const size_t dots = text.find("..");
    if (dots == std::string_view::npos) return {text, text};
    return {text.substr(0, dots), text.substr(dots + 2)};
}

std::string rangeText(int first, int last) { return std::to_string(first) + ".." + std::to_string(last); }

} // namespace

// A single distance such as 30 becomes a range whose two ends are equal. The last distance is
// stored as typed, whether or not the step lands on it.
model::DistanceRange distanceRangeOf(std::string_view option, std::string_view text, int16_t step) {
    const auto [firstText, lastText] = rangeEnds(text);
    int16_t first = 0, last = 0;
    // Both ends are read as int16_t, which sets the upper limit of 32767; the tests for a negative
    // number set the lower one.
    if (!readWhole(firstText, first) || !readWhole(lastText, last) || first < 0 || last < 0)
        throw OptionError(quoted(option, text) + ": give whole inches from 0 to 32767, as a range (20..48) or one "
                                                 "distance (30)");
    if (first > last)
        throw OptionError(quoted(option, text) + ": the range runs backwards; give the smaller distance first (" +
                          rangeText(last, first) + ")");
    return {first, last, step};
}

model::FrequencyBand frequencyBandOf(std::string_view option, std::string_view text) {
    const auto [lowText, highText] = rangeEnds(text);
    model::FrequencyBand band;
    // The search for ".." comes first because rangeEnds would give a single number twice, and a
    // band needs both ends written. For a floating-point type std::from_chars also accepts inf and
    // nan, which the isfinite tests refuse.
    if (text.find("..") == std::string_view::npos || !readWhole(lowText, band.low_hz) ||
        !readWhole(highText, band.high_hz) || !std::isfinite(band.low_hz) || !std::isfinite(band.high_hz))
        throw OptionError(quoted(option, text) + ": give the band as LOW..HIGH in Hz (21..300)");
    // Equal ends are allowed, so 40..40 passes here. The message turns the two texts round just as
    // they were typed.
    if (band.low_hz > band.high_hz)
        throw OptionError(quoted(option, text) + ": the band runs backwards; give the lower frequency first (" +
                          std::string(highText) + ".." + std::string(lowText) + ")");
    return band;
}

// Reads the options one by one and stops at the first bad one, so the order of these lines decides
// which of several mistakes is reported.
model::PlacementSearch placementSearchOf(const OptimizeCommandOptions& o) {
    model::PlacementSearch search;
    search.roomHeight = settingOf("--room-height", o.roomHeight);
    search.listenDistance = settingOf("--listen", o.listenDistance);
    search.floorSurface = surfaceOf("--floor-surface", o.floorSurface);
    search.sideSurface = surfaceOf("--side-surface", o.sideSurface);
    search.rearSurface = surfaceOf("--rear-surface", o.rearSurface);
    // Read before the three ranges because each of them stores it. The upper limit of 32767 means
    // the cast to int16_t loses nothing.
    const int16_t step = int16_t(positiveOf<OptionError>("--step", o.step, 32767, "inches"));
    search.floor = distanceRangeOf("--floor", o.floor, step);
    search.side = distanceRangeOf("--side", o.side, step);
    search.rear = distanceRangeOf("--rear", o.rear, step);
    search.stepFactor = stepFactorOf(o.resolution);
    search.band = frequencyBandOf("--band", o.band);
    if (!model::metricOf(o.metric, search.metric))
        throw OptionError(quoted("--metric", o.metric) + ": choose stddev, range or notch");
    // Runs last, since it judges the search as a whole and needs its fields set. An empty text
    // means there is no problem.
    if (const std::string problem = model::searchProblem(search); !problem.empty()) throw OptionError(problem);
    return search;
}

// Writes a heading, the ranked table, hints about range ends and two ready commands. The search
// must be the one that gave the result, because indices and frequencies are looked up in it.
void writeBestTable(std::ostream& out, const model::PlacementSearch& s, const model::SearchResult& result) {
    const std::vector<model::RankedPlacement>& best = result.best;
    const std::string metric(model::metricName(s.metric));
    // The count is the number of placements kept, which may be smaller than the number asked for
    // when the grid is small.
    out << "Best " << best.size() << " of " << result.placements << " placements by " << metric
        << " of the level from " << shortest(s.band.low_hz) << " to " << shortest(s.band.high_hz) << " Hz ("
        << result.band.size() << " frequencies of the " << resolutionNameOf(s.stepFactor) << " sweep)\n";
    // A height of 0 stands for a sloped ceiling and is put into words, not printed as a height of
    // 0 inches.
    out << "Room " << (s.roomHeight == 0 ? "with a sloped ceiling" : std::to_string(s.roomHeight) + " in high")
        << ", listener at " << s.listenDistance << " in; floor " << surfaceName(s.floorSurface) << ", side wall "
        << surfaceName(s.sideSurface) << ", rear wall " << surfaceName(s.rearSurface) << "\n\n";

    // The score column takes the metric's name. Each entry needs a cell at the same position in
    // the array below, so a new column has to be added in both places.
    std::vector<Column> columns{{"rank", "", false, {}},       {"floor", "in", false, {}},
                                {"side", "in", false, {}},      {"rear", "in", false, {}},
                                {metric, "dB", false, {}},      {"lowest", "dB", false, {}},
                                {"at", "Hz", false, {}},        {"highest", "dB", false, {}},
                                {"at", "Hz", false, {}}};
    for (size_t rank = 0; rank < best.size(); ++rank) {
        // A ranked placement carries an index, not its distances, so they are worked out again
        // from the search's ranges.
        const model::Placement p = model::placementAt(s, best[rank].index);
        const model::BandSpread& spread = best[rank].spread;
        const std::string cells[] = {std::to_string(rank + 1),
                                     std::to_string(p.floor_in),
                                     std::to_string(p.side_in),
                                     std::to_string(p.rear_in),
                                     fixed(spread.score_db, 3),
                                     fixed(spread.lowest_db, 2),
                                     fixed(result.band.frequency[spread.lowestPoint], 2),
                                     fixed(spread.highest_db, 2),
                                     fixed(result.band.frequency[spread.highestPoint], 2)};
        // The cells are made one row at a time but stored by column. The loop runs to the number
        // of columns, nine, and the array holds nine cells to match.
        for (size_t i = 0; i < columns.size(); ++i) columns[i].cells.push_back(cells[i]);
    }
    writeColumns(out, columns);
    // Everything below describes the first placement, and front() of an empty vector is undefined.
    if (best.empty()) return;
    const model::Placement p = model::placementAt(s, best.front().index);
    // A best at the end of a range may have a better one beyond it, as place
    // says of its own.
    bool first = true;
    for (const auto& [option, range, value] : {std::tuple{"--floor", &s.floor, p.floor_in},
                                               std::tuple{"--side", &s.side, p.side_in},
                                               std::tuple{"--rear", &s.rear, p.rear_in}}) {
        // A range of one distance would be at both its ends at once, and a hint would then appear
        // for a distance that was fixed on purpose.
        if (range->count() < 2) continue;
        // The high end is the last distance the range yields, not the one typed, since the step
        // may pass over that.
        const bool low = value == range->first_in, high = value == range->at(range->count() - 1);
        if (!low && !high) continue;
        out << (first ? "\n" : "") << "The best lies at the " << (low ? "low" : "high") << " end of " << option
            << " (" << value << " in): a better placement may lie beyond it; let the range grow\n";
        first = false;
    }
    // The resolution name is used without its padding, so it stays one word on the command line.
    const std::string room = "muravel curve --room-height " + std::to_string(s.roomHeight) + " --listen " +
                             std::to_string(s.listenDistance) + " --resolution " + resolutionNameOf(s.stepFactor);
    // Distance and surface are joined into one entry text, the form in which the curve command
    // takes --floor, --side and --rear.
    const std::string floor = shell::placementEntryText(p.floor_in, s.floorSurface),
                      side = shell::placementEntryText(p.side_in, s.sideSurface),
                      rear = shell::placementEntryText(p.rear_in, s.rearSurface);
    // The first command draws the best placement alone. In the second, F, S and R are left for the
    // user to fill in, and the best is laid over that curve by --compare.
    out << "\nThe curve of the best: " << room << " --floor " << floor << " --side " << side << " --rear " << rear
        << "\nBeside a placement of yours: " << room << " --floor F --side S --rear R --compare floor=" << floor
        << ",side=" << side << ",rear=" << rear << " --png both.png\n";
}

// The eight names have to stay in the order of the put calls in appendPlacementCsv. The score
// column is named after the metric, so the header changes with --metric.
std::string placementCsvHeader(const model::PlacementSearch& s) {
    return "floor_in,side_in,rear_in," + std::string(model::metricName(s.metric)) +
           "_db,lowest_db,lowest_hz,highest_db,highest_hz\n";
}

// The longest CSV line: three distances of up to six characters, five
// reals of up to 15 (the shortest form of a float, sign and exponent
// included), eight separators.
constexpr size_t kCsvLineMost = 3 * 6 + 5 * 15 + 8;

// Adds one row to the end of text, so a caller can gather many rows in one string. The band must
// be the grid on which the spread was scored, because its lowest and highest points are positions
// in that grid.
void appendPlacementCsv(std::string& text, const model::PlacementSearch& s, const model::SweepGrid& band,
                        int64_t index, const model::BandSpread& spread) {
    const model::Placement p = model::placementAt(s, index);
    // kCsvLineMost comes to 18 + 75 + 8 = 101 characters, so a row of that length leaves 59 of
    // these 160 unused.
    char line[160];
    char* end = line;
    // Each call writes one number and its separator and moves end past both. std::to_chars gives
    // the shortest text that reads back as the same value and does not depend on the locale, so
    // the decimal sign is a point.
    const auto put = [&](auto value, char after) {
        // Room is left for the separator: eight numbers take far less.
        end = std::to_chars(end, line + sizeof line - 1, value).ptr;
        *end++ = after;
    };
    put(p.floor_in, ',');
    put(p.side_in, ',');
    put(p.rear_in, ',');
    put(spread.score_db, ',');
    put(spread.lowest_db, ',');
    put(band.frequency[spread.lowestPoint], ',');
    put(spread.highest_db, ',');
    // The last separator is the newline that ends the row.
    put(band.frequency[spread.highestPoint], '\n');
    text.append(line, end);
}

namespace {

// Ends a search whose output can no longer be written; the writer then
// reports why.
struct OutputLost {};

// Searches; with `every`, writes every placement to it in grid order as the
// rows are scored, each row's text made on the thread that scored it.
model::SearchResult searchWritingEvery(const model::PlacementSearch& search, unsigned jobs, size_t top,
                                       ProgressBar& bar, std::ostream* every) {
    const auto progress = [&](int64_t done, int64_t total, auto elapsed) { bar.update(done, total, elapsed); };
    // With no stream given, the rows are not put into text at all and the search just keeps its
    // best.
    if (!every) return model::searchPlacements(search, jobs, top, progress);
    // The result brings its band only once the search has ended, but the rows need the frequencies
    // while it runs, so the grid is made here from the same step factor and band.
    const model::SweepGrid band = model::bandGrid(search.stepFactor, search.band);
    model::SearchRows rows;
    // Runs on the scoring threads, so it only reads search and band and adds to the text it was
    // handed. With first at 1000, the spread at position 2 belongs to placement 1002.
    rows.take = [&](int64_t first, const model::BandSpread* spreads, size_t count, std::string& text) {
        for (size_t i = 0; i < count; ++i) appendPlacementCsv(text, search, band, first + int64_t(i), spreads[i]);
    };
    // The stream is tested after each piece, so a long search ends soon after its output is lost.
    rows.write = [&](const std::string& text) {
        every->write(text.data(), std::streamsize(text.size()));
        if (!*every) throw OutputLost{};
    };
    // An upper limit for the length of one row. A longer row format needs kCsvLineMost raised with
    // it.
    rows.textPerPlacement = kCsvLineMost;
    *every << placementCsvHeader(search);
    // The header is already in the stream at this point, ahead of the rows. rows and what its
    // functions refer to are locals here, so the search has to be finished with them when it
    // returns.
    return model::searchPlacements(search, jobs, top, progress, &rows);
}

} // namespace

int runOptimizeCommand(const OptimizeCommandOptions& options, std::ostream& out, std::ostream& err,
                       bool progressOnErr) {
    model::PlacementSearch search;
    SearchRun run;
    try {
        // Both readers run before anything is searched or opened, so a refused option leaves an
        // existing output file untouched.
        search = placementSearchOf(options);
        run = searchRunOf<OptionError>(options);
    } catch (const OptionError& error) {
        err << "muravel optimize: " << error.what() << '\n';
        return 2;
    }
    const size_t top = run.top;
    const unsigned jobs = run.jobs;

    ProgressBar bar(err, progressOnErr);
    try {
        // With --top the CSV holds those placements, best first; without it,
        // every placement in the order of the grid, written while the search
        // runs.
        const bool csvToOut = options.csvPath && *options.csvPath == "-";
        // options.top is tested because run.top holds a number even when the option was not given.
        // For this reason --top 10 and the default of 10 lead to different CSV files.
        const bool every = options.csvPath && !options.top;
        model::SearchResult result;
        // If standard output is lost, result stays empty but is not used, since no table follows a
        // CSV there. The stream remains bad, and the test after the flush below reports it.
        if (every && csvToOut) {
            try {
                result = searchWritingEvery(search, jobs, top, bar, &out);
            } catch (const OutputLost&) {
            }
        } else if (every) {
            // Carries a failure of the search out of the writer's callback, with its own type
            // kept.
            std::exception_ptr failure;
            writeOutputFile(
                *options.csvPath,
                [&](std::ostream& file) {
                    // Nothing is thrown through the writer: a failure makes
                    // the stream bad, so the writer drops the partial file,
                    // and is thrown on below.
                    try {
                        result = searchWritingEvery(search, jobs, top, bar, &file);
                    } catch (const OutputLost&) {
                    } catch (...) {
                        failure = std::current_exception();
                        file.setstate(std::ios::badbit);
                    }
                },
                OutputKind::Text, &out);
            if (failure) std::rethrow_exception(failure);
        } else {
            // The null stream asks for a plain search. The rows for --top can be written only
            // afterwards, because the ranking is not settled until the last placement has been
            // scored.
            result = searchWritingEvery(search, jobs, top, bar, nullptr);
            if (options.csvPath) {
                std::string csv = placementCsvHeader(search);
                // result.best is in rank order, so the file begins with the best placement. The
                // frequencies come from the result's own band.
                for (const model::RankedPlacement& p : result.best)
                    appendPlacementCsv(csv, search, result.band, p.index, p.spread);
                if (csvToOut)
                    out << csv;
                else
                    writeOutputFile(*options.csvPath, csv, OutputKind::Text, &out);
            }
        }
        // A CSV on standard output takes the table's place; with a CSV in a file the table is
        // still printed.
        if (!csvToOut) writeBestTable(out, search, result);
        // Flushed before the test because a write error may show only when the buffer is emptied.
        // This also catches a stream that was lost during the search.
        out.flush();
        if (!out) throw std::runtime_error("cannot write to standard output");
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, from which it derives, so that the message can name the
        // two numbers the user can lower.
        err << "muravel optimize: not enough memory to keep the best " << top << " of " << model::placementCount(search)
            << " placements on " << jobs << (jobs == 1 ? " thread" : " threads")
            << "; ask for fewer with --top or --jobs\n";
        return 1;
    } catch (const std::exception& error) {
        err << "muravel optimize: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

void addOptimizeCommand(CLI::App& app) {
    // Shared with the callback, because the parser fills the fields after this function has
    // returned.
    auto o = std::make_shared<OptimizeCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "optimize", "Find where to put the speakers: score every placement of a grid of floor, side and rear "
                    "distances by how evenly it plays a band of bass frequencies, and list the best");
    // This and the other settings are bound as plain texts, so mistakes in them are found by
    // placementSearchOf and worded there. capture_default_str puts the value held now into the
    // help text.
    command->add_option("--room-height", o->roomHeight, "Room height in inches; 0 for a sloped ceiling")
        ->type_name("IN")
        ->capture_default_str();
    command->add_option("--listen", o->listenDistance, "Distance from the listener to the speaker plane, inches")
        ->type_name("IN")
        ->capture_default_str();
    command->add_option("--floor-surface", o->floorSurface, "The floor: none, C (carpeted) or D (heavily draped)")
        ->type_name("none|C|D")
        ->capture_default_str();
    command->add_option("--side-surface", o->sideSurface, "The side wall: none, C or D")
        ->type_name("none|C|D")
        ->capture_default_str();
    command->add_option("--rear-surface", o->rearSurface, "The wall behind the speaker: none, C or D")
        ->type_name("none|C|D")
        ->capture_default_str();
    command->add_option("--floor", o->floor, "Speaker-to-floor distances to try, whole inches: FIRST..LAST or one")
        ->type_name("RANGE")
        ->capture_default_str();
    command->add_option("--side", o->side, "Speaker-to-side-wall distances to try")->type_name("RANGE")->capture_default_str();
    command->add_option("--rear", o->rear, "Speaker-to-rear-wall distances to try")->type_name("RANGE")->capture_default_str();
    // One step serves all three ranges; placementSearchOf hands it to each of them.
    command->add_option("--step", o->step, "Inches between the distances tried in every range")
        ->type_name("IN")
        ->capture_default_str();
    command->add_option("--resolution", o->resolution, "Sweep resolution: " + model::resolutionNamesText())
        ->type_name("NAME")
        ->capture_default_str();
    command->add_option("--band", o->band, "Frequencies scored, Hz, both ends included")
        ->type_name("LOW..HIGH")
        ->capture_default_str();
    command->add_option("--metric", o->metric,
                        "Score, lower is better: stddev (standard deviation of the level), range (highest minus "
                        "lowest level) or notch (the deepest dip below the mean level)")
        ->type_name("NAME")
        ->capture_default_str();
    // No default is captured: the field must stay empty unless the option is given, since its
    // presence decides whether --csv writes the whole grid.
    command->add_option("--top", o->top, "List the N best placements (default 10); with --csv, write only those")
        ->type_name("N");
    command->add_option("--csv", o->csvPath,
                        "Write the scored placements to FILE (- for standard output, in place of the table): "
                        "floor_in, side_in, rear_in, the score, lowest_db, lowest_hz, highest_db, highest_hz; every "
                        "placement in grid order, or with --top the best N, best first")
        ->type_name("FILE");
    command->add_option("--jobs", o->jobs, "Threads to search with (default: one per hardware thread)")->type_name("N");
    // Built with its default values, only to take the starting entries for the help text below.
    const shell::RoomSettings start;
    // The entries follow the defaults of RoomSettings, but the words that describe them are fixed
    // text and have to be changed by hand if those defaults change.
    command->footer("Every placement is swept as menu key 7 sweeps it, with the room, the surfaces and the "
                    "resolution given, and scored on the levels at the sweep's frequencies within the band. The "
                    "surfaces default to the program's starting settings (" + start.floorEntry + ", " +
                    start.sideEntry + ", " + start.rearEntry + "): a carpeted floor, a hard "
                    "side wall and a draped rear wall.\n");
    command->callback([o] {
        // The progress bar is drawn on standard error, so that stream is the one tested: it
        // appears on a terminal and stays out of a redirected log.
        const int code = runOptimizeCommand(*o, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
        // The callback has no return value, so an exit code other than 0 is passed on by throwing
        // it.
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace muravel::host
