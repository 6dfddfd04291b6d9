#pragma once

namespace muravel::model {

// Menu key 7: the path table, the graph screen, the sweep drawn point by
// point, then the result keys. Returns when the user leaves the graph.
void displayCurve();
// A fresh run: no step factor kept from an earlier curve.
void resetCurveState();

} // namespace muravel::model
