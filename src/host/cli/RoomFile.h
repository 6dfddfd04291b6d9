#pragma once
#include <string>
#include <string_view>

#include "room/RoomSetup.h"

namespace muravel::host {

// A room file: every setting of `muravel room` in TOML.
//
//   units = "m"                  # of the bare numbers below: m, cm, mm, ft or in
//   size = [5.2, 6.4, 2.7]       # width, length, height; a length may also be "8ft"
//   speakers = [[1.4, 0.9, 0.95], [3.8, 0.9, 0.95]]
//   pair = [0.9, 2.4, 0.95]      # two more: FRONT, APART, HEIGHT, as --pair
//   seats = [[2.6, 3.9, 1.1]]
//   order = "auto"               # or a whole number, 0 to 300
//   band = [20, 300]             # hertz
//   points-per-octave = 24
//   speed-of-sound = 343.0       # metres per second
//   [absorption]                 # a number from 0 to 1 or a material, 0.1 when left out
//   floor = "carpet"
//   back = 0.3

// The largest room file read; a room file is a few hundred bytes.
inline constexpr size_t kLargestRoomFile = size_t(1) << 20;

// Reads the file over `setup` ("-" is standard input; see readInputFile for
// what is refused before a byte is read). A file that cannot be read, is not
// TOML, has a key the room does not know or a value out of range is refused
// with room::RoomSettingError "FILE:LINE: reason" ("FILE: reason" for the file
// as a whole). The file's units become the setup's.
void readRoomFile(const std::string& path, room::RoomSetup& setup);
// The same for the text of a file, named `path` in the refusals.
void readRoomText(std::string_view text, const std::string& path, room::RoomSetup& setup);

// The text of a room file holding every setting given, lengths in the setup's
// unit, each the shortest decimal that reads back to the same length (or,
// where no number in that unit does, a text in metres: "1.38m"); a room
// without speakers or seats is written without them.
std::string roomFileText(const room::RoomSetup& setup);

} // namespace muravel::host
