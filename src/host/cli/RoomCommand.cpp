/*
 * Runs the `room` command: computes the levels at each seat of a rectangular room and writes them
 * as a table, CSV, graph, print job or picture. addRoomOptions binds the typed texts;
 * runRoomCommand checks and merges them into a setup and a spec, settles the image order, then
 * computes and writes. This order matters, as each stage uses what the one before it settled. A
 * refused setting gives exit code 2, a failure while computing or writing gives 1. The text
 * functions before it format the spec and the response without changing them.
 */
#include "host/cli/RoomCommand.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>

#include "host/cli/ProgressBar.h"
#include "host/cli/TextColumns.h"
#include "host/OutputFile.h"
#include "image/PngWriter.h"
#include "host/cli/Commands.h"
#include "host/cli/RoomFile.h"
#include "host/cli/RoomGraph.h"
#include "host/cli/RoomOptions.h"
#include "host/cli/RoomPictures.h"
#include "host/cli/SearchRun.h"
#include "room/EarlyReflections.h"
#include "room/LengthText.h"
#include "room/RoomLimits.h"
#include "room/RoomModes.h"
#include "numbers/RealText.h"

namespace muravel::host {

namespace {

// The options searchRunOf reads, of which room has --jobs alone.
struct JobsOnly {
    std::optional<std::string> jobs;
    // Stays empty here, as does csvPath: runRoomCommand fills in jobs alone and takes only the
    // thread count from the result.
    std::optional<std::string> top;
    std::optional<std::string> csvPath;
};

using numbers::fixed;
using numbers::shortest;

std::string pointText(const room::Point& p, room::LengthUnit unit) {
    const auto tape = [unit](double v) { return room::tapeLength(v, unit); };
    // Feet and inches carry their marks on each number, so no unit follows the bracket. In other
    // units the name is written once at the end, as in "(2.6, 3.9, 1.1) m".
    const bool marked = unit == room::LengthUnit::Foot || unit == room::LengthUnit::Inch;
    return "(" + tape(p.x_m) + ", " + tape(p.y_m) + ", " + tape(p.z_m) + ")" +
           (marked ? "" : " " + std::string(room::lengthUnitName(unit)));
}

const char* kindName(room::ModeKind kind) {
    switch (kind) {
    case room::ModeKind::Axial: return "axial";
    case room::ModeKind::Tangential: return "tangential";
    case room::ModeKind::Oblique: return "oblique";
    }
    return "";
}

// The boundaries a reflection meets: "floor", "left wall and floor", "ceiling twice".
std::string boundariesOf(const room::EarlyReflection& r) {
    // The place in this list is the boundary's index in r.count, so the two orders must stay the
    // same or a reflection would be credited to the wrong wall. Counts of 1 for index 0 and 2 for
    // index 4 give "left wall and floor twice".
    static const char* const names[] = {"left wall", "right wall", "front wall", "back wall", "floor", "ceiling"};
    std::string text;
    for (size_t b = 0; b < room::kBoundaryCount; ++b) {
        if (r.count[b] == 0) continue;
        if (!text.empty()) text += " and ";
        text += names[b];
        if (r.count[b] == 2) text += " twice";
        else if (r.count[b] > 2) text += " " + std::to_string(r.count[b]) + " times";
    }
    return text;
}

// A count of modes: the number itself, or an estimate to three figures.
std::string modeCountText(const room::ModeCount& count) {
    // An exact count is a whole number held in a double, so it is rounded and printed in full. An
    // estimate of 873.6 becomes "about 874", and one of 12345.6 becomes "about 1.23e+04".
    if (count.exact) return std::to_string(std::llround(count.count));
    char text[40];
    std::snprintf(text, sizeof text, "about %.3g", count.count);
    return text;
}

} // namespace

void writeRoomCsv(std::ostream& out, const room::RoomResponse& response, int smoothing) {
    out << "frequency_hz,seat,level_db";
    // The smoothing goes into the column's name, so that the file itself tells smoothed levels
    // from plain ones: "level_db_smoothed_1/6_octave". The levels must come smoothed already; this
    // number only labels them.
    if (smoothing) out << "_smoothed_1/" << smoothing << "_octave";
    out << '\n';
    // Rows run through the seats within each frequency, with seats numbered from 1. The loop ends
    // at the next frequency once the stream has failed, so that a full disk does not cost the
    // formatting of all the remaining rows.
    for (size_t f = 0; f < response.frequencies_hz.size() && out; ++f)
        for (size_t s = 0; s < response.seatCount; ++s)
            out << shortest(response.frequencies_hz[f]) << ',' << s + 1 << ','
                << shortest(response.level(s, f)) << '\n';
}

std::string sourcesText(const room::RoomSpec& spec) {
    // The subwoofers are the last entries of spec.speakers, and spec.subwoofers says how many
    // there are. Four entries with one subwoofer read "3 speakers and 1 subwoofer". The count must
    // not exceed the list's size, as the subtraction is unsigned.
    const size_t mains = spec.speakers.size() - spec.subwoofers;
    std::string text;
    if (mains > 0) text = std::to_string(mains) + (mains == 1 ? " speaker" : " speakers");
    if (spec.subwoofers > 0)
        text += (text.empty() ? "" : " and ") + std::to_string(spec.subwoofers) +
                (spec.subwoofers == 1 ? " subwoofer" : " subwoofers");
    return text;
}

std::string orderHeading(const room::RoomSpec& spec, const std::optional<room::OrderChoice>& choice) {
    std::string text = "image order " + std::to_string(spec.order);
    // No choice means that the order was given with --order, so nothing is said about convergence.
    // An automatic order of 12 with --exact reads "image order 12 (automatic), summed exactly".
    if (choice) text += choice->converged ? " (automatic)" : " (the limit, not converged)";
    if (spec.exact) text += ", summed exactly";
    return text;
}

void writeRoomTable(std::ostream& out, const room::RoomSpec& spec, const room::RoomResponse& response,
                    int smoothing, const std::optional<room::OrderChoice>& choice) {
    out << "Levels in dB relative to one speaker's free field at 1 m, " << sourcesText(spec) << ", "
        << orderHeading(spec, choice);
    // As in the CSV, smoothing only words the heading; the caller passes levels that are smoothed
    // to match it.
    if (smoothing) out << ", " << smoothingText(smoothing);
    out << ":\n\n";
    out << padLeft("frequency", 12);
    for (size_t s = 0; s < response.seatCount; ++s) out << padLeft("seat " + std::to_string(s + 1), 10);
    out << '\n';
    for (size_t f = 0; f < response.frequencies_hz.size(); ++f) {
        // The widths 12 and 10 are those of the heading row, and have to change together with it
        // to keep the columns aligned.
        out << padLeft(fixed(response.frequencies_hz[f], 1) + " Hz", 12);
        for (size_t s = 0; s < response.seatCount; ++s) out << padLeft(fixed(response.level(s, f), 2), 10);
        out << '\n';
    }
}

namespace {

// "speaker 2", "subwoofer 1": the subwoofers counted apart, after the speakers.
std::string sourceName(const room::RoomSpec& spec, size_t k) {
    const size_t mains = spec.speakers.size() - spec.subwoofers;
    // k counts from 0 over the speakers and subwoofers together. With three sources of which one
    // is a subwoofer, mains is 2, so k = 1 is "speaker 2" and k = 2 is "subwoofer 1".
    return k < mains ? "speaker " + std::to_string(k + 1) : "subwoofer " + std::to_string(k - mains + 1);
}

std::string rollOffWords(const room::RollOff& r) {
    // A Butterworth high pass has its shape fixed by its order, so only the corner is named; the
    // sealed box needs its Q as well.
    if (r.kind == room::RollOff::Kind::Ported)
        return "a ported box's 4th-order Butterworth high pass, -3 dB at " + fixed(r.f3_hz, 1) + " Hz";
    return "a sealed box's 2nd-order high pass, -3 dB at " + fixed(r.f3_hz, 1) + " Hz, Q " + shortest(r.q);
}

} // namespace

std::string sourceSettingsText(const room::RoomSetup& setup, const room::RoomSpec& spec) {
    std::string text = sourcesText(spec);
    if (setup.crossover_hz) text += " crossed at " + shortest(*setup.crossover_hz) + " Hz";
    for (size_t j = 0; j < setup.subs.size(); ++j) {
        const room::SubSetting& sub = setup.subs[j];
        // A subwoofer left at its neutral settings is passed over, but the others keep their
        // numbers. If only the second is set, to -3.5 dB, 4.5 ms and inverted, the text ends in ",
        // sub 2 -3.5 dB 4.5 ms inverted".
        if (sub.gain_db == 0.0 && sub.delay_ms == 0.0 && !sub.invert) continue;
        text += ", sub " + std::to_string(j + 1);
        if (sub.gain_db != 0.0) text += " " + std::string(sub.gain_db > 0.0 ? "+" : "") + shortest(sub.gain_db) + " dB";
        if (sub.delay_ms != 0.0) text += " " + shortest(sub.delay_ms) + " ms";
        if (sub.invert) text += " inverted";
    }
    return text;
}

void writeSourceList(std::ostream& out, const room::RoomSpec& spec, room::LengthUnit unit) {
    out << "\nSources (" << sourcesText(spec) << "):\n";
    for (size_t k = 0; k < spec.speakers.size(); ++k) {
        out << "  " << sourceName(spec, k) << " " << pointText(spec.speakers[k], unit);
        // The chains are either absent altogether or stand one per source in the order of
        // spec.speakers. The test for an empty list has to come first, because chains[k] would
        // otherwise read past its end.
        if (spec.chains.empty() || spec.chains[k].plain()) {
            out << ": the whole band as it is\n";
            continue;
        }
        const room::SourceChain& c = spec.chains[k];
        std::vector<std::string> parts;
        // Only what differs from a plain source is collected. The plus sign is added by hand, as a
        // negative gain brings its own minus; the delay is held in seconds and shown in
        // milliseconds, 0.0045 s as "4.5 ms".
        if (c.gain_db != 0.0) parts.push_back("gain " + std::string(c.gain_db > 0.0 ? "+" : "") + shortest(c.gain_db) + " dB");
        if (c.delay_s != 0.0) parts.push_back("delay " + shortest(c.delay_s * 1000.0) + " ms");
        if (c.invert) parts.emplace_back("inverted");
        if (c.half == room::CrossoverHalf::Low)
            parts.push_back("low-passed at " + fixed(c.crossover_hz, 1) + " Hz (4th-order Linkwitz-Riley)");
        if (c.half == room::CrossoverHalf::High)
            parts.push_back("high-passed at " + fixed(c.crossover_hz, 1) + " Hz (4th-order Linkwitz-Riley)");
        if (c.rollOff) parts.push_back(rollOffWords(*c.rollOff));
        out << ":";
        for (size_t i = 0; i < parts.size(); ++i) out << (i ? ", " : " ") << parts[i];
        out << "\n";
    }
}

void writeRoomExplanation(std::ostream& out, const room::RoomSpec& spec, room::LengthUnit unit,
                          const std::optional<room::OrderChoice>& choice) {
    // The frequencies must not be empty and must ascend, since the first and last are taken as the
    // ends of the band.
    const double lo = spec.frequencies_hz.front(), hi = spec.frequencies_hz.back();
    const room::ModeSurvey modes = room::surveyModes(spec.size, spec.speedOfSound_mps, lo, hi);
    out << "Room " << room::tapeLength(spec.size.x_m, unit) << " x " << room::tapeLength(spec.size.y_m, unit) << " x "
        << room::tapeLengthWithUnit(spec.size.z_m, unit) << "; modes from " << fixed(lo, 1) << " to " << fixed(hi, 1)
        << " Hz (n half waves across, along, up):\n\n";
    for (room::ModeKind kind : {room::ModeKind::Axial, room::ModeKind::Tangential, room::ModeKind::Oblique}) {
        const room::ModeCount& count = modes.count[size_t(kind)];
        size_t listed = 0;
        // Adding the comparison counts the matches, as true adds 1. The survey keeps the modes of
        // all kinds in one list, so the count for this kind has to be gathered here.
        for (const room::RoomMode& m : modes.lowest) listed += m.kind == kind;
        out << kindName(kind) << " (" << modeCountText(count);
        if (!modes.listed[size_t(kind)]) out << ", too many to list";
        else if (double(listed) < count.count) out << ", the lowest " << listed << " listed";
        out << "):";
        if (count.count == 0.0) out << " none";
        size_t column = 0;
        for (const room::RoomMode& m : modes.lowest) {
            if (m.kind != kind) continue;
            // A new line starts before every fifth mode, at columns 0, 5, 10 and so on; the width
            // of 6 keeps the frequencies below one another.
            out << (column++ % 5 == 0 ? "\n  " : "  ") << padLeft(fixed(m.frequency_hz, 1), 6) << " Hz ("
                << m.nx << "," << m.ny << "," << m.nz << ")";
        }
        // With 240 modes counted and 40 listed, this adds "and 200 more". The remainder keeps the
        // exact flag of the whole count, so what is left of an estimate is again worded as
        // "about". A kind that has no listed modes gets no such line.
        if (listed > 0 && double(listed) < count.count)
            out << "\n  and " << modeCountText({count.count - double(listed), count.exact}) << " more up to "
                << fixed(hi, 1) << " Hz";
        out << "\n";
    }
    // Reflections ranked by their strength at the band's middle, where the
    // materials' coefficients are read.
    const double middle = std::sqrt(lo * hi);
    // The middle is the geometric mean, equally many octaves from both ends: for 20 to 300 Hz it
    // is the root of 6000, about 77.5 Hz. The factors are read once at that frequency and serve
    // every speaker and seat below.
    room::PerBoundary reflection{};
    for (size_t b = 0; b < room::kBoundaryCount; ++b)
        reflection[b] = room::reflectionFactorOf(room::absorptionAt(spec.absorption[b], middle));
    const double schroeder = room::schroederFrequency_hz(spec.size, spec.absorption, middle);
    out << "\nThe room's Schroeder frequency is "
        << (std::isfinite(schroeder) ? fixed(schroeder, 1) + " Hz" : std::string("unbounded (nothing absorbs)"))
        << ": the image model describes the room below it, where single modes stand out.\n";
    writeSourceList(out, spec, unit);
    constexpr size_t kShown = 6;
    for (size_t s = 0; s < spec.seats.size(); ++s) {
        for (size_t k = 0; k < spec.speakers.size(); ++k) {
            // Reflections are listed up to order 2, but not beyond the order the response uses, so
            // the list names none that the computed levels leave out. At order 0 the list is
            // empty, and the branch below says so.
            const std::vector<room::EarlyReflection> paths = room::earlyReflections(
                spec.size, spec.speakers[k], spec.seats[s], reflection, std::min(2, spec.order), spec.speedOfSound_mps);
            out << "\nSeat " << s + 1 << " " << pointText(spec.seats[s], unit) << ", " << sourceName(spec, k) << " "
                << pointText(spec.speakers[k], unit) << ": the strongest reflections at " << fixed(middle, 1)
                << " Hz\n";
            if (paths.empty()) {
                out << "  none at order 0\n";
                continue;
            }
            out << "  " << padRight("boundaries", 34) << padLeft("difference", 12) << padLeft("level", 10)
                << "  first cancellation\n";
            // Takes the first six paths as they come, so the heading's "strongest" relies on
            // earlyReflections returning them in order of strength.
            for (size_t i = 0; i < paths.size() && i < kShown; ++i) {
                const room::EarlyReflection& p = paths[i];
                // A path 1.715 m longer than the direct one, at 343 m/s, cancels first at 343 / (2
                // x 1.715) = 100 Hz. A frequency outside the band is still given, but marked,
                // because the computed curve does not reach it.
                std::string cancel = fixed(p.firstCancellation_hz, 1) + " Hz";
                if (p.firstCancellation_hz > hi) cancel += " (above the band)";
                else if (p.firstCancellation_hz < lo) cancel += " (below the band)";
                // A boundary that absorbs everything leaves a gain of 0, whose logarithm is minus
                // infinity, hence the word instead of a number. A gain of 0.5 reads "-6.02 dB".
                const std::string level =
                    p.relativeGain > 0.0 ? fixed(20.0 * std::log10(p.relativeGain), 2) + " dB" : "silent";
                out << "  " << padRight(boundariesOf(p), 34) << padLeft(room::tapeLengthWithUnit(p.pathDifference_m, unit), 12)
                    << padLeft(level, 10) << "  " << cancel << '\n';
            }
        }
    }
    out << "\nImages to order " << spec.order;
    if (!choice) {
        out << ", as --order gives it.\n";
    } else if (choice->converged) {
        out << ", chosen automatically: the reflections left out are estimated to change no level within "
            << fixed(room::kOrderRange_db, 0) << " dB of its seat's highest by more than "
            << fixed(room::kOrderTolerance_db, 1) << " dB (at most " << fixed(choice->remaining_db, 2) << " dB).\n";
    } else {
        out << ", the limit; " << room::convergenceNote(*choice) << ".\n";
    }
    // Up to kEarlyOrder no image goes through the impulse response, so the hint about --exact
    // would have nothing to tell.
    if (spec.order > room::kEarlyOrder && !spec.exact)
        out << "The images of more than " << room::kEarlyOrder
            << " reflections are summed through their band-limited impulse response (--exact sums them term by "
               "term).\n";
    out << "\nA reflection half a wavelength late (c / (2 x difference), and its odd multiples) cancels the\n"
           "direct sound the most: the dips each boundary makes. Levels are relative to the direct sound.\n";
}

namespace {

// The room of --compare: the first room's settings (those of its room file,
// read once, and of the command line) with the compared speakers or seats in
// place of its own, and the caption naming them.
room::RoomSpec comparedSpecOf(const RoomCommandOptions& options, const room::RoomSetup& fromFile,
                              std::string& caption) {
    // Works on a copy of the typed texts rather than on the finished spec, so that the compared
    // positions go through the same parsing and checks as those of the first room.
    room::RoomSetupTexts texts = options.room;
    bool speakers = false, seats = false;
    for (const std::string& item : options.compare) {
        const size_t equals = item.find('=');
        // Without an equals sign this takes the whole item, which is harmless: the next test
        // refuses such an item before the value is cut out.
        const std::string name = item.substr(0, equals);
        if (equals == std::string::npos || (name != "pair" && name != "speaker" && name != "seat"))
            throw room::RoomSettingError("--compare '" + item +
                                   "': give pair=FRONT,APART,HEIGHT, speaker=x,y,z or seat=x,y,z");
        const std::string value = item.substr(equals + 1);
        if (name == "seat") {
            // Only the first seat= drops the first room's seats; later ones add to the new list.
            // Without the flag each item would wipe the one before it.
            if (!seats) texts.seats.clear();
            seats = true;
            texts.seats.push_back(value);
        } else {
            // pair= and speaker= share one flag, because together they make up the new set of
            // speakers: a pair and one speaker give three, in whichever order they are typed.
            if (!speakers) texts.speakers.clear(), texts.pair.reset();
            speakers = true;
            if (name == "pair") {
                // The first room's pair was cleared above when the first such item came, so a pair
                // found here was set by an earlier --compare item.
                if (texts.pair) throw room::RoomSettingError("--compare: give pair= once");
                texts.pair = value;
            } else {
                texts.speakers.push_back(value);
            }
        }
        if (!caption.empty()) caption += ' ';
        caption.append(name).append(" ").append(value);
    }
    // Starts from the settings as the file left them, before the first room's texts were applied.
    // The changed texts hold the rest of the command line, so applying them once gives the
    // complete second room.
    room::RoomSetup setup = fromFile;
    try {
        room::applyTexts(texts, setup);
        return room::roomSpecOf(setup);
    } catch (const room::RoomSettingError& error) {
        // The prefix tells the user that the message is about the second room, as the first one's
        // checks can fail with the same words.
        throw room::RoomSettingError("--compare: " + std::string(error.what()));
    }
}

} // namespace

namespace {

// Nothing asked for but the room file.
bool saveOnly(const RoomCommandOptions& o) {
    // Every option that asks for output other than --save has to be named here. One that is
    // missing would be ignored beside --save, because runRoomCommand returns right after writing
    // the room file when this holds.
    return o.savePath && !o.csvPath && !o.pngPath && !o.print.path && !o.show && !o.explain && o.compare.empty() &&
           !o.plot.plotPath && !o.planPath && !o.seatMapPath;
}

} // namespace

int runRoomCommand(const RoomCommandOptions& options, std::ostream& out, std::ostream& err) {
    room::RoomSetup setup;
    room::RoomSpec spec, compareSpec;
    RoomComparison comparison;
    RoomPictures pictures;
    std::optional<std::string> printerText;
    std::optional<room::OrderChoice> choice;
    unsigned jobs = 1;
    try {
        // All settings are checked in this block, before anything is computed or written, so a
        // mistake in the last option costs no long run and leaves no half-finished set of files.
        printerText = printerTextOf(options.print);
        if (options.csvPath && options.csvPath->empty())
            throw room::RoomSettingError("--csv needs a file name, or - for standard output");
        if (options.pngPath && options.pngPath->empty())
            throw room::RoomSettingError("--png needs a file name, or - for standard output");
        if (options.savePath && options.savePath->empty()) throw room::RoomSettingError("--save needs a file name");
        // Each output that would go to standard output adds 1, so "--explain --csv -" makes 2 and
        // is refused. The table need not be counted, as it is written only when none of these is
        // asked for.
        const int toStandardOutput = int(options.explain) + int(options.csvPath && *options.csvPath == "-") +
                                     int(options.pngPath && *options.pngPath == "-") +
                                     int(options.print.path && *options.print.path == "-") +
                                     int(options.savePath && *options.savePath == "-") + int(options.show);
        if (toStandardOutput > 1)
            throw room::RoomSettingError("--explain, --show, --csv -, --png -, --print - and --save - would share standard "
                                   "output; give all but one of them a file");
        // Checked here so that the profile can be taken without a further test once the response
        // has been computed.
        if (!platform::findAdapterProfile(options.adapterName))
            throw room::RoomSettingError("--adapter '" + options.adapterName + "': choose one of " +
                                   platform::adapterProfileNames() + ", or a kind code 1 to 11");
        if (options.roomFile) {
            // Each output path is compared with the room file before the file is read. This covers
            // --save too, so a room cannot be written back over the file it came from.
            for (const auto& [option, path] : {std::pair{"--csv", options.csvPath}, std::pair{"--png", options.pngPath},
                                               std::pair{"--print", options.print.path},
                                               std::pair{"--save", options.savePath},
                                               std::pair{"--plot", options.plot.plotPath},
                                               std::pair{"--plan", options.planPath},
                                               std::pair{"--seat-map", options.seatMapPath}})
                if (path)
                    if (const std::optional<std::string> refused = outputOverInput(option, *path, *options.roomFile))
                        throw room::RoomSettingError(*refused);
            readRoomFile(*options.roomFile, setup);
        }
        // A file is read once: standard input has nothing left for a second reading.
        const room::RoomSetup fromFile = setup;
        // Applied after the file's settings, so that what is typed on the command line replaces
        // what the file says.
        room::applyTexts(options.room, setup);
        // --save alone keeps a room without speakers or seats for later; a
        // room to compute needs them.
        if (saveOnly(options)) room::checkRoomSetup(setup);
        else spec = room::roomSpecOf(setup);
        // A run that only saves has left spec unfilled, so there is no room from which pictures
        // could be prepared.
        if (!saveOnly(options)) pictures = roomPicturesOf(options, setup, spec);
        // The template argument names the exception for a bad --jobs, which is therefore caught
        // below and ends with code 2 like the other settings.
        jobs = searchRunOf<room::RoomSettingError>(JobsOnly{options.jobs, {}, {}}).jobs;
        if (!options.compare.empty()) {
            compareSpec = comparedSpecOf(options, fromFile, comparison.caption);
            // The table and the CSV hold the first room alone, so without one of these outputs the
            // second room would be computed and shown nowhere.
            if (!options.pngPath && !printerText && !options.show && !pictures.plot.plotPath)
                throw room::RoomSettingError(
                    "--compare draws a second room on the graph: give --png, --print, --show or --plot");
        }
    } catch (const room::RoomSettingError& error) {
        err << "muravel room: " << error.what() << '\n';
        return 2;
    } catch (const SettingError& error) {
        // printerTextOf throws this type while the room's own checks throw the other, so both need
        // a handler to give code 2.
        err << "muravel room: " << error.what() << '\n';
        return 2;
    }
    try {
        if (!saveOnly(options)) {
            choice = room::settleOrder(setup, spec, jobs);
            // The second room at the first one's order, so that the two
            // curves differ by the placement alone.
            compareSpec.order = spec.order;
        }
        // Reaching the limit is a warning, not a failure: the note goes to standard error, away
        // from any CSV or PNG on standard output, and the run goes on.
        if (choice && !choice->converged) err << "muravel room: " << room::convergenceNote(*choice) << '\n';
    } catch (const room::RoomSettingError& error) {
        err << "muravel room: " << error.what() << '\n';
        return 2;
    }
    try {
        // Written before the long computation, so the settings are kept even if a later step
        // fails.
        if (options.savePath) writeOutputFile(*options.savePath, roomFileText(setup), OutputKind::Text, &out);
        if (saveOnly(options)) {
            out.flush();
            // Buffered text may fail only when it is flushed, so a full disk or a closed pipe
            // shows here and becomes exit code 1.
            if (!out) throw std::runtime_error("cannot write to standard output");
            return 0;
        }
        const bool pictureOnly = options.planPath || options.seatMapPath;
        // The response is computed only if some output uses it. A bare `room` computes for the
        // table and "--explain --csv FILE" for the file, while --explain, --plan or --seat-map
        // alone skip this step.
        const bool computes = options.csvPath || options.pngPath || printerText || options.show ||
                              pictures.plot.plotPath || (!options.explain && !options.savePath && !pictureOnly);
        room::RoomResponse response;
        if (computes) {
            // Lives only in this block, so its line is wiped before any output is written, also
            // when the computation throws.
            ProgressBar bar(err, isatty(STDERR_FILENO) == 1, "speaker-seat pairs");
            const auto start = std::chrono::steady_clock::now();
            response = room::computeRoomResponse(
                spec,
                [&](size_t done, size_t total) {
                    bar.update(int64_t(done), int64_t(total), std::chrono::steady_clock::now() - start);
                },
                jobs);
        }
        if (options.csvPath) {
            room::RoomResponse smoothed;
            // Binds to one of two variables that both outlive the write, so plain levels are not
            // copied. The response itself stays unsmoothed, which is what the PNG, the print job
            // and --show draw.
            const room::RoomResponse& written =
                pictures.plot.smoothing ? (smoothed = smoothedFor(pictures.plot, response)) : response;
            writeOutputFile(
                *options.csvPath, [&](std::ostream& csv) { writeRoomCsv(csv, written, pictures.plot.smoothing); },
                OutputKind::Text, &out);
        }
        const RoomComparison* compare = nullptr;
        if (!options.compare.empty()) {
            // The checks let --compare through only together with a graph, so this second
            // computation has a use. It passes no progress function and therefore runs without a
            // bar.
            comparison.response = room::computeRoomResponse(compareSpec, {}, jobs);
            compare = &comparison;
        }
        if (pictures.plot.plotPath) writeRoomPlot(pictures, setup, spec, response, compare, orderHeading(spec, choice));
        if (pictures.planPath) writeRoomPlan(pictures, setup, spec);
        if (pictures.seatMapPath) writeSeatMap(pictures, setup, spec, jobs, err);
        const platform::AdapterProfile profile = *platform::findAdapterProfile(options.adapterName);
        if (options.pngPath) {
            const std::vector<uint8_t> png = image::encodePng(roomGraphScreen(spec, response, profile, compare, setup.unit));
            // The length is passed along with the pointer, because PNG data contains zero bytes
            // that would cut off a plain C string.
            writeOutputFile(*options.pngPath, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                            OutputKind::Binary, &out);
        }
        if (printerText)
            writeOutputFile(*options.print.path, printedRoomGraph(spec, response, profile, *printerText, compare, setup.unit),
                            OutputKind::Binary, &out);
        if (options.explain) writeRoomExplanation(out, spec, setup.unit, choice);
        // The table is the fallback when no other output was asked for; here the levels are
        // smoothed with the same request that words the heading.
        if (computes && !options.csvPath && !options.pngPath && !printerText && !options.show && !options.explain &&
            !options.savePath && !pictures.plot.plotPath)
            writeRoomTable(out, spec, smoothedFor(pictures.plot, response), pictures.plot.smoothing, choice);
        out.flush();
        if (!out) throw std::runtime_error("cannot write to standard output");
        // Comes last because it hands the terminal to the user: files are written and text is
        // flushed by then. Its result becomes the exit code.
        if (options.show) return showRoomGraph(spec, response, profile, err, compare, setup.unit);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it needs its own handler ahead of the general
        // one to get through.
        throw;  // main() says it for every command
    } catch (const std::exception& error) {
        err << "muravel room: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

void addRoomOptions(CLI::App& roomCommand, RoomCommandOptions& roomOptions) {
    CLI::App* command = &roomCommand;
    // The options keep references to the fields of roomOptions and fill them in during parsing, so
    // the caller must keep that object alive until then. The texts are interpreted later, in
    // runRoomCommand, which words the refusals.
    RoomCommandOptions* options = &roomOptions;
    room::RoomSetupTexts& r = options->room;
    command->add_option("--size", r.size, "The room's width (across), length (from the front wall) and height")
        ->type_name("X,Y,Z");
    command->add_option("--speaker", r.speakers,
                        "A speaker's position: x from the left wall, y from the front wall, z above the floor; "
                        "give it once per speaker, all play in phase")
        ->type_name("x,y,z");
    command->add_option("--pair", r.pair,
                        "A stereo pair on the room's centre line: FRONT from the front wall, APART from each other, "
                        "HEIGHT above the floor (added to any --speaker)")
        ->type_name("FRONT,APART,HEIGHT");
    command->add_option("--sub", r.subs,
                        "A subwoofer: its position x,y,z as for --speaker, then any of gain=DB (-60 to +30, default "
                        "0), delay=MS (0 to 1000, default 0) and invert (the polarity turned); give it once per "
                        "subwoofer")
        ->type_name("x,y,z[,gain=DB][,delay=MS][,invert]");
    command->add_option("--crossover", r.crossover,
                        "Cross the speakers to the subwoofers at F hertz, a 4th-order Linkwitz-Riley pair (the "
                        "speakers high-passed, the subwoofers low-passed); without it every source plays the whole "
                        "band")
        ->type_name("F");
    command->add_option("--mains-rolloff", r.mainsRollOff,
                        "The speakers' low end: a sealed box's 2nd-order high pass, -3 dB at F3 with Q 0.707 unless "
                        "given, or ported:F3, a 4th-order Butterworth high pass")
        ->type_name("F3[,Q]|ported:F3");
    command->add_option("--sub-rolloff", r.subRollOff, "The subwoofers' low end, as --mains-rolloff")
        ->type_name("F3[,Q]|ported:F3");
    command->add_flag("--no-subs", r.noSubs,
                      "Leave out the room file's subwoofers, its crossover and both roll-offs: the pair alone, as "
                      "`muravel place` scores it without --subs");
    command->add_option("--seat", r.seats, "A listening position, x,y,z as for --speaker; give it once per seat")
        ->type_name("x,y,z");
    command->add_option("--absorption", r.absorption,
                        "The boundaries' absorption, each a number from 0 to 1 or a material: one for all six, or "
                        "NAME=A pairs with NAME left, right, front, back, floor, ceiling or walls (the four walls; "
                        "a wall named on its own wins), as walls=0.2,floor=carpet; a boundary left out absorbs "
                        "0.1. "
                        "Materials (coefficients by octave band): " + room::materialList())
        ->type_name("PAIRS");
    // The limit comes from its constant, but the 30 dB and 0.5 dB are typed out here, while
    // writeRoomExplanation prints kOrderRange_db and kOrderTolerance_db. A change to those has to
    // be carried into this text.
    command->add_option("--order", r.order,
                        "Keep every image of up to N reflections, 0 to " + std::to_string(room::kMaxOrder) +
                            ", or auto (the default): the order at which the reflections left out change no level "
                            "within 30 dB of its seat's highest by more than 0.5 dB")
        ->type_name("auto|N");
    command->add_flag("--exact", r.exact,
                      "Sum every image term by term at every frequency (orders up to " +
                          std::to_string(room::kMaxImageOrder) +
                          "), the reference; without it the images of more than " +
                          std::to_string(room::kEarlyOrder) + " reflections go through their impulse response");
    command->add_option("--jobs", options->jobs, "Threads to compute with (default: one per hardware thread)")
        ->type_name("N");
    command->add_option("--band", r.band, "The frequencies, hertz (default 20..300)")->type_name("LO..HI");
    command->add_option("--points-per-octave", r.pointsPerOctave, "Frequencies per octave (default 24)")
        ->type_name("P");
    command->add_option("--units", r.units,
                        "The unit of a length typed without one, and of every length written back: m (default, or "
                        "the room file's), cm, mm, ft or in; any length may carry its own (2.4m, 240cm, 1e3mm, "
                        "96in, 8ft, 8', 8'6\", 8'6 1/2\")")
        ->type_name("UNIT");
    command->add_option("--speed-of-sound", r.speedOfSound_mps, "Metres per second (default 343)")->type_name("C");
    command->add_option("--csv", options->csvPath,
                        "Write frequency_hz,seat,level_db, one row per frequency and seat, to FILE (- for standard "
                        "output)")
        ->type_name("FILE");
    command->add_option("--png", options->pngPath,
                        "Write the curves on the program's graph screen to FILE (- for standard output) as an "
                        "indexed-colour PNG, one colour per seat")
        ->type_name("FILE");
    // capture_default_str reads the field at this moment for the help text, so adapterName must
    // already hold its default.
    command->add_option("--adapter", options->adapterName,
                        "Display adapter the graph is drawn for: " + platform::adapterProfileNames())
        ->capture_default_str();
    addPrintOptions(*command, options->print);
    command->add_flag("--show", options->show,
                      "Show the graph in the terminal as the interactive program does; M leaves it, P prints it as "
                      "MURAVPR.INI sets the printer up");
    command->add_flag("--explain", options->explain,
                      "List the room's axial, tangential and oblique modes in the band (the lowest " +
                          std::to_string(room::kMostModesListed) +
                          " of each kind, the rest counted), and for each seat the strongest reflections of order 1 "
                          "and 2: their path difference and first cancellation");
    command->add_option("--compare", options->compare,
                        "Draw a second room over the first on the graph, in yellow (dashed in the two-colour "
                        "modes): pair=FRONT,APART,HEIGHT or speaker=x,y,z (its speakers), seat=x,y,z (its seats), "
                        "each given as often as needed; what it leaves out is the first room's")
        ->type_name("NAME=VALUE");
    addRoomPictureOptions(*command, *options);
    command->add_option("--room-file", options->roomFile, "Read the room from a TOML file (- for standard input); options given here win")
        ->type_name("FILE");
    command->add_option("--save", options->savePath, "Write every setting to a TOML room file, lengths in the unit you work in; "
                        "a room without speakers or seats is saved too")->type_name("FILE");
    command->footer(
        "Levels are in dB relative to one speaker's free-field pressure at 1 m. A position on a wall or outside the "
        "room, a size that is not positive, an absorption outside 0 to 1, an unknown material, an order above " +
        std::to_string(room::kMaxOrder) +
        " or a band with fewer than two frequencies ends with a message and exit code 2. An automatic order that "
        "reaches the limit says \"not converged\" on standard error and in --explain. " +
        room::roomLimitsText() + " Without an output option the levels are listed as a table.\n");
}

void addRoomCommand(CLI::App& app) {
    // Shared with the callback, whose copy keeps the bound fields alive after this function
    // returns.
    auto options = std::make_shared<RoomCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "room", "The whole room: the response at each seat of speakers in a rectangular room, by image sources");
    addRoomOptions(*command, *options);
    command->callback([options] {
        const int code = runRoomCommand(*options, std::cout, std::cerr);
        // Code 0 returns normally; any other code leaves the parser as an exception that carries
        // it.
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace muravel::host
