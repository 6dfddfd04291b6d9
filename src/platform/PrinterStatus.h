#pragma once
#include <cstdint>

namespace muravel::platform {

// The status byte the printer BIOS (INT 17h) answers after every byte it
// was given: the PC's answer when no printer is attached, and what every
// PrinterService answers.
struct PrinterStatus {
    uint8_t bits = 0;

    static constexpr uint8_t TimeOut = 0x01;      // the printer did not take the byte in time
    static constexpr uint8_t Unused1 = 0x02;      // reserved, always clear on a working port
    static constexpr uint8_t Unused2 = 0x04;      // reserved, always clear on a working port
    static constexpr uint8_t IoError = 0x08;      // the printer reports a fault (off line, switched off)
    static constexpr uint8_t Selected = 0x10;     // the printer is on line
    static constexpr uint8_t OutOfPaper = 0x20;   // no paper
    static constexpr uint8_t Acknowledge = 0x40;  // the printer acknowledged the byte
    static constexpr uint8_t NotBusy = 0x80;      // the printer can take the next byte

    // A printer that took the byte and waits for the next.
    static constexpr PrinterStatus ready() { return {NotBusy | Selected}; }
    // What a port without a working printer behind it answers: not on line,
    // a fault, and the wait for the printer timed out.
    static constexpr PrinterStatus noPrinter() { return {IoError | TimeOut}; }
    static constexpr PrinterStatus outOfPaper() { return {OutOfPaper | IoError}; }
    static constexpr PrinterStatus fault() { return {IoError}; }
    // A printer that did not take the byte within the BIOS's wait.
    static constexpr PrinterStatus timedOut() { return {TimeOut}; }

    constexpr bool has(uint8_t bit) const { return (bits & bit) != 0; }
};

// Whether the printer took the byte: selected, and no paper, fault or
// time-out bit (nor the reserved ones) set. Busy and acknowledge do not count.
constexpr bool printerStatusOk(uint8_t status) { return (status & 0x3F) == PrinterStatus::Selected; }

} // namespace muravel::platform
