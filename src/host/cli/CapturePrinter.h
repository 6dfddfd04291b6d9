#pragma once
#include <cstdint>
#include <string>

#include "platform/Pc.h"
#include "platform/PrinterStatus.h"

namespace muravel::host {

// A printer that takes every byte, for capturing a job.
class CapturePrinter : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t, uint8_t byte) override {
        bytes += char(byte);
        return platform::PrinterStatus::ready().bits;
    }
    std::string bytes;
};

} // namespace muravel::host
