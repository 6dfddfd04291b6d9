/*
 * Draws the text-mode menu and runs the key loop behind it. The fixed frame, notes and prompts are
 * drawn by drawMenuScreen, which ends by calling drawMenuTable for the part that shows the current
 * settings. An edit redraws the table alone, while the curve and the printer setup are followed by
 * the whole screen. The loop has no exit of its own: key 9 leaves through the DOS exit.
 */
#include "shell/MainMenu.h"

#include <string>

#include "shell/CurveDisplay.h"
#include "numbers/NumberText.h"
#include "platform/CodePage437.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "shell/RoomSettings.h"
#include "shell/SettingsEntry.h"
#include "textui/DirectText.h"
#include "textui/Keyboard.h"
#include "textui/TextColours.h"
#include "textui/VideoAdapter.h"

namespace muravel::shell {

using platform::toCp437;
using textui::clearRegion;
using textui::drawTextBox;
using textui::printAt;

namespace {

// The maker's notice on the bottom row, filling it.
constexpr std::string_view kNotice =
    " MURAVEL 2.0  free software  first reflections of floor, walls and ceiling";

std::string rowOf(std::string_view utf8) { return toCp437(utf8); }

// The bytes are the code page 437 left tee, horizontal line and right tee. The ends add two
// columns, so 78 inside spans the 80-column screen.
std::string separator(int inner) {
    std::string line = "\xC3";
    line.append(size_t(inner), '\xC4');
    return line + "\xB4";
}

} // namespace

void drawMenuScreen() {
    textui::setTextColours(15, 1);
    textui::clearTextScreen();
    drawTextBox(1, 1, 24, 80, 1, 0x1F);
    clearRegion(2, 3, 16, 78, 0x4F);
    drawTextBox(2, 3, 16, 78, 1, 0x4F);
    printAt(separator(78), 22, 1, 0x1F);
    printAt(" MURAVEL v2.0       A Loudspeaker + muravel response plotting program", 23, 5, 0x1F);
    printAt("< Enter 0 for sloped ceiling", 5, 46, 0x4B);
    printAt("< Listener to speaker plane", 6, 46, 0x4F);
    printAt(rowOf("┐ Append C if carpeted or D if"), 7, 46, 0x4A);
    printAt(rowOf("│ heavily draped."), 8, 46, 0x4A);
    printAt(rowOf("┘ Example:   33D  or  45C"), 9, 46, 0x4A);
    printAt("< LOW    MED    HIGH    VHIGH", 10, 46, 0x4B);
    printAt("Select menu choice, entering values where appropriate.", 18, 6, 0x1E);
    printAt("Enter all distances in inches.", 20, 6, 0x1E);
    drawMenuTable();
}

void drawMenuTable() {
    const RoomSettings& s = roomSettings();
    // Clears the column of settings first, since a shorter new entry would otherwise leave the
    // tail of a longer old one.
    clearRegion(5, 32, 10, 40, 0x44);
    printAt("Key       Function         Setting                  Notes", 3, 5, 0x4E);
    printAt(separator(74), 4, 3, 0x4F);
    printAt(" 1   Room Height            " + numbers::decimalText(s.roomHeight), 5, 5, 0x4B);
    printAt(" 2   Listening Distance     " + numbers::decimalText(s.listenDistance), 6, 5, 0x4F);
    printAt(" 3   Speaker to  FLOOR       " + s.floorEntry, 7, 5, 0x4A);
    printAt(" 4   Speaker to  SIDE wall   " + s.sideEntry, 8, 5, 0x4A);
    printAt(" 5   Speaker to  REAR wall   " + s.rearEntry, 9, 5, 0x4A);
    printAt(" 6   Display resolution      " + s.resolutionName, 10, 5, 0x4B);
    printAt(" 7   DISPLAY CURVE", 13, 5, 0x4E);
    printAt(" 8   Set up printer          < Creates/changes file:  MURAVPR.INI", 14, 5, 0x4A);
    printAt(" 9   EXIT to system", 15, 5, 0x4C);
    std::string notice(kNotice);
    // The notice is shorter than the row, so blanks pad it to all 80 columns.
    notice.resize(80, ' ');
    printAt(notice, 25, 1, 0x03);
}

void runProgram() {
    printer::loadPrinterSetup();
    drawMenuScreen();
    for (;;) {
        const int16_t key = textui::getKey();
        if (key == '8') {
            printer::runPrinterSetup();
            drawMenuScreen();
            continue;
        }
        if (key == '9') {
            textui::setTextColours(7, 0);
            textui::clearTextScreen();
            // Ends the loop by throwing platform::ProgramExit, which ProgramRun::run catches and
            // reports as Exited with this code.
            platform::pc().dosExit(0);
        }
        if (key < '1' || key > '7') continue;
        if (key == '7') {
            shell::displayCurve();
            // Needed on both ways back: after the graph the screen has been cleared, and after a
            // refusal the message still stands in row 21.
            drawMenuScreen();
            continue;
        }
        // Only '1' to '6' get here, the other keys having been handled or ignored above.
        editSetting(key);
        drawMenuTable();
    }
}

} // namespace muravel::shell
