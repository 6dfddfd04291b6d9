// The printer settings file on any contents. Beyond "no fault": the printer
// text is at most 255 characters and holds nothing past a Ctrl-Z; a port and
// text the set-up could have written read back as written; reading the file
// from the disk gives what reading its contents gives, or ends the program
// with the message of a file that holds too little; and the file is left as
// it was.
//
// Input: the file's contents.
#include <fstream>
#include <iterator>

#include "hardening/fuzzing/FuzzInputs.h"
#include "platform/Pc.h"
#include "printer/SettingsFile.h"

namespace muravel::hardening {

namespace {

// A text the line writer can carry unchanged: nothing the reader stops at or
// trims.
bool carriedAsIs(const std::string& text) {
    if (text.empty() || text == "NULL" || text.front() == ' ' || text.back() == ' ' || text.front() == '"') return false;
    return text.find_first_of(std::string_view(",\r\n\x1a", 4)) == std::string::npos;
}

} // namespace

std::string settingsFileInput(FuzzInput input) {
    const std::string contents(reinterpret_cast<const char*>(input.data()), input.size());
    const std::optional<printer::SettingsItems> items = printer::readSettingsItems(contents);
    if (items) {
        if (items->printerText.size() > 255) return "a printer text of " + std::to_string(items->printerText.size()) + " characters";
        const size_t eof = contents.find('\x1a');
        if (eof != std::string::npos && contents.substr(0, eof).find(items->printerText) == std::string::npos)
            return "the printer text comes from beyond the Ctrl-Z";
        if (carriedAsIs(items->printerText)) {
            const std::string line = printer::settingsLine(items->port, items->printerText);
            const auto again = printer::readSettingsItems(line);
            if (!again || !(*again == *items)) return "the line written for what was read does not read back the same";
        }
    }

    const std::string name(printer::kSettingsFileName);
    std::ofstream(name, std::ios::binary | std::ios::trunc) << contents;
    try {
        const printer::SettingsItems fromFile = printer::readSettingsFile(name);
        if (!items || !(fromFile == *items)) return "the file reads otherwise than its contents";
    } catch (const platform::FatalError& error) {
        if (items) return std::string("a readable file ended the program: ") + error.what();
        // Too long only where the text goes on past the 64 KB read, which a
        // Ctrl-Z before that ends; otherwise the file holds too little.
        const std::string message = error.what();
        const bool tooLong = contents.size() > 65536 && contents.find('\x1a') >= 65536;
        const std::string expected = tooLong ? "MURAVPR.INI is too long to be a printer settings file"
                                             : "Input past end of file in MURAVPR.INI";
        if (message != expected) return "the message \"" + message + "\" where \"" + expected + "\" is due";
    }
    std::ifstream in(name, std::ios::binary);
    if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) != contents)
        return "reading the settings file changed it";
    return {};
}

} // namespace muravel::hardening
