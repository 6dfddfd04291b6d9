/*
 * Carries the picture options from typed text to finished files. The option texts are bound first
 * and filled when the command line parses; plotRequestOf then checks them into one request, which
 * decides the smoothing, the plot's title and mode marks, and the format to write. A plot is built
 * as a frame first, then seat curves are appended to it. The functions keep no state between
 * calls, so everything passes through their arguments and results.
 */
#include "host/cli/PlotOptions.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "host/OutputFile.h"
#include "room/RoomSetup.h"
#include "numbers/RealText.h"
#include "plot/CairoRender.h"
#include "room/LengthText.h"
#include "room/RoomModes.h"
#include "room/Smoothing.h"

namespace muravel::host {

// The options hold references into texts, so it must outlive the parse. Nothing is checked here; a
// bad value is refused later by plotRequestOf.
void addPlotOptions(CLI::App& command, PlotOptionTexts& texts, const std::string& smoothHelp) {
    command.add_option("--plot", texts.plotPath,
                       "Draw the levels to FILE as a picture, its kind by the extension: .svg, .pdf or .png; the "
                       "frequency axis spans the band, the level axis fits the levels")
        ->type_name("FILE");
    command.add_option("--plot-size", texts.size,
                       "The pictures' size in pixels for PNG (default 1600x1000); an SVG or PDF keeps its proportions "
                       "at half as many points")
        ->type_name("WxH");
    command.add_option("--smooth", texts.smooth, smoothHelp)->type_name("1/N");
    command.add_flag("--modes", texts.modes,
                     "Mark the room's axial modes in the band on the plot, named by their axis and order: W across, "
                     "L along, H up (L1 26.8)");
}

// The option's name serves only the messages, so other picture options can share this check.
plot::PictureFormat pictureFormatFor(const char* option, const std::string& path) {
    if (path.empty()) throw room::RoomSettingError(std::string(option) + " needs a file name");
    const std::optional<plot::PictureFormat> format = plot::pictureFormatOf(path);
    if (!format)
        throw room::RoomSettingError(std::string(option) + " '" + path +
                               "': name the picture .svg, .pdf or .png, the kind of file to write");
    return *format;
}

PlotRequest plotRequestOf(const PlotOptionTexts& texts) {
    PlotRequest request;
    request.plotPath = texts.plotPath;
    if (texts.plotPath) request.format = pictureFormatFor("--plot", *texts.plotPath);
    // The size and the smoothing are checked even without --plot, so a mistyped value is refused
    // and not silently ignored.
    if (texts.size) {
        std::string error;
        const std::optional<plot::PictureSize> size = plot::pictureSizeOf(*texts.size, error);
        if (!size) throw room::RoomSettingError("--plot-size '" + *texts.size + "': " + error);
        request.size = *size;
    }
    // The fraction is written straight into the request; with no --smooth the call is skipped and
    // smoothing stays 0, meaning none.
    if (texts.smooth && !room::smoothingFractionOf(*texts.smooth, request.smoothing))
        throw room::RoomSettingError("--smooth '" + *texts.smooth + "': choose 1/3, 1/6, 1/12 or 1/24 (of an octave)");
    request.modes = texts.modes;
    return request;
}

room::RoomResponse smoothedFor(const PlotRequest& request, const room::RoomResponse& response) {
    return request.smoothing ? room::smoothedResponse(response, request.smoothing) : response;
}

std::string smoothingText(int fraction) {
    return fraction ? "smoothed to 1/" + std::to_string(fraction) + " octave (power average)" : std::string();
}

namespace {

std::string figures(double v) {
    char text[32];
    // Four significant figures without trailing zeros: 5.2 m in feet is 17.0604 and prints as
    // 17.06.
    std::snprintf(text, sizeof text, "%.4g", v);
    return text;
}

// The axis letter of an axial mode: W across the room, L along it, H up.
std::string axialName(const room::RoomMode& m) {
    // The first non-zero order decides, which is right only for axial modes: orders 0, 2, 0 give
    // L2, but 1, 2, 0 would pass as W1. The caller filters by kind first.
    if (m.nx) return "W" + std::to_string(m.nx);
    if (m.ny) return "L" + std::to_string(m.ny);
    return "H" + std::to_string(m.nz);
}

} // namespace

std::string lengthText(double metres, room::LengthUnit unit) { return room::tapeLengthWithUnit(metres, unit); }

std::string positionText(const room::Point& p, room::LengthUnit unit) {
    // Feet and inches carry their marks; a metric unit is named once.
    const bool marks = unit == room::LengthUnit::Foot || unit == room::LengthUnit::Inch;
    return room::tapeLength(p.x_m, unit) + ", " + room::tapeLength(p.y_m, unit) + ", " +
           room::tapeLength(p.z_m, unit) + (marks ? "" : " " + std::string(room::lengthUnitName(unit)));
}

plot::ResponsePlot responsePlotOf(const PlotRequest& request, const room::RoomSpec& spec, room::LengthUnit unit,
                                  double bandLow_hz, double bandHigh_hz) {
    plot::ResponsePlot p;
    const double per = room::metresPer(unit);
    p.title = "Room " + figures(spec.size.x_m / per) + " x " + figures(spec.size.y_m / per) + " x " +
              figures(spec.size.z_m / per) + " " + std::string(room::lengthUnitName(unit)) + ", images to order " +
              std::to_string(spec.order);
    p.subtitle = smoothingText(request.smoothing);
    p.bandLow_hz = bandLow_hz;
    p.bandHigh_hz = bandHigh_hz;
    // The mark keeps the exact frequency and only its label is rounded: at 343 m/s a 6.4 m length
    // gives 26.797 Hz, labelled L1 26.8.
    if (request.modes)
        for (const room::RoomMode& m : room::roomModes(spec.size, spec.speedOfSound_mps, bandLow_hz, bandHigh_hz))
            if (m.kind == room::ModeKind::Axial)
                p.modes.push_back({m.frequency_hz, axialName(m) + " " + numbers::fixed(m.frequency_hz, 1)});
    return p;
}

void addSeatCurves(plot::ResponsePlot& plot, const room::RoomResponse& response,
                   const std::vector<std::string>& labels, size_t firstColour, bool dashed) {
    const size_t nf = response.frequencies_hz.size();
    for (size_t s = 0; s < response.seatCount; ++s) {
        plot::PlotCurve c;
        // Labels may be fewer than the seats; the rest are numbered from 1.
        c.label = s < labels.size() ? labels[s] : "seat " + std::to_string(s + 1);
        c.frequency_hz = response.frequencies_hz;
        // Levels lie seat after seat, nf values each: with 100 frequencies the second seat takes
        // indices 100 to 199. The response must hold seatCount times nf levels, or the range runs
        // past the end.
        c.level_db.assign(response.level_db.begin() + std::ptrdiff_t(s * nf),
                          response.level_db.begin() + std::ptrdiff_t((s + 1) * nf));
        c.colour = firstColour + s;
        c.dashed = dashed;
        plot.curves.push_back(std::move(c));
    }
}

void writePicture(const std::string& path, plot::PictureFormat format, const plot::Drawing& drawing) {
    // The whole picture is rendered in memory first, so a failed rendering throws before the
    // output is written.
    const std::string bytes = plot::renderDrawing(drawing, format);
    writeOutputFile(path, bytes, format == plot::PictureFormat::Svg ? OutputKind::Text : OutputKind::Binary);
}

} // namespace muravel::host
