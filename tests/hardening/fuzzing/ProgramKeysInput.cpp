// The whole program from power-on, on the script frontend, driven by an
// arbitrary key sequence. At every key wait the program must be in a known
// screen with its records within their types and the settings file whole
// (the same checks as the key storm); a run may end only by the exit key (code
// 0, screen cleared), by the keys running out, or by one of the program's
// own run-time errors, which must leave the settings as they were.
//
// Input: one header byte, then one byte per key.
//   header bits 0-3  the display adapter (index into the profiles, modulo)
//          bits 4-5  MURAVPR.INI at start: none, port 1 150 dpi, port 2 dot
//                    matrix, or a hand-edited line with port 7 and a quoted text
//          bits 6-7  the printer: none, ready, failing at the first byte,
//                    failing after 1000 bytes
//   key bytes 01h-7Fh the ASCII key of that character, 00h a key with no codes,
//             80h-FFh the extended keys of hardening/KeyVocabulary.h
#include <fstream>
#include <memory>
#include <vector>

#include "hardening/KeyVocabulary.h"
#include "hardening/ProgramChecks.h"
#include "hardening/fuzzing/FuzzInputs.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "printer/SettingsFile.h"
#include "shell/RoomSettings.h"

namespace muravel::hardening {

namespace {

// A run ends when the keys do; this bounds the keys of one input.
constexpr size_t kMaxKeys = 4096;

// Carries a broken rule out of the program's key waits.
struct Broken {
    std::string what;
};

// The printer BIOS must only ever be asked for printers 0 to 2.
class FuzzPrinter : public platform::PrinterService {
public:
    enum class Kind { Ready, FailsAtOnce, FailsMidway };
    explicit FuzzPrinter(Kind kind) : kind_(kind) {}
    uint8_t printByte(uint8_t printer, uint8_t) override {
        if (printer > 2) throw Broken{"printer number " + std::to_string(printer) + " reached the printer BIOS"};
        ++bytes_;
        const bool failing = kind_ == Kind::FailsAtOnce || (kind_ == Kind::FailsMidway && bytes_ > 1000);
        return failing ? 0x08 : 0x90;  // I/O error; or ready, selected
    }

private:
    Kind kind_;
    size_t bytes_ = 0;
};

} // namespace

std::string programKeysInput(FuzzInput input) {
    if (input.empty()) return {};
    const uint8_t header = input[0];
    const auto profiles = platform::adapterProfiles();
    const platform::AdapterProfile& profile = profiles[(header & 0x0F) % profiles.size()];

    removeSettingsFiles();
    RunStart start;
    static const char* const kStartFiles[] = {nullptr, " 1            150\r\n", " 2            NULL\r\n",
                                              "7,\"wide carriage\"\r\n"};
    if (const char* file = kStartFiles[(header >> 4) & 3]) {
        std::ofstream(std::string(printer::kSettingsFileName), std::ios::binary) << file;
        start.settingsFile = file;
    }

    std::vector<platform::PcKey> keys;
    const auto extended = extendedKeys();
    for (size_t i = 1; i < input.size() && keys.size() < kMaxKeys; ++i)
        keys.push_back(input[i] < 0x80 ? platform::asciiKey(input[i]) : extended[(input[i] - 0x80) % extended.size()]);

    host::ScriptFrontend frontend(keys);
    shell::RoomSettings lastSeen;
    WaitChecker checker(start);
    frontend.onWait = [&](const platform::Pc& pc) {
        if (std::string problem = checker.check(pc); !problem.empty()) throw Broken{std::move(problem)};
        lastSeen = shell::roomSettings();
    };

    const int printerKind = header >> 6;
    std::unique_ptr<FuzzPrinter> printerSink;
    if (printerKind != 0) {
        printerSink = std::make_unique<FuzzPrinter>(FuzzPrinter::Kind(printerKind - 1));
        platform::pc().attachPrinter(printerSink.get());
    }
    host::ScriptRunResult result;
    try {
        result = host::runScripted(frontend, profile);
    } catch (const Broken& broken) {
        platform::pc().attach(nullptr);
        platform::pc().attachPrinter(nullptr);
        return broken.what;
    }
    platform::pc().attachPrinter(nullptr);

    return endProblem(result, lastSeen);
}

} // namespace muravel::hardening
