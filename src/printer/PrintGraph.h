#pragma once

namespace muravel::printer {

// The graph screen's P key (when printing is configured; the caller tests
// that): dumps the graphics screen to the chosen printer and ends the page.
// The graph stays on the screen as it was.
void printGraph();

} // namespace muravel::printer
