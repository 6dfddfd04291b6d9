#include "graph/GraphLabels.h"

#include <cstdint>

#include "graph/Canvas.h"
#include "numbers/NumberText.h"

namespace muravel::graph {

namespace {

void writeAt(int row, int column, const std::string& text, bool newLine = true) {
    locate(row, column);
    printText(text, newLine);
}

// The entry text without the blanks the field editor may leave after it.
std::string withoutTrailingBlanks(const std::string& entry) {
    const size_t end = entry.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : entry.substr(0, end + 1);
}

} // namespace

std::string labelNumber(int value) { return numbers::decimalText(value) + " "; }

void writeFrequencyLabels() {
    writeAt(22, 8, "20            50        100                                1K");
    printText("", true);
}

void writeLevelLabels() {
    int value = 15;
    for (int row = 3; row <= 20; row += 2) {
        writeAt(row, 3, labelNumber(value));
        value -= 5;
    }
}

void writeCaptionAndKeyHint() {
    writeAt(20, 11, "MURAVEL");
    // No new line: the cursor stays on row 24 so the screen never scrolls.
    writeAt(24, 1, "<M>enu               <P>rint", false);
}

void writeLegendHeadings() {
    writeAt(2, 68, "ROOM HEIGHT");
    writeAt(6, 69, "SPEAKER TO");
    writeAt(7, 68, "Floor   Ceil");
    writeAt(10, 70, "SPK-SIDE");
    writeAt(14, 70, "SPK-REAR");
    writeAt(18, 68, "SPK-LISTENER");
}

void writeLegendValues(const LegendValues& settings) {
    writeAt(4, 71, labelNumber(settings.roomHeight));
    // The ceiling is worked out from the numbers, so a negative value under a
    // sloped ceiling shows; the floor shows as typed, suffix and all. The
    // difference is taken in 32 bits, as the reflection paths take it.
    const int32_t ceiling = int32_t(settings.roomHeight) - int32_t(settings.floorDistance);
    writeAt(8, 69, withoutTrailingBlanks(settings.floorEntry), false);
    printText("    ", false);
    printText(std::to_string(ceiling), true);
    writeAt(12, 72, settings.sideEntry);
    writeAt(16, 72, settings.rearEntry);
    writeAt(20, 71, labelNumber(settings.listenDistance));
}

} // namespace muravel::graph
