#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "shell/RoomSettings.h"

// What must hold whenever the program waits for a key, whatever keys came
// before: it is in one of its known screens, the screen agrees with the
// records, the records are within their types and the settings file is whole.
// Used by the key storm and by the whole-program fuzz target, so both hold
// the program to the same rules. No test framework here: each check answers
// an empty text when it holds, or says what is wrong.
namespace muravel::hardening {

enum class Screen { Menu, EntryField, NumberRefused, PrinterSetup, CurveRefused, Graph, Unknown };
inline constexpr int kScreenKinds = 7;
std::string_view screenName(Screen screen);

// Recognises the screen from what the PC shows: the graph is the graphics
// mode; the text screens all keep the menu's frame and differ by what lies
// over it (the set-up box, an entry field in the edit colours, the refusal
// of a number beyond 16 bits or of a curve on row 21).
Screen recogniseScreen(const platform::Pc& pc);

// The screen against the records: the graph shows something; on the menu
// and over an entry field the table shows the settings as they are stored.
std::string screenProblem(const platform::Pc& pc, Screen screen, const shell::RoomSettings& settings);

// The settings record within its types: every entry text is its starting
// text or exactly six characters of the entry (capitals, no control
// characters), and each distance is the number read from its text.
std::string settingsProblem(const shell::RoomSettings& settings);

// What the run started with: the contents of MURAVPR.INI, if there was one.
struct RunStart {
    std::optional<std::string> settingsFile;
};

// The printer record. With no settings file at start only the set-up screen
// can have set it: nothing chosen before the first set-up, afterwards a port
// 1 to 3 (-1 after a failed dump) and one of the three kinds. A file found at
// start may hold any port and text, so then only the text's length is held.
std::string printerProblem(const printer::PrinterSetup& setup, Screen screen, const RunStart& start);

// MURAVPR.INI in the current directory: as it was at start until a set-up
// saves, afterwards exactly the line of one valid choice, never anything
// else (no half-written file, no stray temporary beside it).
std::string settingsFileProblem(const printer::PrinterSetup& setup, const RunStart& start);

// All of the above at one key wait; `screen` gets what was recognised.
std::string waitProblem(const platform::Pc& pc, const RunStart& start, Screen& screen, bool withSettingsFile = true);

// waitProblem at every key wait of one run, skipped where nothing can have
// changed: the PC reports no change of the screen since the last wait and
// both records are as they were then. The settings file is read again only
// where it can have been written: after the set-up screen, or when the
// printer record changed.
class WaitChecker {
public:
    explicit WaitChecker(RunStart start) : start_(std::move(start)) {}
    std::string check(const platform::Pc& pc);
    Screen screen() const { return screen_; }

private:
    RunStart start_;
    bool checked_ = false;
    uint64_t screenVersion_ = 0;
    shell::RoomSettings settings_;
    printer::PrinterSetup printer_;
    Screen screen_ = Screen::Unknown;
};

// How a run may end: by the exit key with code 0 and the screen cleared
// light grey on black; by the keys running out; or by one of the program's
// run-time errors, "Overflow" (which leaves the settings as they were at the
// last key wait) and "Illegal function call" (which leaves the display in
// text mode). Anything else is a fault.
std::string endProblem(const host::ScriptRunResult& result, const shell::RoomSettings& atLastWait);

bool sameSettings(const shell::RoomSettings& a, const shell::RoomSettings& b);

// Removes MURAVPR.INI from the current directory, and anything a write left
// beside it, so that each run starts from the same directory.
void removeSettingsFiles();

} // namespace muravel::hardening
