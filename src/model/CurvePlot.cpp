#include "model/CurvePlot.h"

namespace muravel::model {

// The curve drawing arrives with the graph screen.
CurvePen& curvePen() {
    static CurvePen pen;
    return pen;
}
void startCurve() { curvePen() = CurvePen{}; }
void plotCurvePoint(float, float) {}
void waitResultKey() {}

} // namespace muravel::model
