/*
 * Paints the menu that a test expects, cell by cell, and puts the differences between two screens
 * into words. The expected screen is laid down in layers, from the blue background through the red
 * box to the texts, and a later layer replaces the cells beneath it. A test passes in only the
 * setting values it has changed, compares the cells, and prints the description when they are not
 * equal.
 */
#include "shell/MenuScreenTest.h"

#include <cstdio>

using muravel::platform::TextCell;

// Both vectors must hold at least 2000 cells, since they are indexed without a check. Equal
// screens give an empty string. Rows and columns are counted from 1 in the text, as in
// ExpectedScreen.
std::string describeDifferences(const std::vector<TextCell>& expected, const std::vector<TextCell>& actual) {
    std::string out;
    for (int row = 0; row < 25; ++row) {
        std::string want, got, attrs;
        bool differs = false;
        for (int col = 0; col < 80; ++col) {
            const TextCell& e = expected[size_t(row * 80 + col)];
            const TextCell& a = actual[size_t(row * 80 + col)];
            want += muravel::platform::utf8(muravel::platform::cp437ToUnicode(e.character));
            got += muravel::platform::utf8(muravel::platform::cp437ToUnicode(a.character));
            // The cap is tested before an entry of 17 or 18 characters is added, so a row lists
            // seven or eight attribute differences at most.
            if (e.attribute != a.attribute && attrs.size() < 120) {
                char buf[40];
                std::snprintf(buf, sizeof buf, " col %d: %02X not %02X", col + 1, a.attribute, e.attribute);
                attrs += buf;
            }
            differs |= !(e == a);
        }
        // A row whose characters agree but whose colours do not is printed too; its two text lines
        // then look the same and the attributes line tells them apart.
        if (differs)
            out += "row " + std::to_string(row + 1) + "\n  want |" + want + "|\n  got  |" + got + "|\n" +
                   (attrs.empty() ? "" : "  attributes:" + attrs + "\n");
    }
    return out;
}

ExpectedScreen expectedMenuScreen(const std::string& height, const std::string& listen, const std::string& floor,
                                  const std::string& side, const std::string& rear, const std::string& resolution) {
    ExpectedScreen s;
    s.fill(1, 1, 25, 80, 0x1F);
    // The line character takes three bytes in UTF-8 but one cell on the screen, so the count is in
    // cells and not in bytes.
    auto line = [](int n) { std::string l; for (int i = 0; i < n; ++i) l += "─"; return l; };
    s.text(1, 1, "┌" + line(78) + "┐", 0x1F);
    for (int r = 2; r <= 23; ++r) {
        s.text(r, 1, "│", 0x1F);
        s.text(r, 80, "│", 0x1F);
    }
    s.text(24, 1, "└" + line(78) + "┘", 0x1F);
    s.fill(2, 3, 16, 78, 0x4F);
    s.text(2, 3, "┌" + line(74) + "┐", 0x4F);
    for (int r = 3; r <= 15; ++r) {
        s.text(r, 3, "│", 0x4F);
        s.text(r, 78, "│", 0x4F);
    }
    s.text(16, 3, "└" + line(74) + "┘", 0x4F);
    s.text(22, 1, "├" + line(78) + "┤", 0x1F);
    s.text(23, 5, " MURAVEL v2.0       A Loudspeaker + muravel response plotting program", 0x1F);
    s.text(5, 46, "< Enter 0 for sloped ceiling", 0x4B);
    s.text(6, 46, "< Listener to speaker plane", 0x4F);
    s.text(7, 46, "┐ Append C if carpeted or D if", 0x4A);
    s.text(8, 46, "│ heavily draped.", 0x4A);
    s.text(9, 46, "┘ Example:   33D  or  45C", 0x4A);
    s.text(10, 46, "< LOW    MED    HIGH    VHIGH", 0x4B);
    s.text(18, 6, "Select menu choice, entering values where appropriate.", 0x1E);
    s.text(20, 6, "Enter all distances in inches.", 0x1E);
    // Red on red, so whatever character stands here cannot be seen. The block must come after the
    // box and before the setting rows, whose values start at column 33 or 34 and are written over
    // it. It reaches column 40, the first cell of the entry field, but not columns 41 to 45.
    s.fill(5, 32, 10, 40, 0x44);
    s.text(3, 5, "Key       Function         Setting                  Notes", 0x4E);
    s.text(4, 3, "├" + line(74) + "┤", 0x4F);
    s.text(5, 5, " 1   Room Height            " + height, 0x4B);
    s.text(6, 5, " 2   Listening Distance     " + listen, 0x4F);
    s.text(7, 5, " 3   Speaker to  FLOOR       " + floor, 0x4A);
    s.text(8, 5, " 4   Speaker to  SIDE wall   " + side, 0x4A);
    s.text(9, 5, " 5   Speaker to  REAR wall   " + rear, 0x4A);
    s.text(10, 5, " 6   Display resolution      " + resolution, 0x4B);
    s.text(13, 5, " 7   DISPLAY CURVE", 0x4E);
    s.text(14, 5, " 8   Set up printer          < Creates/changes file:  MURAVPR.INI", 0x4A);
    s.text(15, 5, " 9   EXIT to system", 0x4C);
    return s;
}
