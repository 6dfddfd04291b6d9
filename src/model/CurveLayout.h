#pragma once
#include <cstdint>

#include "numbers/Rounding.h"

namespace muravel::model {

// Where a curve point lies in layout units (the pixels of the 640 by 350
// mode), before the mode's scale: about 276 units per decade of frequency,
// 5.5 rows per decibel with higher levels upward.

// The column index n: floor(logFrequency x 138 - 138).
inline int16_t curveColumnIndex(float logFrequency) { return int16_t(numbers::floorToInt(logFrequency * 138.0f + -138.0f)); }
// Layout x = 2n - 22: the curve uses only even layout columns.
inline int16_t curveLayoutX(float logFrequency) { return int16_t(2 * curveColumnIndex(logFrequency) - 22); }
// Layout row m = floor(178 - level_db x 5.5) + 271.
inline int16_t curveLayoutRow(float level_db) { return int16_t(numbers::floorToInt(178.0f - level_db * 5.5f) + 271); }

} // namespace muravel::model
