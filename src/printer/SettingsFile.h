#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace muravel::printer {

// The printer settings file, in the current directory.
inline constexpr std::string_view kSettingsFileName = "MURAVPR.INI";

// The two items of the settings file as read, the printer text unchanged
// ("NULL" included).
struct SettingsItems {
    int16_t port = 0;
    std::string printerText;
    friend bool operator==(const SettingsItems&, const SettingsItems&) = default;
};

// Reads the port item and the printer text item from the file's contents by
// the rules of the program's sequential input: blanks before an item are
// skipped; the port runs to a blank, comma or line end and may be followed by
// a comma or a line end; the printer text runs to a comma or line end without
// its trailing blanks, or between double quotes, at most 255 characters. A
// Ctrl-Z ends the file as it does on DOS. Nothing when the contents end
// before the printer text item.
std::optional<SettingsItems> readSettingsItems(std::string_view contents);

// The one line the set-up writes: the port as a number with its sign place
// and a blank after it, the printer text ("NULL" for the empty one) at the
// next multiple of 14 characters, then CR LF.
std::string settingsLine(int16_t port, std::string_view dpiText);

// The file itself. Reading ends the program (FatalError) with a message
// naming the file and the reason when it cannot be read or holds too little.
SettingsItems readSettingsFile(std::string_view name);
// Writing answers the message naming the file and the reason when it cannot
// be written ("Cannot write MURAVPR.INI: Permission denied"), nothing when it
// was; a failed write leaves the old file whole.
std::optional<std::string> writeSettingsFile(std::string_view name, int16_t port, std::string_view dpiText);

} // namespace muravel::printer
