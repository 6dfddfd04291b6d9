#include "shell/RoomSettings.h"

namespace muravel::shell {

RoomSettings& roomSettings() {
    static RoomSettings settings;
    return settings;
}

std::string decimalText(int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

} // namespace muravel::shell
