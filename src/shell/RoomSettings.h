#pragma once
#include <cstdint>
#include <string>

namespace muravel::shell {

// The six settings of the main menu, for the whole run. Each distance and
// its entry text are set together, so the number is the one read from the
// text; after an entry every text holds exactly six characters.
struct RoomSettings {
    int16_t roomHeight = 108;       // inches; 0 means a sloped ceiling
    int16_t listenDistance = 120;   // listener to the speaker plane, inches
    int16_t floorDistance = 33;
    std::string floorEntry = "33C";
    int16_t sideDistance = 45;
    std::string sideEntry = "45";
    int16_t rearDistance = 55;
    std::string rearEntry = "55D";
    std::string resolutionName = "MED   ";
};

RoomSettings& roomSettings();

// The decimal text of an integer as the screens show it: a leading blank,
// or a minus sign for a negative value.
std::string decimalText(int value);

} // namespace muravel::shell
