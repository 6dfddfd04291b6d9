#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdapterProfile.h"
#include "platform/BiosData.h"
#include "platform/PcMemory.h"
#include "platform/PixelScreen.h"
#include "platform/Registers.h"

namespace muravel::platform {

class Pc;

// A frontend presents what the PC shows and feeds its keyboard. The program
// blocks only in key waits; each wait first presents the current screen.
class Frontend {
public:
    virtual ~Frontend() = default;
    // Presents the screen as it is now, then blocks until at least one key is
    // in the BIOS keyboard buffer.
    virtual void waitForKey(Pc& pc) = 0;
    // Moves keys typed meanwhile into the keyboard buffer; never blocks.
    virtual void pollKeys(Pc& pc) = 0;
};

// The printer BIOS behind INT 17h: printer numbers 0 to 2 only.
class PrinterService {
public:
    virtual ~PrinterService() = default;
    // Prints one byte and answers the printer status byte.
    virtual uint8_t printByte(uint8_t printer, uint8_t byte) = 0;
};

// DOS program exit (INT 21h function 4Ch): unwinds to the host.
struct ProgramExit {
    int code;
};

// A run-time error that ends the program with its message, as the PC
// program's run-time library did ("Illegal function call", "Overflow", ...).
class FatalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The frontend ends the run from inside a key wait: a script's keys ran out.
struct ScriptEnded {};

// A signal that ends the program (SIGINT, SIGTERM, SIGHUP), raised out of a
// key wait so the frontend is stopped on the way out.
struct TerminatedBySignal {
    int signal;
};

// What a DOS find-first answers.
enum class FindResult { Found, NotFound, CriticalError };

// The PC the program runs on: its memory (the BIOS data area and the text
// video memory at B000h/B800h), its I/O ports, the BIOS and DOS services the
// program calls, and the graphics modes with their pixel memory. What the
// BIOS and ports answer follows the adapter profile.
class Pc {
public:
    explicit Pc(const AdapterProfile& profile = defaultAdapterProfile());

    // Powers the machine on anew with an adapter: memory cleared, the BIOS
    // data area set up for its text mode, the keyboard buffer empty.
    void reset(const AdapterProfile& profile);
    const AdapterProfile& profile() const { return profile_; }

    // Memory, addressed as segment:offset.
    uint8_t peek(uint16_t segment, uint16_t offset) const;
    void poke(uint16_t segment, uint16_t offset, uint8_t value);
    uint16_t peekWord(uint16_t segment, uint16_t offset) const;
    void pokeWord(uint16_t segment, uint16_t offset, uint16_t value);

    // I/O ports (3BAh, 3DAh, 3CEh/3CFh) and the interrupt flag.
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void disableInterrupts() { interruptsEnabled_ = false; }
    void enableInterrupts() { interruptsEnabled_ = true; }
    bool interruptsEnabled() const { return interruptsEnabled_; }

    // BIOS services.
    void int10(Registers& r);  // video
    void int16(Registers& r);  // keyboard; function 01h sets `zero` when no key waits
    void int17(Registers& r);  // printer, function 00h

    // DOS services.
    FindResult dosFindFirst(std::string_view name, uint8_t attributeMask);
    [[noreturn]] void dosExit(int code);

    // The keyboard interrupt's side: stores a key in the BIOS buffer.
    // Returns false when the buffer is full (the PC beeps and drops it).
    bool pushKey(uint8_t character, uint8_t scanCode);
    bool keyWaiting() const;
    // Waits, presenting the screen, until a key is in the buffer; leaves it
    // there for the next read.
    void waitUntilKeyWaiting();

    // Graphics modes. Switching fails (false) where the adapter cannot show
    // the mode; the screen is then left as it was.
    bool setGraphicsMode(GraphMode mode);
    void setTextMode();  // back to the adapter's text mode, screen cleared
    bool inGraphicsMode() const { return graphicsMode_; }
    // Counts the screens set up (power-on and every mode switch): what a
    // program drew on an earlier screen, or keeps about it, is gone with it.
    uint64_t screenSetups() const { return screenSetups_; }
    PixelScreen& graphics() { return graphics_; }
    const PixelScreen& graphics() const { return graphics_; }

    // Text mode as the display shows it: the segment, the active page's
    // offset and the column count.
    uint16_t textSegment() const { return profile_.textSegment(); }
    uint16_t activePageOffset() const { return peekWord(bios::kDataSegment, bios::kPageOffset); }
    int columns() const { return peekWord(bios::kDataSegment, bios::kColumns); }
    int cursorRow() const;     // 0-based, active page
    int cursorColumn() const;  // 0-based, active page
    uint8_t cursorStartLine() const { return peek(bios::kDataSegment, bios::kCursorStartLine); }
    uint8_t cursorEndLine() const { return peek(bios::kDataSegment, bios::kCursorEndLine); }
    bool cursorHidden() const { return (cursorStartLine() & 0x20) != 0; }

    void attach(Frontend* frontend) { frontend_ = frontend; }
    Frontend* frontend() const { return frontend_; }
    void attachPrinter(PrinterService* printer) { printer_ = printer; }
    PrinterService* printer() const { return printer_; }

    // What tests count: retrace starts waited for on port 3DAh with
    // interrupts off (one per synchronised cell access), all port reads.
    struct Counters {
        uint64_t retraceStarts = 0;
        uint64_t portReads = 0;
        uint64_t biosVideoCalls = 0;
    };
    Counters counters;

    // Bumped on every change a frontend may have to show (text cells,
    // cursor, mode, pixels), so it can skip presenting an unchanged screen.
    uint64_t screenVersion() const { return screenVersion_; }
    void markScreenChanged() { ++screenVersion_; }

private:
    void setupBiosDataArea();
    void clearTextPages();
    uint32_t linear(uint16_t segment, uint16_t offset) const {
        return (uint32_t(segment) * 16u + offset) & 0xFFFFFu;
    }
    void videoScrollUp(Registers& r);

    AdapterProfile profile_;
    PcMemory memory_;
    bool interruptsEnabled_ = true;
    bool graphicsMode_ = false;
    PixelScreen graphics_;
    uint8_t status3DA_ = 0;
    uint32_t reads3BA_ = 0;
    uint8_t graphicsIndex_ = 0;
    uint8_t readMap_ = 0;
    uint64_t screenVersion_ = 0;
    uint64_t screenSetups_ = 0;
    Frontend* frontend_ = nullptr;
    PrinterService* printer_ = nullptr;
};

// The machine of the current program run. A run (shell::ProgramRun) owns
// its machine and makes it the one answered here for its length; once it has
// ended its machine stays the answer, so what it showed can still be read,
// until the next run starts. The program starts with a first run record of
// its own, so there is a machine before any run too.
Pc& pc();
// Makes `machine` the one pc() answers; only the run that owns it calls this.
void useMachine(Pc& machine);

} // namespace muravel::platform
