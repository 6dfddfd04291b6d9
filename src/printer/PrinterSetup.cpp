#include "printer/PrinterSetup.h"

namespace muravel::printer {

PrinterSetup& printerSetup() {
    static PrinterSetup setup;
    return setup;
}

void resetPrinterSetup() { printerSetup() = PrinterSetup{}; }

// The settings file and the set-up screen arrive with printing.
void loadPrinterSetup() { printerSetup().dpiText = " "; }
void runPrinterSetup() {}

} // namespace muravel::printer
