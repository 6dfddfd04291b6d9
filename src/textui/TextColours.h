#pragma once
#include <cstdint>

namespace muravel::textui {

// The ordinary text services the program uses besides direct video: the
// colours of the text that follows, and clearing the screen in them (the
// cursor goes home), through the video BIOS.
void setTextColours(uint8_t foreground, uint8_t background);
void clearTextScreen();

} // namespace muravel::textui
