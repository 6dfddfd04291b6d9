#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace muravel::printer {

// The printer choice, for the whole run.
struct PrinterSetup {
    int16_t port = 0;           // LPT1 to LPT3; -1 after a failed dump
    std::string dpiText;        // "150", "100", "" dot matrix, " " no choice yet
    bool configured = false;    // a choice is known; never goes back to false
};

// The run's printer choice, kept in the run's state record
// (shell::RunState), which gives its place here when the record is made.
PrinterSetup& printerSetup();
void usePrinterSetup(PrinterSetup& setup);
void resetPrinterSetup();

// Reads MURAVPR.INI at start, when it exists.
void loadPrinterSetup();
// Menu key 8: asks for the port and the printer kind and saves them. When
// the settings file cannot be written, the reason stays on the screen until
// a key is pressed and the printer choice is the one from before the set-up;
// the program goes on.
void runPrinterSetup();
// Writes the settings file from the record and sets `configured`; answers
// the message when the file cannot be written, and then changes nothing.
std::optional<std::string> savePrinterSetup();

} // namespace muravel::printer
