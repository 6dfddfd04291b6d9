#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/AdapterProfile.h"
#include "shell/RoomSettings.h"

namespace CLI {
class App;
}

namespace muravel::host {

// --print FILE --printer KIND, as typed.
struct PrintOptionTexts {
    std::optional<std::string> path;
    std::optional<std::string> printer;
};

// Adds --print and --printer.
void addPrintOptions(CLI::App& command, PrintOptionTexts& texts);

// The printer text the set-up would save for the --printer name: "150" for
// laser150, "100" for laser100, the empty text for dotmatrix. Nothing when
// there is nothing to print; SettingError for an unknown name, or for one of
// the two options without the other.
std::optional<std::string> printerTextOf(const PrintOptionTexts& texts);

// What P sends on the graph screen that menu key 7 draws for the settings on
// a PC with the adapter, to a printer of the kind `dpiText` names: the dump
// and the page end, byte for byte. std::runtime_error when the adapter cannot
// show the graph.
std::string printedGraph(const shell::RoomSettings& settings, const platform::AdapterProfile& profile,
                         std::string_view dpiText);

} // namespace muravel::host
