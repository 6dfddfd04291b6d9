/*
 * Checks the picture options of a placement search and draws the seat levels of its best
 * placement, beside those of a starting placement when one is given. placePlotOf needs only the
 * options and the setup, so it can refuse bad text before any search has run; writePlacePlot takes
 * its answer and the best placement found. Both turn a placement into a full room through specOf,
 * so the start is checked and computed with the same settings as the best.
 */
#include "host/cli/PlacePlot.h"

#include <cmath>

#include "host/cli/RoomCommand.h"
#include "numbers/RealText.h"
#include "plot/CairoRender.h"

namespace muravel::host {

namespace {

// Only the speakers and seats are exchanged: the order, the frequencies and the rest stay as in
// setup.spec, which keeps the curves of two placements comparable.
room::RoomSpec specOf(const PlaceSetup& setup, const room::PairPlacement& p) {
    room::RoomSpec spec = setup.spec;
    const auto speakers = room::speakersOf(setup.grid, p);
    spec.speakers.assign(speakers.begin(), speakers.end());
    spec.seats = room::seatsOf(setup.grid, p);
    return spec;
}

// "best: the pair 0.3 m from the front wall, 2.6 m apart, 1.2 m high; seat 1 at 2.4 m".
std::vector<std::string> labelsOf(const char* name, const PlaceSetup& setup, const room::PairPlacement& p) {
    const room::LengthUnit unit = setup.unit;
    // The second speaker's side distance is measured from the far wall: in a room 4 m wide with
    // speakers at x 0.8 m and 3.1 m, the label gives 0.8 m and 0.9 m.
    const auto speakers = room::speakersOf(setup.grid, p);
    // A pair given by its side distances is said by them.
    const std::string spacing = setup.grid.sideLeft
                                    ? lengthText(speakers[0].x_m, unit) + " and " +
                                          lengthText(setup.grid.room.x_m - speakers[1].x_m, unit) + " from the side walls"
                                    : lengthText(p.apart_m, unit) + " apart";
    const std::string pair = std::string(name) + ": the pair " + lengthText(p.front_m, unit) + " from the front wall, " +
                             spacing + ", " + lengthText(p.height_m, unit) + " high";
    std::vector<std::string> labels;
    const std::vector<room::Point> seats = room::seatsOf(setup.grid, p);
    for (size_t s = 0; s < seats.size(); ++s)
        labels.push_back(pair + (seats.size() == 1 ? ", the seat at " : ", seat " + std::to_string(s + 1) + " at ") +
                         positionText(seats[s], unit));
    return labels;
}

} // namespace

PlacePlot placePlotOf(const PlaceCommandOptions& options, const PlaceSetup& setup) {
    PlacePlot p;
    p.request = plotRequestOf(options.plot);
    if (!options.start) return p;
    // The start has no other output than the picture, so it is refused without a file to draw to.
    if (!p.request.plotPath) throw room::RoomSettingError("--start is drawn beside the best: give --plot FILE");
    std::vector<double> lengths;
    std::string_view rest = *options.start;
    for (;;) {
        const size_t comma = rest.find(',');
        std::string error;
        // The last item takes all that is left, as substr(0, npos) runs to the end. Lengths are
        // counted only after each has been read, so a bad length is reported before a wrong number
        // of them.
        const std::optional<double> metres = room::parseLength(rest.substr(0, comma), setup.unit, error);
        if (!metres) throw room::RoomSettingError("--start '" + *options.start + "': " + error);
        lengths.push_back(*metres);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // With --seat-across the seat's distance from the left wall comes fifth.
    const bool across = setup.grid.seatAcross.has_value();
    if (lengths.size() != (across ? 5u : 4u))
        throw room::RoomSettingError("--start '" + *options.start + "': give " +
                                     (across ? "five lengths, FRONT,APART,HEIGHT,SEAT_FRONT,SEAT_ACROSS"
                                             : "four lengths, FRONT,APART,HEIGHT,SEAT_FRONT") +
                                     ", as for the ranges");
    p.start = room::PairPlacement{lengths[0], lengths[1], lengths[2], lengths[3]};
    if (across) p.start->seatAcross_m = lengths[4];
    // The start is not held to the search's ranges or step; this check of the whole room is what
    // refuses a bad position.
    if (const std::optional<std::string> problem = room::checkRoomSpec(specOf(setup, *p.start)))
        throw room::RoomSettingError("--start '" + *options.start + "': " + *problem);
    return p;
}

// plot.request.plotPath must be set: it is dereferenced below without a test.
void writePlacePlot(const PlacePlot& plot, const PlaceSetup& setup, const room::PairPlacement& best) {
    const room::RoomSpec spec = specOf(setup, best);
    plot::ResponsePlot picture = responsePlotOf(plot.request, spec, setup.unit, setup.bandLow_hz, setup.bandHigh_hz);
    // The title is cut before its order text because orderHeading supplies that part; if the text
    // is not found, find answers npos and the whole title stays.
    picture.title = picture.title.substr(0, picture.title.find(", images to order")) + ", " +
                    orderHeading(spec, setup.choice) + ", the best placement by " +
                    std::string(room::placeMetricName(setup.metric));
    addSeatCurves(picture, smoothedFor(plot.request, room::computeRoomResponse(spec)), labelsOf("best", setup, best), 0,
                  false);
    if (plot.start) {
        const room::RoomSpec start = specOf(setup, *plot.start);
        // The number passed is the count of curves the best has already added, one for each seat:
        // 3 with three seats, where the best's own call passes 0.
        addSeatCurves(picture, smoothedFor(plot.request, room::computeRoomResponse(start)),
                      labelsOf("start", setup, *plot.start), spec.seats.size(), true);
    }
    // The legend's lines are long: the plot gives them the room they need.
    writePicture(*plot.request.plotPath, plot.request.format,
                 plot::layoutResponsePlot(picture, plot.request.size.width, plot.request.size.height,
                                          plot::renderedTextWidth));
}

} // namespace muravel::host
