// What the browser's engine does not make, each said plainly where a command
// asks for it: the terminal's graph (--show), PNG files (libpng is not in
// the web build), picture files (Cairo is not either: the page draws the
// pictures itself from the JSON of the engine's draw command) and the
// subwoofers' search of place (NLopt is not either). The text a picture's
// layout measures is the layouts' own estimate.
#include <ostream>
#include <stdexcept>

#include "host/cli/RoomGraph.h"
#include "image/PngWriter.h"
#include "plot/CairoRender.h"
#include "room/RoomSetup.h"
#include "room/SubOptimiser.h"

namespace muravel {

int host::showRoomGraph(const room::RoomSpec&, const room::RoomResponse&, const platform::AdapterProfile&,
                        std::ostream& err, const RoomComparison*, room::LengthUnit) {
    err << "muravel room: --show needs a terminal; in the browser the page shows the graph\n";
    return 1;
}

std::vector<uint8_t> image::encodePng(const platform::PixelScreen&) {
    throw std::runtime_error("the browser's engine writes no PNG files; the page saves its pictures itself");
}

std::string plot::renderDrawing(const Drawing&, PictureFormat) {
    throw std::runtime_error("the browser's engine draws no picture files; the page draws them from its draw command");
}

double plot::renderedTextWidth(const std::string& text, double size, bool bold) {
    return textWidthEstimate(text, size, bold);
}

namespace {

[[noreturn]] void noSubSearch() {
    throw room::RoomSettingError(
        "--subs: the subwoofers' search takes NLopt's optimiser, which the browser's engine does not have; run "
        "muravel place --subs on the command line");
}

} // namespace

room::SubChoice room::optimiseSubs(SubTrial&, const size_t*, size_t, PlaceMetric) { noSubSearch(); }

double room::subTrialsAtMost(size_t) { noSubSearch(); }

} // namespace muravel
