#include "graph/GraphScreen.h"

namespace muravel::graph {

// The graph screen arrives with the canvas.
GraphScale& graphScale() {
    static GraphScale scale;
    return scale;
}
void openGraphScreen() {}

} // namespace muravel::graph
