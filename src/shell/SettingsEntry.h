#pragma once
#include <cstdint>

namespace muravel::shell {

// Opens the six-cell entry field of setting 1 to 6 on its menu row (columns
// 40 to 45) and stores the value confirmed with Enter: keys 1 and 2 a
// number, keys 3 to 5 a number and the entry text, key 6 the text as the
// resolution name. Letters become capitals. Any other ending key starts the
// field again blank; so does a number beyond 16 bits, after "Overflow" has
// shown on row 21 until the next key, with no setting changed. `key` is the
// menu key code, 49 to 54.
void editSetting(int16_t key);

} // namespace muravel::shell
