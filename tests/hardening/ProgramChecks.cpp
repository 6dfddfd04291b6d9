/*
 * Judges the running program at its key waits and at its end, answering an empty text when the
 * rules hold and a description of the first failure otherwise. The text screen is read as cells
 * and matched against fixed byte runs to tell which screen is up; its table is then compared with
 * the settings record. The settings, the printer record and, where asked for, the settings file
 * follow, and the printer rules depend on the screen recognised first. WaitChecker remembers the
 * last wait so that an unchanged one is skipped.
 */
#include "hardening/ProgramChecks.h"

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "numbers/NumberText.h"
#include "platform/CodePage437.h"
#include "platform/TextScreen.h"
#include "printer/SettingsFile.h"
#include "shell/ReadNumber.h"

namespace muravel::hardening {

namespace {

using platform::TextCell;

// Rows and columns count from 1 and the cells lie row after row, 80 to a row: row 5, column 40 is
// index 4 * 80 + 39 = 359. Nothing checks the range, so callers must stay on the screen.
const TextCell& cellAt(const std::vector<TextCell>& cells, int row, int column) {
    return cells[size_t((row - 1) * 80 + (column - 1))];
}

// The characters of a row from a column on, as code page 437 bytes.
std::string rowBytes(const std::vector<TextCell>& cells, int row, int column, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && column + int(i) <= 80; ++i) text += char(cellAt(cells, row, column + int(i)).character);
    return text;
}

// Whether the row shows these code page 437 bytes from the column on.
bool showsAt(const std::vector<TextCell>& cells, int row, int column, std::string_view bytes) {
    // A run that would pass column 80 never matches; without this the comparison would carry on
    // into the next row. From column 5, 76 bytes still fit and 77 do not.
    if (column - 1 + int(bytes.size()) > 80) return false;
    const TextCell* at = &cellAt(cells, row, column);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (at[i].character != static_cast<unsigned char>(bytes[i])) return false;
    return true;
}

// The parts of the menu no sub-screen draws over: the outer box, the
// separator and title rows, and the two hints.
bool menuFrameShown(const std::vector<TextCell>& cells) {
    return cellAt(cells, 1, 1).character == 0xDA && cellAt(cells, 1, 80).character == 0xBF &&
           cellAt(cells, 24, 1).character == 0xC0 && cellAt(cells, 24, 80).character == 0xD9 &&
           cellAt(cells, 22, 1).character == 0xC3 && cellAt(cells, 22, 80).character == 0xB4 &&
           showsAt(cells, 23, 5, " MURAVEL v2.0       A Loudspeaker + muravel response plotting program") &&
           showsAt(cells, 18, 6, "Select menu choice, entering values where appropriate.") &&
           showsAt(cells, 20, 6, "Enter all distances in inches.");
}

// An entry field is open while the six cells after a setting's value carry
// the edit colours, bright white on black.
int openFieldRow(const std::vector<TextCell>& cells) {
    // Rows 5 to 10 are the six table rows, and column 40 is the first one after the 35 characters
    // that textScreenProblem compares from column 5. All six cells must have the colour, so one
    // stray bright cell opens no field.
    for (int row = 5; row <= 10; ++row) {
        bool editing = true;
        for (int column = 40; column <= 45; ++column) editing = editing && cellAt(cells, row, column).attribute == 0x0F;
        if (editing) return row;
    }
    // Rows count from 1, so 0 is free to mean that no field is open.
    return 0;
}

// The starting text is let through first because some of those texts, such as "33C", are shorter
// than the six characters a typed entry must have.
std::string entryTextProblem(std::string_view name, const std::string& text, std::string_view startingText) {
    if (text == startingText) return {};
    if (text.size() != 6) return std::string(name) + " is \"" + text + "\": not six characters";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up would be negative and be taken for a control
        // character; as unsigned it passes both tests.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return std::string(name) + " holds the control character " + std::to_string(byte);
        if (byte >= 'a' && byte <= 'z') return std::string(name) + " is \"" + text + "\": a letter not in capitals";
    }
    return {};
}

std::string distanceProblem(std::string_view name, int16_t distance, const std::string& entry) {
    // The entry is read again with the shell's own reader, so the stored distance is held to the
    // program's rules for numbers. No value means the entry overflowed, and such an entry must not
    // reach the record.
    const std::optional<int16_t> read = shell::readNumberChecked(entry);
    if (!read) return std::string(name) + " entry \"" + entry + "\" overflows, yet was stored";
    if (*read != distance)
        return std::string(name) + " distance " + std::to_string(distance) + " is not the number of its entry \"" + entry + "\"";
    return {};
}

std::optional<std::string> fileContents(const char* name) {
    // Binary mode keeps the line ends as they are, which the byte-for-byte comparison with
    // settingsLine needs. A file that cannot be opened gives nullopt, which stays distinct from a
    // file that is empty.
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file the settings write left beside MURAVPR.INI (its temporary).
std::string strayFileBesideSettings() {
    DIR* dir = opendir(".");
    if (!dir) return {};
    std::string stray;
    // The dot in the prefix keeps the settings file itself from counting as a stray.
    const std::string prefix = std::string(printer::kSettingsFileName) + ".";
    // The name is copied into a string because a later readdir or the closedir may invalidate the
    // entry. With several strays the last one read is reported.
    while (const dirent* entry = readdir(dir))
        if (std::string_view(entry->d_name).starts_with(prefix)) stray = entry->d_name;
    closedir(dir);
    return stray;
}

bool isKindText(std::string_view text) { return text == "150" || text == "100" || text.empty(); }

} // namespace

std::string_view screenName(Screen screen) {
    // There is no default case, so a compiler that checks switches over enums can point out a
    // screen added without a name.
    switch (screen) {
    case Screen::Menu: return "menu";
    case Screen::EntryField: return "entry field";
    case Screen::NumberRefused: return "number refused";
    case Screen::PrinterSetup: return "printer set-up";
    case Screen::CurveRefused: return "curve refused";
    case Screen::Graph: return "graph";
    case Screen::Unknown: break;
    }
    return "unknown";
}

namespace {

// The order decides between screens that share features. The set-up box is looked for first
// because it lies over the table, and the refusals on row 21 come before the entry field, so a
// refusal shown while a field still has its edit colours is reported as the refusal.
Screen recogniseText(const std::vector<TextCell>& cells) {
    if (!menuFrameShown(cells)) return Screen::Unknown;
    if (showsAt(cells, 3, 26, "Printer port (1, 2, 3) ") && cellAt(cells, 2, 20).character == 0xDA &&
        cellAt(cells, 9, 56).character == 0xD9)
        return Screen::PrinterSetup;
    if (showsAt(cells, 21, 6, "Resolution must be ")) return Screen::CurveRefused;
    if (showsAt(cells, 21, 6, "Overflow")) return Screen::NumberRefused;
    if (openFieldRow(cells) != 0) return Screen::EntryField;
    if (showsAt(cells, 3, 5, "Key       Function         Setting                  Notes")) return Screen::Menu;
    return Screen::Unknown;
}

std::string tableRowProblem(const std::vector<TextCell>& cells, int row, const std::string& expected) {
    return "menu row " + std::to_string(row) + " shows \"" + rowBytes(cells, row, 5, expected.size()) + "\" for the stored \"" +
           expected + "\"";
}

std::string textScreenProblem(const std::vector<TextCell>& cells, Screen screen, const shell::RoomSettings& s) {
    // The set-up box reaches from row 2 to row 9 and covers part of the table, so there are no
    // whole rows to compare.
    if (screen == Screen::PrinterSetup) return {};
    // The table rows up to the entry field's first cell: the label, the value
    // as stored, blanks after it.
    const std::string rows[] = {
        " 1   Room Height            " + numbers::decimalText(s.roomHeight),
        " 2   Listening Distance     " + numbers::decimalText(s.listenDistance),
        " 3   Speaker to  FLOOR       " + s.floorEntry,
        " 4   Speaker to  SIDE wall   " + s.sideEntry,
        " 5   Speaker to  REAR wall   " + s.rearEntry,
        " 6   Display resolution      " + s.resolutionName,
    };
    for (int i = 0; i < 6; ++i) {
        std::string expected = rows[i];
        // Padding to 35 characters makes the blanks after a short value part of the check, so
        // remains of a longer value are noticed. A label of 29 characters and "33C" make 32, and
        // three blanks follow; a six-character entry fills the width exactly, up to column 39.
        expected.resize(35, ' ');
        if (!showsAt(cells, 5 + i, 5, expected)) return tableRowProblem(cells, 5 + i, expected);
    }
    return {};
}

std::string graphProblem(const platform::Pc& pc) {
    const auto& pixels = pc.graphics().pixels;
    // A single pixel other than 0 is enough to pass. An empty pixel buffer counts as nothing
    // drawn, since all_of holds for an empty range.
    if (std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; }))
        return "the graph screen waits for a key with nothing drawn";
    return {};
}

} // namespace

Screen recogniseScreen(const platform::Pc& pc) {
    if (pc.inGraphicsMode()) return Screen::Graph;
    return recogniseText(platform::visibleTextCells(pc));
}

// The screen is taken on the caller's word, so it should come from recogniseScreen for the same
// state of the PC.
std::string screenProblem(const platform::Pc& pc, Screen screen, const shell::RoomSettings& settings) {
    if (screen == Screen::Graph) return graphProblem(pc);
    return textScreenProblem(platform::visibleTextCells(pc), screen, settings);
}

std::string settingsProblem(const shell::RoomSettings& s) {
    struct Entry {
        std::string_view name;
        // A reference, so the table copies no settings text; it must not outlive the record passed
        // in.
        const std::string& text;
        std::string_view starting;
    };
    const Entry entries[] = {{"floor", s.floorEntry, "33C"},
                             {"side", s.sideEntry, "45"},
                             {"rear", s.rearEntry, "55D"},
                             {"resolution", s.resolutionName, "MED   "}};
    // The texts are checked before the distances, so a malformed entry is reported as such and not
    // as a number that disagrees.
    for (const auto& entry : entries)
        if (auto problem = entryTextProblem(entry.name, entry.text, entry.starting); !problem.empty()) return problem;
    if (auto p = distanceProblem("floor", s.floorDistance, s.floorEntry); !p.empty()) return p;
    if (auto p = distanceProblem("side", s.sideDistance, s.sideEntry); !p.empty()) return p;
    if (auto p = distanceProblem("rear", s.rearDistance, s.rearEntry); !p.empty()) return p;
    return {};
}

std::string printerProblem(const printer::PrinterSetup& p, Screen screen, const RunStart& start) {
    if (p.dpiText.size() > 255) return "printer text of " + std::to_string(p.dpiText.size()) + " characters";
    // A file at the start counts as a set-up already done, so configured must hold from the first
    // wait on, and the port and kind rules below are left out.
    if (start.settingsFile) {
        if (!p.configured) return "a settings file was found at start, yet printing is not configured";
        return {};
    }
    const std::string where = " (" + std::string(screenName(screen)) + ")";
    if (screen == Screen::PrinterSetup) {
        // The port prompt keeps the value of the last digit typed; before the
        // first key the port is what it was, -1 after a failed dump.
        if (p.port < -1 || p.port > 9) return "port " + std::to_string(p.port) + " during the set-up";
        // The kind must still be the single blank here, although the port may already follow the
        // keys: the kind is not to enter the record before the save.
        if (p.dpiText != " ") return "a printer kind \"" + p.dpiText + "\" before the set-up saved it";
        return {};
    }
    if (!p.configured) {
        if (p.port != 0 || p.dpiText != " ") return "printer record changed without a set-up" + where;
        return {};
    }
    if (p.port != -1 && (p.port < 1 || p.port > 3)) return "port " + std::to_string(p.port) + " after a set-up" + where;
    if (!isKindText(p.dpiText)) return "printer kind \"" + p.dpiText + "\" after a set-up" + where;
    return {};
}

std::string settingsFileProblem(const printer::PrinterSetup& p, const RunStart& start) {
    if (auto stray = strayFileBesideSettings(); !stray.empty()) return "a stray file " + stray + " beside the settings file";
    const std::optional<std::string> contents = fileContents(std::string(printer::kSettingsFileName).c_str());
    // Two optionals are equal when both are empty or both hold the same bytes, so this covers a
    // file that never existed as well as one left untouched.
    if (contents == start.settingsFile) return {};
    if (!contents) return "the settings file is gone";
    // Only a run that began without a file can use configured as a sign of a set-up; with a file
    // it is set from the start.
    if (!start.settingsFile && !p.configured) return "a settings file appeared without a set-up";
    // The expected lines come from the program's own settingsLine, so a change of format there is
    // followed here. A line cut short matches none of them.
    for (const int16_t port : {1, 2, 3})
        for (const std::string_view kind : {"150", "100", ""})
            if (*contents == printer::settingsLine(port, kind)) return {};
    return "the settings file holds \"" + *contents + "\", the line of no choice";
}

// The screen is set before the first return on either path, so the caller learns it even when a
// problem is answered.
std::string waitProblem(const platform::Pc& pc, const RunStart& start, Screen& screen, bool withSettingsFile) {
    const shell::RoomSettings& settings = shell::roomSettings();
    if (pc.inGraphicsMode()) {
        screen = Screen::Graph;
        if (auto problem = graphProblem(pc); !problem.empty()) return problem;
    } else {
        // The cells are read once and serve both the recognition and the table check, so both
        // judge the same picture.
        const auto cells = platform::visibleTextCells(pc);
        screen = recogniseText(cells);
        if (screen == Screen::Unknown) return "the program waits in no known screen:\n" + platform::screenText(pc);
        if (auto problem = textScreenProblem(cells, screen, settings); !problem.empty()) return problem;
    }
    if (auto problem = settingsProblem(settings); !problem.empty()) return problem;
    const printer::PrinterSetup& setup = printer::printerSetup();
    if (auto problem = printerProblem(setup, screen, start); !problem.empty()) return problem;
    return withSettingsFile ? settingsFileProblem(setup, start) : std::string();
}

std::string WaitChecker::check(const platform::Pc& pc) {
    const shell::RoomSettings& settings = shell::roomSettings();
    const printer::PrinterSetup& setup = printer::printerSetup();
    const bool samePrinter =
        setup.port == printer_.port && setup.dpiText == printer_.dpiText && setup.configured == printer_.configured;
    if (checked_ && pc.screenVersion() == screenVersion_ && sameSettings(settings, settings_) && samePrinter) return {};
    // This must be worked out before waitProblem, which overwrites screen_: here it is still the
    // screen of the previous wait. That screen matters because a set-up that saves the same port
    // and kind again writes the file but leaves the printer record equal.
    const bool fileMayHaveChanged = !checked_ || !samePrinter || screen_ == Screen::PrinterSetup;
    std::string problem = waitProblem(pc, start_, screen_, fileMayHaveChanged);
    // The state is remembered even when a problem was found, so the next unchanged wait answers an
    // empty text. The caller has to act on the first answer.
    checked_ = true;
    screenVersion_ = pc.screenVersion();
    settings_ = settings;
    printer_ = setup;
    return problem;
}

// The fields are compared one by one, so a field added to RoomSettings must be added here too, or
// WaitChecker will skip waits where only that field changed.
bool sameSettings(const shell::RoomSettings& a, const shell::RoomSettings& b) {
    return a.roomHeight == b.roomHeight && a.listenDistance == b.listenDistance && a.floorDistance == b.floorDistance &&
           a.floorEntry == b.floorEntry && a.sideDistance == b.sideDistance && a.sideEntry == b.sideEntry &&
           a.rearDistance == b.rearDistance && a.rearEntry == b.rearEntry && a.resolutionName == b.resolutionName;
}

// Looks at the PC and the settings as the run left them, so it must be called before another run
// starts, with a copy of the settings taken at the last key wait.
std::string endProblem(const host::ScriptRunResult& result, const shell::RoomSettings& atLastWait) {
    if (result.exited) {
        if (result.exitCode != 0) return "exit code " + std::to_string(result.exitCode);
        // Each visible cell must be a blank in attribute 0x07; a blank left in another colour
        // fails too.
        for (const auto& cell : platform::visibleTextCells(platform::pc()))
            if (cell.character != ' ' || cell.attribute != 0x07) return "the exit left the screen uncleared";
        return {};
    }
    if (result.fatal) {
        if (result.fatalMessage == "Overflow") {
            if (!sameSettings(shell::roomSettings(), atLastWait)) return "an overflowing entry changed the settings";
            return {};
        }
        if (result.fatalMessage == "Illegal function call") {
            if (platform::pc().inGraphicsMode()) return "a refused graphics mode left the display switched";
            return {};
        }
        return "unexpected run-time error: " + result.fatalMessage;
    }
    if (!result.scriptEnded) return "the run ended in no known way";
    return {};
}

void removeSettingsFiles() {
    std::error_code ignored;
    const std::string name(printer::kSettingsFileName);
    for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
        const std::string file = entry.path().filename().string();
        // Uses remove_all because a directory may bear the name, and a plain remove fails on one
        // that is not empty. The dot limits the match to names that extend the full file name.
        if (file == name || file.starts_with(name + ".")) std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace muravel::hardening
