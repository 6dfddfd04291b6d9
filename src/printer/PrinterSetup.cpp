#include "printer/PrinterSetup.h"

#include "printer/SettingsFile.h"
#include "textui/FileTest.h"

namespace muravel::printer {

namespace {
PrinterSetup* current = nullptr;
} // namespace

PrinterSetup& printerSetup() { return *current; }
void usePrinterSetup(PrinterSetup& setup) { current = &setup; }

void resetPrinterSetup() { printerSetup() = PrinterSetup{}; }

void loadPrinterSetup() {
    PrinterSetup& setup = printerSetup();
    if (!textui::fileExists(kSettingsFileName)) {
        setup.dpiText = " ";
        return;
    }
    setup.configured = true;
    const SettingsItems items = readSettingsFile(kSettingsFileName);
    // The port is kept as read, even outside 1 to 3: the printer output then
    // sends nothing rather than address a printer that does not exist.
    setup.port = items.port;
    setup.dpiText = items.printerText == "NULL" ? "" : items.printerText;
}

std::optional<std::string> savePrinterSetup() {
    PrinterSetup& setup = printerSetup();
    std::optional<std::string> failed = writeSettingsFile(kSettingsFileName, setup.port, setup.dpiText);
    if (!failed) setup.configured = true;
    return failed;
}

} // namespace muravel::printer
