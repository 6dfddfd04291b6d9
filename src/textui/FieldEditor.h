#pragma once
#include <cstdint>
#include <string>

namespace muravel::textui {

// Edits a one-line field in place on the active text page: the field starts
// at (row, column), 1-based, and is as wide as `buffer`. The text lives in
// the screen cells while it is edited; every cell access is synchronised to
// the display's retrace where the adapter needs it.
//
// Keys: Left, Right, Home, End, Del, Backspace, Ins (insert or overwrite,
// shown by the cursor shape), Alt+C clears the field, Alt+R shows `buffer`
// again. The edit ends with a key the field does not handle, and `exitCode`
// is that key's code: Enter 13, Esc 27, Tab 9, any other control character
// its code, Backspace in the first cell 8, Left in the first cell -75, Right
// in the last cell -77, any other key without a character minus its scan
// code (Up -72, F1 -59, ...), and a character typed into the last cell that
// character's code (after the capital conversion).
//
// On return `buffer` holds the field's characters as shown, trailing blanks
// included, `textLength` the cells up to the last non-blank one (0 when all
// are blank), the field's cells have `doneAttribute`, and the cursor has its
// shape from before the edit again. An empty buffer returns at once with
// nothing drawn and `exitCode` and `textLength` untouched.
//
// Flags count as set when their low byte is 1: `numericOnly` takes only
// 0-9 - + . E e and ignores other characters; `upperCase` shows and stores
// a-z as capitals. Of the attributes only the low byte counts. The field
// must fit in its row.
void editField(std::string& buffer, int16_t& textLength, int16_t& exitCode, int16_t numericOnly, int16_t upperCase,
               int16_t doneAttribute, int16_t editAttribute, int16_t row, int16_t column);

} // namespace muravel::textui
