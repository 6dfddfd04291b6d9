#include "printer/PrintGraph.h"

namespace muravel::printer {

// The screen dump arrives with the printer output; until then P sends nothing.
void printGraph() {}

} // namespace muravel::printer
