#include "host/PrinterPorts.h"

namespace muravel::host {

// The printer sinks arrive with printing: until then no printer answers
// (time-out, not selected).
uint8_t HostPrinterPorts::printByte(uint8_t, uint8_t) { return 0x01; }

} // namespace muravel::host
