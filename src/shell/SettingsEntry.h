#pragma once
#include <cstdint>

namespace muravel::shell {

// Opens the entry field of setting 1 to 6 on its menu row and stores the
// value confirmed with Enter. `key` is the menu key code, 49 to 54.
void editSetting(int16_t key);

} // namespace muravel::shell
