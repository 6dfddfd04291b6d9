#include "printer/PrintGraph.h"

#include "printer/PrinterSetup.h"
#include "printer/ScreenDump.h"

namespace muravel::printer {

void printGraph() {
    PrinterSetup& setup = printerSetup();
    dumpScreen(setup.dpiText, setup.port);
    // After a failed dump the port is -1, and the page end then goes nowhere.
    sendPrinterString(setup.port, "\x1B\x0C");
}

} // namespace muravel::printer
