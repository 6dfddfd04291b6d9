#include "model/CurveDisplay.h"

namespace muravel::model {

// The curve display arrives with the response model and the graph screen.
void displayCurve() {}
void resetCurveState() {}

} // namespace muravel::model
