#pragma once
#include <optional>
#include <string>
#include <vector>

#include "plot/PictureFormat.h"
#include "plot/ResponsePlot.h"
#include "room/RoomResponse.h"
#include "room/Units.h"

namespace CLI {
class App;
}

namespace muravel::host {

// The picture options of `room` and `place`, as typed.
struct PlotOptionTexts {
    std::optional<std::string> plotPath;  // --plot FILE.svg|.pdf|.png
    std::optional<std::string> size;      // --plot-size WxH
    std::optional<std::string> smooth;    // --smooth 1/N
    bool modes = false;                   // --modes
};

// Adds --plot, --plot-size, --smooth and --modes; `smoothHelp` says what the
// smoothing applies to in that command.
void addPlotOptions(CLI::App& command, PlotOptionTexts& texts, const std::string& smoothHelp);

// The checked picture options.
struct PlotRequest {
    std::optional<std::string> plotPath;
    plot::PictureFormat format = plot::PictureFormat::Svg;
    plot::PictureSize size;
    int smoothing = 0;  // 1/N octave; 0 for none
    bool modes = false;
};

// Refuses (room::RoomSettingError) a picture name without .svg, .pdf or .png, a
// size that is not WxH of 1 to 20000 pixels, a smoothing other than 1/3,
// 1/6, 1/12 or 1/24.
PlotRequest plotRequestOf(const PlotOptionTexts& texts);
// The format of a picture file named by option, or room::RoomSettingError.
plot::PictureFormat pictureFormatFor(const char* option, const std::string& path);

// "1/6 octave"-smoothed levels, or the levels as they are.
room::RoomResponse smoothedFor(const PlotRequest& request, const room::RoomResponse& response);
// "smoothed to 1/6 octave (power average)", or empty.
std::string smoothingText(int fraction);

// A length in the user's unit for a picture or a legend, as a tape measure
// reads it: "2.6 m", 8'6".
std::string lengthText(double metres, room::LengthUnit unit);
// "2.6, 3.9, 1.1 m".
std::string positionText(const room::Point& p, room::LengthUnit unit);

// The plot's frame of the room: its title (size and order), the band, the
// axial modes when asked.
plot::ResponsePlot responsePlotOf(const PlotRequest& request, const room::RoomSpec& spec, room::LengthUnit unit,
                                  double bandLow_hz, double bandHigh_hz);
// One curve per seat of a response, their colours from firstColour on.
void addSeatCurves(plot::ResponsePlot& plot, const room::RoomResponse& response,
                   const std::vector<std::string>& labels, size_t firstColour, bool dashed);

// Renders a drawing in the format asked for and writes it by the program's
// output rules; std::runtime_error when it cannot be drawn or written.
void writePicture(const std::string& path, plot::PictureFormat format, const plot::Drawing& drawing);

} // namespace muravel::host
