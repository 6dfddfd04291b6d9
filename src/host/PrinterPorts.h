#pragma once
#include "platform/Pc.h"

namespace muravel::host {

// LPT1 to LPT3 on the host, as byte sinks.
class HostPrinterPorts : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t printer, uint8_t byte) override;
};

} // namespace muravel::host
