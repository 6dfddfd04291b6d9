/*
 * Turns the --print and --printer texts into the bytes a printer would receive. addPrintOptions
 * binds the texts, printerTextOf checks them as a pair and turns the kind into a resolution text,
 * and printedGraph hands that text to a scripted run of the graph screen whose printer collects
 * the bytes. The texts are to be checked first, as printedGraph does not look at dpiText itself.
 */
#include "host/cli/PrintOptions.h"

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "host/cli/CapturePrinter.h"
#include "host/cli/RoomOptions.h"
#include "host/script/ScriptFrontend.h"
#include "shell/CurveDisplay.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "platform/PrinterStatus.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

namespace muravel::host {

void addPrintOptions(CLI::App& command, PrintOptionTexts& texts) {
    command
        .add_option("--print", texts.path,
                    "Write to FILE the bytes that P on the graph screen sends to the printer (the screen dump and the "
                    "page end), as a printer on LPT1 of the kind --printer names would get them; "
                    "'muravel render-print FILE' shows the page")
        ->type_name("FILE");
    command
        .add_option("--printer", texts.printer,
                    "The printer kind for --print: laser150 or laser100 (PCL raster graphics at 150 or 100 dots per "
                    "inch) or dotmatrix (ESC/P 8-dot bit images), as key 8 of the menu chooses it")
        ->type_name("KIND");
}

std::optional<std::string> printerTextOf(const PrintOptionTexts& texts) {
    if (texts.path && texts.path->empty()) throw SettingError("--print needs a file name");
    if (texts.path && !texts.printer)
        throw SettingError("--print needs --printer laser150, laser100 or dotmatrix");
    // With --print alone refused above, a missing kind here means that neither option was given,
    // so there is nothing to print.
    if (!texts.printer) return std::nullopt;
    if (!texts.path) throw SettingError("--printer names the printer for --print FILE, which is missing");
    if (*texts.printer == "laser150") return "150";
    if (*texts.printer == "laser100") return "100";
    if (*texts.printer == "dotmatrix") return "";
    throw SettingError("--printer '" + *texts.printer + "': choose laser150, laser100 or dotmatrix");
}

std::string printedGraph(const shell::RoomSettings& settings, const platform::AdapterProfile& profile,
                         std::string_view dpiText) {
    CapturePrinter capture;
    // P makes the dump and M leaves the screen; without the M the run would end as ScriptEnded,
    // which is an error below.
    ScriptFrontend frontend({platform::asciiKey('P'), platform::asciiKey('M')});
    shell::ProgramRun run(profile, frontend, &capture);
    run.state().settings = settings;
    run.state().printer = {1, std::string(dpiText), true};
    const shell::RunEnd end = run.run(shell::displayCurve);
    using Kind = shell::RunEnd::Kind;
    if (end.kind == Kind::Fatal)
        throw std::runtime_error(end.message + ": the " + std::string(profile.name) +
                                 " adapter cannot show the graph screen");
    if (end.kind == Kind::ScriptEnded) throw std::runtime_error("the graph screen did not end on M");
    // A program exit or a signal goes on as its own exception type, so a caller can tell it from
    // the runtime_error of a graph that failed.
    if (end.kind == Kind::Exited) throw platform::ProgramExit{end.exitCode};
    if (end.kind == Kind::Signal) throw platform::TerminatedBySignal{end.signal};
    return capture.bytes;
}

} // namespace muravel::host
