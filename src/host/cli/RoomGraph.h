#pragma once
#include <string>
#include <string_view>

#include "platform/AdapterProfile.h"
#include "platform/PixelScreen.h"
#include "room/RoomResponse.h"
#include "room/Units.h"

namespace muravel::host {

// The whole room's curves on the program's own graph screen: the frame, grid
// and labels key 7 draws, the levels placed so that 0 dB (one speaker's free
// field at 1 m) lies on the graph's 0 line and each label reads true, 5 dB
// per labelled line; one colour per seat (one dash pattern in the two-colour
// modes), and the room in the legend's place.

// A second room drawn over the first (--compare): the same room with other
// speakers or seats, every one of its seats in yellow (dashed in the
// two-colour modes), the first room's seats keeping their colours but
// yellow, and the caption on text row 23 saying what it is.
struct RoomComparison {
    room::RoomResponse response;
    std::string caption;  // at most 79 characters
};

// The legend's lengths in the unit, at most `width` characters: as the tape
// reads them where they fit, else in fewer significant figures of the unit.
std::string legendLength(double length_m, room::LengthUnit unit, size_t width);
std::string legendPointText(const room::Point& p, room::LengthUnit unit, size_t width);

// Draws on the PC's canvas as it stands: opens the graph screen and draws.
void drawRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response,
                   const RoomComparison* compare = nullptr,
                   room::LengthUnit unit = room::LengthUnit::Metre);

// The layout row (pixels of the 640 by 350 mode) of a level in a graph whose
// frame top and grid offset are those given: the 0 label's grid line, minus
// 28 units per 5 dB.
double roomLevelLayoutY(double level_db, double frameTop, double gridYOffset);

// The graph on a PC with the adapter, freshly powered on. std::runtime_error
// when the adapter cannot show the graph.
platform::PixelScreen roomGraphScreen(const room::RoomSpec& spec, const room::RoomResponse& response,
                                      const platform::AdapterProfile& profile,
                                      const RoomComparison* compare = nullptr,
                   room::LengthUnit unit = room::LengthUnit::Metre);

// What P on that graph sends to a printer of the kind dpiText names ("150",
// "100", "" for the dot-matrix printer): the dump and the page end.
std::string printedRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response,
                             const platform::AdapterProfile& profile, std::string_view dpiText,
                             const RoomComparison* compare = nullptr,
                   room::LengthUnit unit = room::LengthUnit::Metre);

// The graph in the terminal, shown as the interactive program shows its
// graph; M leaves it, P prints it as the printer set-up of MURAVPR.INI says.
// The exit code: 0, or 1 with a message on err.
int showRoomGraph(const room::RoomSpec& spec, const room::RoomResponse& response,
                  const platform::AdapterProfile& profile, std::ostream& err,
                  const RoomComparison* compare = nullptr,
                   room::LengthUnit unit = room::LengthUnit::Metre);

} // namespace muravel::host
