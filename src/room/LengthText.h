#pragma once
#include <string>

#include "room/Units.h"

namespace muravel::room {

// Lengths written back in the user's unit, in two forms.
//
// For people, as a tape measure reads: metric to the millimetre with no
// trailing zeros (1.382 in metres, 138.2 in centimetres, 1382 in
// millimetres); feet and inches to the sixteenth of an inch, the fraction
// reduced, feet and inches together (8'6 1/2", 17'1", 7 7/8" under a foot)
// and in inches the whole inches with their fraction (102 1/2"). Every form
// reads back through parseLength (to the rounding).
std::string tapeLength(double length_m, LengthUnit unit);
// The same with the unit's name after a metric length: "1.382 m", 8'6 1/2".
std::string tapeLengthWithUnit(double length_m, LengthUnit unit);

// For files and command lines: the shortest decimal in the unit that
// parseLength, with the unit as the default, reads back to exactly
// length_m ("0.1", not "0.10000000000000001"). Where no number in the unit
// does (a length computed in metres, such as a speaker of a pair, need not be
// a whole number of any foot's double), the metres themselves with their
// unit: "1.38m".
struct ExactLength {
    std::string text;
    bool bare = true;  // a plain number in the unit; false: a text with its own unit
};
ExactLength exactLength(double length_m, LengthUnit unit);

// Three lengths of exactLength's texts joined by commas: x,y,z.
std::string exactPointText(double x_m, double y_m, double z_m, LengthUnit unit);

} // namespace muravel::room
