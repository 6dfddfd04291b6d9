#pragma once
#include <cstdint>

namespace muravel::textui {

// The key code of the next key pressed after the call: its character code,
// or minus its scan code for a key without one. Keys typed ahead are dropped.
int16_t getKey();
// Empties the BIOS type-ahead buffer.
void flushKeyboard();

} // namespace muravel::textui
