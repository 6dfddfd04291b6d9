/*
 * Turns the room command's picture options into checked requests and draws them: the response
 * plot, the floor plan and the seat map. roomPicturesOf comes first; it refuses bad options and
 * fills the RoomPictures that the other functions read. Each writer builds a drawing or a layer
 * from that and the room, lays it out with the widths of rendered text and writes it to the
 * requested path. The writers dereference their optional path unchecked, so call one only when its
 * picture was asked for. Lengths in the map's grid are in the command's unit, those handed to the
 * drawings in metres.
 */
#include "host/cli/RoomPictures.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <sstream>
#include <thread>

#include "host/OutputFile.h"
#include "host/cli/ProgressBar.h"
#include "numbers/RealText.h"
#include "plot/CairoRender.h"
#include "plot/FloorPlan.h"
#include "room/PlacementModel.h"

namespace muravel::host {

namespace {

// Both defaults are metres and are divided by the unit's size before use: with centimetres the
// step becomes 0.1 / 0.01 = 10.
constexpr double kDefaultMapStep_m = 0.1;
constexpr double kDefaultMinWall_m = 0.2;

// A length of the map's options in the command's unit: a bare number in it,
// or a length with a unit of its own.
double mapLength(const char* option, const std::string& text, room::LengthUnit unit) {
    std::string error;
    const std::optional<double> metres = room::parseLength(text, unit, error);
    if (!metres) throw room::RoomSettingError(std::string(option) + ": " + error);
    // parseLength gives metres whatever unit was typed, so the value is turned back into the
    // command's unit: "50cm" becomes 0.5 under metres and about 1.64 under feet.
    return *metres / room::metresPer(unit);
}

std::string unitLength(double value, room::LengthUnit unit) {
    return numbers::shortest(value) + " " + std::string(room::lengthUnitName(unit));
}

} // namespace

plot::FloorPlan floorPlanOf(const room::RoomSetup& setup, const room::RoomSpec& spec, room::LengthUnit unit) {
    plot::FloorPlan plan;
    plan.size = spec.size;
    plan.speakers = spec.speakers;
    plan.subwoofers = spec.subwoofers;
    plan.seats = spec.seats;
    // What each boundary was given as: a material by name, a number as the
    // fraction it absorbs.
    for (size_t b = 0; b < room::kBoundaryCount; ++b) {
        const room::AbsorptionSetting& a = setup.absorption[b];
        // An empty material name means the boundary was set by number, so a value of 0.3 is
        // labelled "absorbs 0.3".
        plan.boundaryText[b] = a.material.empty() ? "absorbs " + numbers::shortest(a.value) : a.material;
    }
    // The unit is captured by value because this function object leaves with the returned plan and
    // is called after this function has ended.
    plan.lengthText = [unit](double metres) { return lengthText(metres, unit); };
    const double per = room::metresPer(unit);
    char text[128];
    // Four significant figures at most and no trailing zeros, as in "Room 5.2 x 6.4 x 2.7 m". The
    // temporary string gives %s a terminated name and lives until the call is over.
    std::snprintf(text, sizeof text, "Room %.4g x %.4g x %.4g %s", spec.size.x_m / per, spec.size.y_m / per,
                  spec.size.z_m / per, std::string(room::lengthUnitName(unit)).c_str());
    plan.title = text;
    plan.title += ", " + sourcesText(spec);
    return plan;
}

// Checks everything that can be refused before any scoring or drawing starts, throwing
// RoomSettingError with the option's name. The plot and plan requests are settled first; the seat
// map's fields are filled only when --seat-map is given.
RoomPictures roomPicturesOf(const RoomCommandOptions& options, const room::RoomSetup& setup,
                            const room::RoomSpec& spec) {
    RoomPictures p;
    p.plot = plotRequestOf(options.plot);
    p.unit = setup.unit;
    if (options.planPath) {
        p.planPath = options.planPath;
        p.planFormat = pictureFormatFor("--plan", *options.planPath);
    }
    // The metric has no "not given" state: it counts as a map option only when it differs from
    // stddev.
    const bool mapOptions = options.mapStep || options.minWall || options.metric != "stddev";
    if (mapOptions && !options.seatMapPath)
        throw room::RoomSettingError("--map-step, --min-wall and --metric are the seat map's: give --seat-map FILE");
    if (!options.seatMapPath) return p;
    p.seatMapPath = options.seatMapPath;
    const std::string& path = *options.seatMapPath;
    // The length test keeps a bare ".csv" from counting as a CSV name. Just these two spellings
    // are matched; another mix of capitals falls through to the picture formats and their refusal.
    p.seatMapCsv = path.size() > 4 && (path.ends_with(".csv") || path.ends_with(".CSV"));
    if (!p.seatMapCsv && !plot::pictureFormatOf(path))
        throw room::RoomSettingError("--seat-map '" + path + "': name it .csv for x,y,score rows, or .svg, .pdf or .png");
    if (!p.seatMapCsv) p.seatMapFormat = *plot::pictureFormatOf(path);
    // placeMetricOf stores the metric in p.metric and returns false for a name it does not know,
    // so the test below can rely on p.metric.
    if (!room::placeMetricOf(options.metric, p.metric))
        throw room::RoomSettingError("--metric '" + options.metric + "': choose " + std::string(room::placeMetricNames()));
    // These two are valid metrics elsewhere but need several seats at once, while the map gives
    // each position a score of its own.
    if (p.metric == room::PlaceMetric::Spread || p.metric == room::PlaceMetric::Seats)
        throw room::RoomSettingError("--metric " + options.metric + " compares seats, and the map scores each position alone; choose "
                               "stddev, range or notch");
    const double per = room::metresPer(p.unit);
    // Step and wall distance stay in the command's unit, so that grid positions are multiples of
    // what the user typed and the CSV can print them without conversion.
    const double step = options.mapStep ? mapLength("--map-step", *options.mapStep, p.unit) : kDefaultMapStep_m / per;
    const double minWall =
        options.minWall ? mapLength("--min-wall", *options.minWall, p.unit) : kDefaultMinWall_m / per;
    std::string problem;
    const room::LengthUnit unit = p.unit;
    // The map lies at the first seat's height, so the room must have at least one seat here. A
    // grid that cannot be made is reported through problem, which stays empty on success.
    p.mapGrid = room::seatMapGridOf(spec.size, spec.speakers, per, step, minWall, spec.seats.front().z_m / per, problem,
                                    [unit](double v) { return unitLength(v, unit); });
    if (!problem.empty()) throw room::RoomSettingError(problem);
    // The grid is built from the geometry alone; the sources' chains and the frequencies to score
    // over are added once it is accepted.
    p.mapGrid.chains = spec.chains;
    p.mapGrid.frequencies_hz = spec.frequencies_hz;
    return p;
}

plot::Drawing roomPlotDrawing(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                              const room::RoomResponse& response, const RoomComparison* compare,
                              const std::string& orderText, plot::TextWidth measure) {
    plot::ResponsePlot plot = responsePlotOf(pictures.plot, spec, pictures.unit, setup.bandLow_hz, setup.bandHigh_hz);
    // Cuts the title's own order wording and puts the caller's in its place. Without that wording
    // find gives npos, substr keeps the whole title and the order text is simply appended.
    plot.title = plot.title.substr(0, plot.title.find(", images to order")) + ", " + orderText;
    // The sources' settings where any is set: a line of its own beneath the title.
    if (!spec.chains.empty()) {
        const std::string sources = sourceSettingsText(setup, spec);
        plot.subtitle = plot.subtitle.empty() ? sources : sources + "; " + plot.subtitle;
    }
    std::vector<std::string> labels;
    for (size_t s = 0; s < spec.seats.size(); ++s)
        labels.push_back("seat " + std::to_string(s + 1) + " at " + positionText(spec.seats[s], pictures.unit));
    // Labels go in seat order, one for each curve. The compared room's curves are added below with
    // this room's seat count as their starting number, 2 after two seats, so they do not begin
    // again at 0.
    addSeatCurves(plot, smoothedFor(pictures.plot, response), labels, 0, false);
    if (compare) {
        labels.clear();
        for (size_t s = 0; s < compare->response.seatCount; ++s)
            labels.push_back("compared (" + compare->caption + "), seat " + std::to_string(s + 1));
        addSeatCurves(plot, smoothedFor(pictures.plot, compare->response), labels, spec.seats.size(), true);
    }
    const plot::PictureSize size = pictures.plot.size;
    return plot::layoutResponsePlot(plot, size.width, size.height, measure);
}

void writeRoomPlot(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                   const room::RoomResponse& response, const RoomComparison* compare, const std::string& orderText) {
    writePicture(*pictures.plot.plotPath, pictures.plot.format,
                 roomPlotDrawing(pictures, setup, spec, response, compare, orderText, plot::renderedTextWidth));
}

void writeRoomPlan(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec) {
    const plot::PictureSize size = pictures.plot.size;
    writePicture(*pictures.planPath, pictures.planFormat,
                 plot::layoutFloorPlan(floorPlanOf(setup, spec, pictures.unit), size.width, size.height,
                                       plot::renderedTextWidth));
}

room::SeatMapResult scoreSeatMapOf(const RoomPictures& pictures, const room::RoomSpec& spec, unsigned jobs,
                                   std::ostream& err) {
    // The model is made once from the room and serves every position. The progress callback holds
    // the bar by reference, which works because scoring finishes before this function returns.
    const room::PlacementModel model = room::makePlacementModel(spec);
    ProgressBar bar(err, isatty(STDERR_FILENO) != 0, "seat map");
    return room::scoreSeatMap(pictures.mapGrid, model, pictures.metric, jobs,
                              [&](int64_t done, int64_t total, auto elapsed) { bar.update(done, total, elapsed); });
}

plot::SeatMapLayer seatMapLayerOf(const RoomPictures& pictures, const room::RoomSpec& spec,
                                  const room::SeatMapResult& result) {
    const room::SeatMapGrid& grid = pictures.mapGrid;
    const int64_t total = grid.size();
    plot::SeatMapLayer layer;
    // Positions are listed in index order, so entry i here belongs to score i and best can index
    // both lists.
    for (int64_t i = 0; i < total; ++i) layer.positions.push_back(grid.seatAt(i));
    layer.score_db = result.score_db;
    layer.step_m = grid.across.step * grid.metresPerUnit;
    layer.best = result.best;
    const room::LengthUnit unit = pictures.unit;
    layer.scoreTitle = std::string(room::placeMetricName(pictures.metric)) + " of the level from " +
                       numbers::fixed(spec.frequencies_hz.front(), 0) + " to " +
                       numbers::fixed(spec.frequencies_hz.back(), 0) + " Hz at each seat " +
                       lengthText(grid.seatHeight * grid.metresPerUnit, unit) + " high, every " +
                       lengthText(layer.step_m, unit) + "; the speakers as given";
    // A negative best means no position was scored; the layer then carries no text for it.
    if (result.best >= 0) {
        const room::Point b = grid.seatAt(result.best);
        layer.bestText = "Best: " + lengthText(b.x_m, unit) + " from the left wall, " + lengthText(b.y_m, unit) +
                         " from the front wall, " + numbers::fixed(result.score_db[size_t(result.best)], 2) + " dB";
    }
    return layer;
}

void writeSeatMap(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                  unsigned jobs, std::ostream& err) {
    const room::SeatMapGrid& grid = pictures.mapGrid;
    const room::SeatMapResult result = scoreSeatMapOf(pictures, spec, jobs, err);
    const int64_t total = grid.size();
    if (pictures.seatMapCsv) {
        writeOutputFile(*pictures.seatMapPath, [&](std::ostream& out) {
            out << "x,y,score\n";
            const int64_t nx = grid.across.count();
            for (int64_t i = 0; i < total; ++i) {
                // NaN marks a position without a score; it gets no row, so the file can hold fewer
                // rows than the grid has positions.
                if (std::isnan(result.score_db[size_t(i)])) continue;
                // The index runs across the room first, then along it: with nx = 50, index 103 is
                // column 3 of row 2. Values are written in the grid's unit, in the shortest form
                // that reads back the same.
                out << numbers::shortest(grid.across.at(i % nx)) << ',' << numbers::shortest(grid.along.at(i / nx))
                    << ',' << numbers::shortest(result.score_db[size_t(i)]) << '\n';
            }
        });
        return;
    }
    const plot::PictureSize size = pictures.plot.size;
    writePicture(*pictures.seatMapPath, pictures.seatMapFormat,
                 plot::layoutSeatMap(floorPlanOf(setup, spec, pictures.unit), seatMapLayerOf(pictures, spec, result),
                                     size.width, size.height, plot::renderedTextWidth));
}

// The options are bound by reference, so the struct must outlive the parsing of the command line.
void addRoomPictureOptions(CLI::App& command, RoomCommandOptions& options) {
    addPlotOptions(command, options.plot,
                   "Smooth the plotted levels, and those of --csv and the table, to 1/3, 1/6, 1/12 or 1/24 octave "
                   "(a power average); off unless given");
    command.add_option("--plan", options.planPath,
                       "Draw the room to FILE (.svg, .pdf or .png): from above to scale with the walls' lengths "
                       "and absorption, the speakers turned toward the first seat, the seats, the stereo triangle "
                       "and each position's distances to the nearest walls; beside it the room from behind")
        ->type_name("FILE");
    command.add_option("--seat-map", options.seatMapPath,
                       "Score every seat position of a grid over the floor at the first seat's height, the speakers "
                       "as given, by --metric (positions within 0.5 m of a speaker left out), and draw it as a heat map over the plan to FILE (.svg, .pdf, .png), "
                       "the best marked; a .csv gets x,y,score rows in the unit of --units")
        ->type_name("FILE");
    command.add_option("--map-step", options.mapStep, "Between the seat map's positions (default 0.1 m)")
        ->type_name("S");
    command.add_option("--min-wall", options.minWall,
                       "The seat map leaves out positions nearer than this to a wall (default 0.2 m)")
        ->type_name("D");
    // capture_default_str puts the value options.metric holds at this moment into the help, so the
    // default must be set before this call.
    command.add_option("--metric", options.metric,
                       "The seat map's score, lower is better, as muravel place's: stddev (of the level over the "
                       "band), range (highest minus lowest level) or notch (the deepest dip below the mean)")
        ->type_name("NAME")
        ->capture_default_str();
}

} // namespace muravel::host
