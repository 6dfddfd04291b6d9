/*
 * Runs the curve command: the option texts become one ComputedCurve, or two with --compare, which
 * are then written as CSV, a PNG of the graph screen, printer bytes, an explanation of the paths
 * or a plain table. addCurveCommand binds the options to a shared CurveCommandOptions, and its
 * callback hands that to runCurveCommand. There the options and settings are checked and the
 * curves computed before the first output is written; a refusal at that stage gives exit code 2, a
 * failure while writing gives 1. The writers read a ComputedCurve without changing it and rely on
 * computeCurve having filled its settings, table and points together.
 */
#include "host/cli/CurveCommand.h"

#include "host/cli/TextColumns.h"
#include "host/OutputFile.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "image/PngWriter.h"
#include "host/cli/Commands.h"
#include "host/cli/CurveCompare.h"
#include "host/script/GraphCapture.h"
#include "shell/CurveDisplay.h"
#include "model/CurveLayout.h"
#include "model/Response.h"
#include "platform/AdapterProfile.h"
#include "platform/CodePage437.h"
#include "platform/Pc.h"
#include "numbers/RealText.h"

namespace muravel::host {

namespace {

using numbers::fixed;
using numbers::shortest;

// An entry text for showing: UTF-8, without the field's padding.
std::string shownEntry(const std::string& entry) {
    // "39C   " has its last non-blank at 2, so three characters are kept. A text of blanks alone
    // has none and is shown as an empty text.
    const size_t end = entry.find_last_not_of(' ');
    return platform::fromCp437(end == std::string::npos ? "" : entry.substr(0, end + 1));
}

// Heads both the table and the path explanation. Height and listening distance are the numbers
// held in the settings, while the walls are shown by their entry texts, which keep the surface
// letter beside the distance.
std::string settingsLine(const shell::RoomSettings& s) {
    return "room height " + std::to_string(s.roomHeight) + ", listening distance " +
           std::to_string(s.listenDistance) + ", floor " + shownEntry(s.floorEntry) + ", side wall " +
           shownEntry(s.sideEntry) + ", rear wall " + shownEntry(s.rearEntry) + ", resolution " +
           shownEntry(s.resolutionName);
}

// --png: the graph screen as menu key 7 draws it for the adapter, one
// palette entry per colour number. An adapter without the graph's mode ends
// the display as on the PC, with "Illegal function call".
// drawOver adds to the graph before it is captured.
void writeGraphPng(const std::string& path, const shell::RoomSettings& settings, const std::string& adapterName,
                   std::ostream& out, const std::function<void()>& drawOver = {}) {
    // Declared outside the try block so that the captured screen outlives it and can be encoded
    // below.
    platform::PixelScreen screen;
    try {
        // The profile is dereferenced without a test: runCurveCommand has already refused a name
        // that findAdapterProfile does not know, and another caller would have to do the same.
        screen = captureGraphScreen(settings, *platform::findAdapterProfile(adapterName), drawOver);
    } catch (const platform::FatalError& error) {
        // The error is thrown on as a std::runtime_error that names the adapter, which
        // runCurveCommand reports with exit code 1.
        throw std::runtime_error(std::string(error.what()) + ": the " + adapterName +
                                 " adapter cannot show the graph screen");
    }
    // The whole image is made in memory before the output is opened, so a failed capture or
    // encoding writes nothing to path.
    const std::vector<uint8_t> png = image::encodePng(screen);
    // The string_view only points into png, so the vector has to stay alive until the write
    // returns.
    writeOutputFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), OutputKind::Binary,
                    &out);
}

} // namespace

ComputedCurve computeCurve(const shell::RoomSettings& settings) {
    ComputedCurve curve;
    curve.settings = settings;
    // Each curve of a command stands alone: an unknown name is refused, not
    // taken for the step factor of a curve computed before (the menu's way).
    const std::optional<float> stepFactor = model::stepFactorOf(settings.resolutionName);
    // Tested before any path is computed. The exception reaches runCurveCommand's first handler
    // and so counts as a bad option, exit code 2.
    if (!stepFactor)
        throw SettingError("--resolution '" + shownEntry(settings.resolutionName) + "': resolution must be " +
                           model::resolutionNamesText());
    curve.stepFactor = *stepFactor;
    // The order matters: the sweep on the next line reads this table together with the step
    // factor, so both have to be set first.
    curve.table = model::computePathTable(shell::roomGeometry(settings));
    curve.points = model::sweepPoints(curve.table, curve.stepFactor);
    return curve;
}

// writeComparedCsv calls this for each of its curves, takes the first line as the header and puts
// a curve name before each line after it. The output must therefore stay one header line followed
// by one line per point.
void writeCurveCsv(std::ostream& out, const ComputedCurve& curve) {
    out << "frequency_hz,level_db,log_frequency,layout_x,layout_y\n";
    for (const model::SweepPoint& p : curve.points) {
        // The two layout columns come from the same layout functions that drawComparedCurve uses,
        // before it applies the scale of the graph mode.
        out << shortest(p.frequency) << ',' << shortest(p.level_db) << ',' << shortest(p.logFrequency) << ','
            << model::curveLayoutX(p.logFrequency) << ',' << model::curveLayoutRow(p.level_db) << '\n';
    }
}

// Prints one line per path slot, including slots the curve does not sum, so that a reader can see
// which reflections were left out.
void writePathExplanation(std::ostream& out, const ComputedCurve& curve) {
    const shell::RoomSettings& s = curve.settings;
    const model::PathTable& t = curve.table;
    struct Row {
        const char* boundary;
        std::string distance;
    };
    // Rows are matched to the table's slots by position alone, so their order has to be the slot
    // order, direct sound first. The ceiling distance is taken from the path table; the other
    // three come from the settings.
    const Row rows[model::kPathSlotCount] = {
        {"direct sound", "-"},
        {"floor", std::to_string(s.floorDistance) + " in"},
        {"side wall", std::to_string(s.sideDistance) + " in"},
        {"rear wall", std::to_string(s.rearDistance) + " in"},
        {"ceiling", std::to_string(t.ceilingDistance) + " in"},
    };
    out << "Paths for " << settingsLine(s) << ":\n\n";
    out << padRight("path", 14) << padLeft("distance", 10) << "  " << padRight("surface", 9)
        << padLeft("difference", 14) << "  " << padRight("summed", 22) << "first half a wave late\n";
    for (int i = 0; i < model::kPathSlotCount; ++i) {
        const model::PathEntry& path = t.slots[size_t(i)];
        // The first termCount slots are the summed ones. With a termCount of 4 the fifth row, the
        // ceiling, would be marked as not summed.
        const bool summed = i < t.termCount;
        std::string halfWave = "never: arrives with the direct sound";
        // Early (a negative rear distance) or late, half a wavelength of path
        // difference puts the reflection in opposition: it cancels the most.
        const double difference = std::fabs(double(path.pathDifference));
        // A difference of zero would divide by zero below, and such a path is never half a wave
        // late, so it keeps the text set above.
        if (difference > 0.0) {
            // Half a wavelength equals the difference when f = speed / (2 x difference). At 13500
            // inches per second a difference of 45 in gives 13500 / 90 = 150 Hz.
            const double f = double(model::speedOfSound_ips) / (2.0 * difference);
            halfWave = fixed(f, 2) + " Hz";
            // The stop frequency itself already counts as above the range, while the start
            // frequency itself counts as inside it.
            if (f >= double(model::stopFrequency)) halfWave += " (above the plotted range)";
            else if (f < double(model::startFrequency)) halfWave += " (below the plotted range)";
        }
        // The difference is printed with its sign, although the frequency was worked out from its
        // size. The direct sound in row 0 shows a dash, since it is what the others are compared
        // with.
        out << padRight(rows[i].boundary, 14) << padLeft(rows[i].distance, 10) << "  "
            << padRight(std::string(model::surfaceName(path.surface)), 9) << padLeft(fixed(path.pathDifference, 2) + " in", 14) << "  "
            << padRight(summed ? "yes" : "no (sloped ceiling)", 22) << (i == 0 ? "-" : halfWave) << '\n';
    }
    // The 13500 here is fixed text, so a change to model::speedOfSound_ips has to be made here as
    // well. For a difference of 45 in the odd multiples are 150, 450 and 750 Hz.
    out << "\nA path difference of half a wavelength (13500 / (2 x difference) Hz, and its odd multiples) makes\n"
           "that reflection cancel the direct sound: the dips in the curve.\n";
}

// Values are rounded to two decimals for reading; writeCurveCsv is the form that keeps their full
// precision.
void writeCurveTable(std::ostream& out, const ComputedCurve& curve) {
    out << "Curve for " << settingsLine(curve.settings) << " (" << curve.points.size() << " points):\n\n";
    out << padLeft("frequency", 12) << padLeft("level", 10) << '\n';
    for (const model::SweepPoint& p : curve.points)
        out << padLeft(fixed(p.frequency, 2) + " Hz", 12) << padLeft(fixed(p.level_db, 2) + " dB", 10) << '\n';
}

// Works in two stages, each with its own try block, because the kind of failure decides the exit
// code. What the first stage makes is declared ahead of it so that the second can use it.
int runCurveCommand(const CurveCommandOptions& options, std::ostream& out, std::ostream& err) {
    ComputedCurve curve;
    std::optional<std::string> printerText;
    std::optional<ComputedCurve> compared;
    try {
        // From here on a value in printerText means that a print job was asked for; the output
        // stage dereferences options.print.path on the strength of it.
        printerText = printerTextOf(options.print);
        if (options.csvPath && options.csvPath->empty())
            throw SettingError("--csv needs a file name, or - for standard output");
        if (options.pngPath && options.pngPath->empty())
            throw SettingError("--png needs a file name, or - for standard output");
        // Standard output takes one of the outputs at most.
        const int toStandardOutput = int(options.explain) + int(options.csvPath && *options.csvPath == "-") +
                                     int(options.pngPath && *options.pngPath == "-") +
                                     int(options.print.path && *options.print.path == "-");
        // --explain together with --csv - counts 2 and is refused; either alone counts 1. The
        // plain table is not counted, since it is written only when none of the four outputs was
        // asked for.
        if (toStandardOutput > 1)
            throw SettingError("--explain, --csv -, --png - and --print - would share standard output; "
                               "give all but one of them a file");
        // Checked even when neither --png nor --print is given. The later lookups of the same name
        // dereference their result and depend on this test.
        if (!platform::findAdapterProfile(options.adapterName))
            throw SettingError("--adapter '" + options.adapterName + "': choose one of " +
                               platform::adapterProfileNames() + ", or a kind code 1 to 11");
        curve = computeCurve(roomSettingsFrom(options.room));
        // The second curve starts from the option texts, not from the first curve's settings,
        // because the --compare pairs replace texts that are then read again as a whole.
        if (options.compare) compared = computeComparedCurve(options.room, *options.compare);
    } catch (const SettingError& error) {
        err << "muravel curve: " << error.what() << '\n';
        return 2;
    }
    // The outputs are made one after another: CSV, PNG, print job, then text. If one fails, those
    // before it have already been written.
    try {
        if (options.csvPath) {
            // The rows are gathered in memory, so writeOutputFile receives a finished text,
            // whichever of the two row writers made it.
            std::ostringstream csv;
            if (compared) {
                writeComparedCsv(csv, curve, *compared);
            } else {
                writeCurveCsv(csv, curve);
            }
            writeOutputFile(*options.csvPath, csv.str(), OutputKind::Text, &out);
        }
        // The second curve goes over the first before the screen is captured.
        std::function<void()> drawOver;
        // The lambda holds references to compared and curve, so it must not be kept beyond this
        // function. Without --compare the function stays empty and nothing is added to the graph.
        if (compared) drawOver = [&] { drawComparedCurve(*compared, curve.settings); };
        if (options.pngPath) writeGraphPng(*options.pngPath, curve.settings, options.adapterName, out, drawOver);
        if (printerText) {
            const platform::AdapterProfile profile = *platform::findAdapterProfile(options.adapterName);
            // Only the first curve's settings are passed, so --compare does not change the printed
            // job.
            const std::string job = printedGraph(curve.settings, profile, *printerText);
            writeOutputFile(*options.print.path, job, OutputKind::Binary, &out);
        }
        if (options.explain) writePathExplanation(out, curve);
        if (options.explain && compared) {
            out << "\nCompared with:\n";
            writePathExplanation(out, *compared);
        }
        // The table is the default output. Any output option turns it off, which also keeps it out
        // of a CSV or PNG sent to standard output.
        if (!options.csvPath && !options.explain && !options.pngPath && !printerText) {
            writeCurveTable(out, curve);
            if (compared) {
                out << "\nCompared with:\n";
                writeCurveTable(out, *compared);
            }
        }
        // Text may still be waiting in the stream's buffer, and a full disk or closed pipe shows
        // itself only when it is flushed. The test of the stream therefore comes after the flush.
        out.flush();
        if (!out) throw std::runtime_error("cannot write to standard output");
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this clause has to stand before the
        // general one or it would never be reached.
        throw;  // main() says it for every command
    } catch (const std::exception& error) {
        err << "muravel curve: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

void addCurveCommand(CLI::App& app) {
    // The parser fills these fields after this function has returned. The callback's copy of the
    // shared pointer keeps them alive until then.
    auto options = std::make_shared<CurveCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "curve", "Compute the curve that menu key 7 draws, for the settings given, and write its numbers");
    addRoomOptions(*command, options->room);
    command->add_option("--csv", options->csvPath,
                        "Write one row per point to FILE (- for standard output): frequency_hz, level_db, "
                        "log_frequency, layout_x, layout_y (the point's place on the 640x350 graph)")
        ->type_name("FILE");
    command->add_option("--png", options->pngPath,
                        "Write the graph screen that menu key 7 draws to FILE (- for standard output) as an "
                        "indexed-colour PNG at the "
                        "screen's own pixel size, palette index = colour number (16 colours at 640x350, black "
                        "and white at 640x200 and 720x348)")
        ->type_name("FILE");
    command->add_option("--adapter", options->adapterName,
                        "Display adapter the graph is drawn for, which picks its mode as on the PC: " +
                            platform::adapterProfileNames() + ", or its kind code 1 to 11")
        ->capture_default_str();
    addPrintOptions(*command, options->print);
    // Taken as one text, commas included; comparedRoomOptions splits it into pairs when the
    // command runs.
    command->add_option("--compare", options->compare,
                        "A second curve beside the first: the settings in which it differs, as NAME=VALUE pairs "
                        "separated by commas, NAME one of room-height, listen, floor, side, rear, resolution "
                        "(--compare floor=39C,side=70,rear=83D). --png draws it in yellow (dashed in the two-colour "
                        "modes) and names it under the graph; --csv writes both curves with a first column, curve, "
                        "of main or compare; the table and --explain show both. --print prints the first curve "
                        "alone, as P on the graph of key 7 does")
        ->type_name("PAIRS");
    command->add_flag("--explain", options->explain,
                      "Show each path: its boundary, distance, surface, path difference, whether it is summed, and "
                      "the first frequency at which it arrives half a wave late, the first dip it makes");
    command->footer("Each setting is read as the menu's entry reads it: up to six characters, letters as capitals, "
                    "the number from the start of the text (33C is 33 inches, carpeted; 4E2 is 400; 12.5 is 12). "
                    "Without --csv, --png, --print or --explain the points are listed as a table.\n");
    // A callback returns no value, so a code other than 0 leaves as an exception; on success it
    // simply returns.
    command->callback([options] {
        const int code = runCurveCommand(*options, std::cout, std::cerr);
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

} // namespace muravel::host
