/*
 * Answers the page's request for a room's pictures as one JSON text. drawRoomJson reads the
 * arguments into RoomCommandOptions and hands them to drawn, which settles the room, computes its
 * response and joins the drawings into the answer. Failures put their message on standard error,
 * while the returned JSON holds just the exit code: 2 for refused arguments or settings, 1 for
 * lack of memory or another exception.
 */
#include "host/web/room/EngineDraw.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <new>
#include <optional>
#include <stdexcept>

#include "host/cli/EmptyOptionValue.h"
#include "host/cli/RoomCommand.h"
#include "host/cli/RoomFile.h"
#include "host/cli/RoomOptions.h"
#include "host/cli/RoomPictures.h"
#include "host/cli/SearchRun.h"
#include "host/cli/ProgressBar.h"
#include "host/web/room/DrawingJson.h"
#include "plot/FloorPlan.h"
#include "room/RoomSetup.h"

namespace muravel::host::web {

namespace {

// With a plot 400 wide, the plot keeps its 400 while the plan and the seat map are laid out at 800
// x 500. From 800 up, all of them share the size asked for.
constexpr int kLeastPlanWidth = 800;

constexpr const char* kName = "muravel room";

// The whole answer when there are no pictures. Code 0 can come this way too, after --help, so a
// reader cannot take 0 to mean that "plot" is there.
std::string exitJson(int code) { return "{\"exitCode\":" + std::to_string(code) + "}"; }

// The options searchRunOf reads, of which the pictures have --jobs alone.
struct JobsOnly {
    std::optional<std::string> jobs;
    // Passed empty by drawn, as is csvPath.
    std::optional<std::string> top;
    std::optional<std::string> csvPath;
};

// The settings are read in a try block of their own, so a bad one answers 2. A std::exception
// thrown later passes up to drawRoomJson and answers 1.
std::string drawn(const RoomCommandOptions& options) {
    room::RoomSetup setup;
    room::RoomSpec spec;
    RoomPictures pictures;
    std::optional<room::OrderChoice> choice;
    unsigned jobs = 1;
    try {
        // Thrown rather than answered here, so that it takes the same path to standard error and
        // code 2 as the other refused settings.
        if (!options.compare.empty())
            throw room::RoomSettingError("--compare is drawn by muravel room --plot, not by the page's pictures");
        // The file fills setup first and the command line's texts are applied after it; swapping
        // the two would let the file have the last word.
        if (options.roomFile) readRoomFile(*options.roomFile, setup);
        room::applyTexts(options.room, setup);
        // Derived once setup is complete: a later change to setup would not reach spec.
        spec = room::roomSpecOf(setup);
        pictures = roomPicturesOf(options, setup, spec);
        jobs = searchRunOf<room::RoomSettingError>(JobsOnly{options.jobs, {}, {}}).jobs;
        choice = room::settleOrder(setup, spec, jobs);
    } catch (const room::RoomSettingError& error) {
        std::cerr << kName << ": " << error.what() << '\n';
        return exitJson(2);
    } catch (const SettingError& error) {
        std::cerr << kName << ": " << error.what() << '\n';
        return exitJson(2);
    }
    // An order that did not converge is a note, not a refusal: the pictures are still drawn and
    // the exit code stays 0.
    if (choice && !choice->converged) std::cerr << kName << ": " << room::convergenceNote(*choice) << '\n';
    const auto start = std::chrono::steady_clock::now();
    ProgressBar bar(std::cerr, false, "speaker-seat pairs");
    // The callback holds bar and start by reference, so both are declared before this call.
    const room::RoomResponse response = room::computeRoomResponse(
        spec, [&](size_t done, size_t total) { bar.update(int64_t(done), int64_t(total), std::chrono::steady_clock::now() - start); },
        jobs);
    const std::string orderText = orderHeading(spec, choice);
    // The plot at the size asked for (on a phone's screen a narrow one, its
    // legend under the frame); the plan and the seat map, whose labels stand
    // around the room, no smaller than the 800 x 500 they are legible at,
    // scaled down by the page where its panel is narrower.
    const plot::PictureSize size = pictures.plot.size.width >= kLeastPlanWidth
                                       ? pictures.plot.size
                                       : plot::PictureSize{kLeastPlanWidth, kLeastPlanWidth * 5 / 8};
    const plot::FloorPlan plan = floorPlanOf(setup, spec, pictures.unit);
    // Takes the same plan and size as layoutFloorPlan below, so that the placing sent to the page
    // matches the drawing.
    const plot::FloorPlanViews views = plot::floorPlanViews(plan, size.width, size.height);
    std::string out = "{\"exitCode\":0,\"order\":" + std::to_string(spec.order) +
                      ",\"orderText\":" + jsonString(orderText) + ",\"plot\":" +
                      drawingJson(roomPlotDrawing(pictures, setup, spec, response, nullptr, orderText,
                                                  plot::textWidthEstimate)) +
                      ",\"plan\":" + drawingJson(plot::layoutFloorPlan(plan, size.width, size.height)) +
                      ",\"view\":" + planViewJson(views.above);
    // Puts "side" inside the "view" object by inserting before its closing brace: {"left":1}
    // becomes {"left":1,"side":...}. This needs out to end with that brace, so nothing may be
    // appended between the two statements.
    out.insert(out.size() - 1, ",\"side\":" + planViewJson(views.behind));
    if (pictures.seatMapPath) {
        const room::SeatMapResult result = scoreSeatMapOf(pictures, spec, jobs, std::cerr);
        const plot::SeatMapLayer layer = seatMapLayerOf(pictures, spec, result);
        out += ",\"seatMap\":" + drawingJson(plot::layoutSeatMap(plan, layer, size.width, size.height)) +
               ",\"seatMapView\":" + planViewJson(plot::seatMapView(plan, layer, size.width, size.height));
    }
    return out + "}";
}

} // namespace

std::string drawRoomJson(int argc, const char* const* argv) {
    try {
        CLI::App app{"MURAVEL 2.0: the room's pictures for the page", "muravel"};
        app.failure_message([](const CLI::App*, const CLI::Error& error) {
            return std::string(kName) + ": " + error.what() + "\n" + "Run '" + kName +
                   " --help' for more information.\n";
        });
        RoomCommandOptions options;
        CLI::App* command = app.add_subcommand("room", "The room's pictures");
        // The parse fills options through what is registered here, so options must outlive it and
        // is read after it.
        addRoomOptions(*command, options);
        app.require_subcommand(1, 1);
        if (const std::optional<std::string> refused = emptyOptionValue(argc, argv)) {
            std::cerr << "muravel: " << *refused << '\n';
            return exitJson(2);
        }
        try {
            // CLI11 reports --help by an exception as well; its various codes for real errors all
            // become 2.
            app.parse(argc, argv);
        } catch (const CLI::ParseError& error) {
            // --help answers 0 with the help and no pictures.
            return exitJson(app.exit(error) == 0 ? 0 : 2);
        }
        return drawn(options);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise take it and print
        // what() instead.
        std::cerr << kName << ": not enough memory\n";
        return exitJson(1);
    } catch (const std::exception& error) {
        std::cerr << kName << ": " << error.what() << '\n';
        return exitJson(1);
    }
}

} // namespace muravel::host::web
