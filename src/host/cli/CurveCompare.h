#pragma once
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/cli/CurveCommand.h"

namespace muravel::host {

// `muravel curve --compare`: a second curve beside the first, for another set
// of settings (another placement, a placement the search found, another room).

// The settings of the second curve: the first curve's option texts with the
// pairs of the --compare text put over them. The text is NAME=VALUE pairs
// separated by commas, NAME one of room-height, listen, floor, side, rear and
// resolution, as in floor=39C,side=70,rear=83D; a setting it leaves out is the
// first curve's. Refuses (SettingError) a pair without "=", an unknown or
// repeated name, and a text with no pair.
RoomOptionTexts comparedRoomOptions(const RoomOptionTexts& first, std::string_view compare);

// The second curve: the settings of comparedRoomOptions read as the first
// curve's are, computed as computeCurve computes it. A bad setting is refused
// (SettingError) with a message that starts with the --compare text.
ComputedCurve computeComparedCurve(const RoomOptionTexts& first, std::string_view compare);

// Both curves in one table of rows: the column curve first ("main" for the
// first curve, "compare" for the second), then the columns and rows of
// writeCurveCsv, the first curve's rows before the second's.
void writeComparedCsv(std::ostream& out, const ComputedCurve& main, const ComputedCurve& compared);

// Draws the second curve over the graph screen now on the canvas: yellow in
// the 16-colour mode, dashed in the two-colour ones (where there is one
// colour to draw with), each point where the first curve's would be for the
// same level and frequency. Text row 23 names the settings in which it
// differs from the first curve.
void drawComparedCurve(const ComputedCurve& compared, const shell::RoomSettings& main);

// The text row 23 shows: "yellow: floor 39C, side 70, rear 83D" ("dashed:"
// in the two-colour modes), at most 79 characters: a setting that does not
// fit is left out.
std::string comparedCurveCaption(const shell::RoomSettings& compared, const shell::RoomSettings& main, bool colour);

} // namespace muravel::host
