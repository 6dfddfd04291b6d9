#pragma once
#include <iosfwd>
#include <optional>
#include <string>

#include "host/cli/PlotOptions.h"
#include "host/cli/RoomCommand.h"
#include "host/cli/RoomGraph.h"
#include "plot/FloorPlan.h"
#include "room/RoomSetup.h"
#include "room/PlacementScore.h"
#include "room/SeatMap.h"

namespace muravel::host {

// The pictures `muravel room` draws besides its graph screen: the plot of
// the levels (--plot), the room from above and from behind (--plan) and the
// map of where to sit (--seat-map), each checked before anything is written.
struct RoomPictures {
    PlotRequest plot;
    room::LengthUnit unit = room::LengthUnit::Metre;
    std::optional<std::string> planPath;
    plot::PictureFormat planFormat = plot::PictureFormat::Svg;
    std::optional<std::string> seatMapPath;
    bool seatMapCsv = false;
    plot::PictureFormat seatMapFormat = plot::PictureFormat::Svg;
    room::SeatMapGrid mapGrid;
    room::PlaceMetric metric = room::PlaceMetric::StdDev;
};

// Refuses (room::RoomSettingError) what the pictures cannot be drawn from: an
// unknown extension, a bad size or smoothing, a map step of 0 or less, a map
// with no seat left, a metric the map cannot score.
RoomPictures roomPicturesOf(const RoomCommandOptions& options, const room::RoomSetup& setup,
                            const room::RoomSpec& spec);

// The room as its pictures draw it, lengths written in the unit.
plot::FloorPlan floorPlanOf(const room::RoomSetup& setup, const room::RoomSpec& spec, room::LengthUnit unit);

// The drawing of --plot, its text measured by `measure`.
plot::Drawing roomPlotDrawing(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                              const room::RoomResponse& response, const RoomComparison* compare,
                              const std::string& orderText, plot::TextWidth measure);
// The seat map's scores, on jobs threads, progress on err when it is a
// terminal; and the map's layer for its picture.
room::SeatMapResult scoreSeatMapOf(const RoomPictures& pictures, const room::RoomSpec& spec, unsigned jobs,
                                   std::ostream& err);
plot::SeatMapLayer seatMapLayerOf(const RoomPictures& pictures, const room::RoomSpec& spec,
                                  const room::SeatMapResult& result);

// --plot: a curve per seat, the compared room's dashed after them.
// The title names the order as the room's own heading does (orderText).
void writeRoomPlot(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                   const room::RoomResponse& response, const RoomComparison* compare, const std::string& orderText);
// --plan, the boundaries named as the setup gives them.
void writeRoomPlan(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec);
// --seat-map: scored on jobs threads, progress on err when it is a
// terminal; x,y,score rows in the unit for a .csv.
void writeSeatMap(const RoomPictures& pictures, const room::RoomSetup& setup, const room::RoomSpec& spec,
                  unsigned jobs, std::ostream& err);

// The --plan, --seat-map, --map-step, --min-wall and --metric options.
void addRoomPictureOptions(CLI::App& command, RoomCommandOptions& options);

} // namespace muravel::host
