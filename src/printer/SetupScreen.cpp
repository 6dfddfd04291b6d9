#include "printer/SetupScreen.h"

#include "platform/CodePage437.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "textui/DirectText.h"
#include "textui/Keyboard.h"

namespace muravel::printer {

using platform::toCp437;
using textui::printAt;

SetupState afterKey(SetupState state, uint8_t character) {
    const bool digit = character >= '0' && character <= '9';
    switch (state.step) {
    case SetupStep::PortEntry:
        state.port = digit ? int16_t(character - '0') : 0;
        if (state.port >= 1 && state.port <= 3) state.step = SetupStep::KindEntry;
        break;
    case SetupStep::KindEntry:
        if (character == '5') state.dpiText = "150";
        else if (character == '1') state.dpiText = "100";
        else if (character == '0') state.dpiText = "";
        if (state.dpiText != " ") state.step = SetupStep::Saved;
        break;
    case SetupStep::Saved:
        break;
    }
    return state;
}

void drawSetupBox() {
    textui::clearRegion(2, 20, 9, 56, 0x30);
    textui::drawTextBox(2, 20, 9, 56, 1, 0x30);
    printAt("Printer port (1, 2, 3) ", 3, 26, 0x3F);
}

void drawKindChoices() {
    printAt("150dpi,   100dpi,  Dot matrix", 5, 24, 0x31);
    printAt(toCp437("   └───┐    │           │"), 6, 24, 0x30);
    printAt(toCp437("       │    │    ┌──────┘"), 7, 24, 0x30);
}

void drawKindPrompt() { printAt("      (5,   1,   0)", 8, 24, 0x3F); }

namespace {

// The set-up reads one key straight from the keyboard BIOS, type-ahead
// emptied first, and takes its character; nothing is shown.
uint8_t readKeyCharacter() {
    textui::flushKeyboard();
    platform::Registers r;
    r.setAh(0x00);
    platform::pc().int16(r);
    return r.al();
}

} // namespace

void drawNotSavedMessage(std::string_view message) {
    constexpr int16_t kInside = 64;
    textui::clearRegion(11, 7, 15, 74, 0x4F);
    textui::drawTextBox(11, 7, 15, 74, 1, 0x4F);
    printAt(message.substr(0, kInside), 12, 9, 0x4F);
    printAt("The printer settings were not saved.", 13, 9, 0x4F);
    printAt("Press any key.", 14, 9, 0x4F);
}

void runPrinterSetup() {
    PrinterSetup& setup = printerSetup();
    const PrinterSetup before = setup;
    SetupState state;
    setup.dpiText = state.dpiText;
    drawSetupBox();
    while (state.step == SetupStep::PortEntry) {
        state = afterKey(state, readKeyCharacter());
        setup.port = state.port;
    }
    drawKindChoices();
    while (state.step == SetupStep::KindEntry) {
        drawKindPrompt();
        state = afterKey(state, readKeyCharacter());
    }
    setup.dpiText = state.dpiText;
    // A settings file that cannot be written would end the program and lose
    // the room typed on the menu: the reason is shown instead, and printing
    // stays as it was.
    if (const std::optional<std::string> failed = savePrinterSetup()) {
        setup = before;
        drawNotSavedMessage(toCp437(*failed));
        textui::getKey();
    }
}

} // namespace muravel::printer
