#pragma once
#include <string>
#include <string_view>

#include "host/cli/RoomSetup.h"

namespace muravel::host {

// A room file: every setting of `muravel room` in TOML.
//
//   units = "m"                  # of the bare numbers below: m, cm, mm, ft or in
//   size = [5.2, 6.4, 2.7]       # width, length, height; a length may also be "8ft"
//   speakers = [[1.4, 0.9, 0.95], [3.8, 0.9, 0.95]]
//   seats = [[2.6, 3.9, 1.1]]
//   order = 20
//   band = [20, 300]             # hertz
//   points-per-octave = 24
//   speed-of-sound = 343.0       # metres per second
//   [absorption]                 # a number from 0 to 1 or a material, 0.1 when left out
//   floor = "carpet"
//   back = 0.3

// Reads the file over `setup`. A file that cannot be read, is not TOML, has
// a key the room does not know or a value out of range is refused with
// RoomSettingError "FILE:LINE: reason".
void readRoomFile(const std::string& path, RoomSetup& setup);
// The same for the text of a file, named `path` in the refusals.
void readRoomText(std::string_view text, const std::string& path, RoomSetup& setup);

// The text of a room file holding every setting, lengths in metres.
std::string roomFileText(const RoomSetup& setup);

} // namespace muravel::host
