// `muravel room` on a command line built from the input: every option's text
// through the command's own option reading and the room's checks, then the
// response, the table, --explain, the CSV, the picture and the print job as
// the command makes them. The image order, the band and its density, and the
// room's size where --explain lists its modes come from small choices, so
// each run stays within a fraction of a second and little memory; the rest
// is typed as given. What must hold beyond the rules of every command line
// (runArgv): a refusal is the command's own ("muravel room: ..."), and a run
// that is taken writes what it was asked for.
//
// Input: the options, as argvOf reads them.
#include "hardening/fuzzing/CommandArgv.h"

#include <algorithm>
#include <fstream>

namespace muravel::hardening {

namespace {

using Value = ArgvOption::Value;

const ArgvVocabulary& roomVocabulary() {
    static const ArgvVocabulary vocabulary{
        .start = {"room"},
        .defaults = {{"--size", "5,6,3"}, {"--speaker", "1,1,1"}, {"--seat", "2.5,3.5,1.2"}, {"--order", "2"},
                     {"--band", "40..120"}},
        .options =
            {
                {"--size", Value::Text, {"5,6,3", "4.2,5.3,2.4", "16ft,20ft,9ft", "1,1,1", "0,6,3", "5,6"}},
                {"--speaker", Value::Text, {"1,1,1", "0.5,0.5,0.5", "4.9,5.9,2.9", "5,6,3", "-1,1,1", "1,1"}},
                {"--seat", Value::Text, {"2.5,3.5,1.2", "1,1,1", "2,3,1", "2.5,3.5"}},
                {"--pair", Value::Text, {"0.9,2.4,0.95", "0.5,2,1", "0,2,1", "1,10,1"}},
                {"--absorption", Value::Text,
                 {"0.3", "floor=carpet,back=heavy-velour", "walls=0.2,left=1", "ceiling=gypsum-board", "2", "x=1"}},
                {"--order", Value::Choice, {"0", "1", "2", "3", "4", "-1", "61", "two", "2.5", ""}},
                {"--band", Value::Choice,
                 {"40..120", "20..300", "100..100", "120..40", "0..100", "-5..10", "40..", "..120", "a..b",
                  "40...120", "1e2..1.5e2", "40..120Hz", "nan..100", "40..inf", "1e-320..1e-310"}},
                {"--points-per-octave", Value::Choice, {"1", "3", "12", "24", "0", "-3", "x", "2.5"}},
                {"--units", Value::Text, {"m", "cm", "mm", "ft", "in", "yd", ""}},
                {"--speed-of-sound", Value::Text, {"343", "340.5", "0", "-1", "1e9", "nan", "inf", "x"}},
                {"--csv", Value::Choice, {"out.csv", "room.toml", "missing/out.csv", ""}},
                {"--png", Value::Choice, {"out.png", "room.toml", ""}},
                {"--print", Value::Choice, {"out.prn", ""}},
                {"--printer", Value::Text, {"laser150", "laser100", "dotmatrix", "inkjet"}},
                {"--adapter", Value::Text, {"vga", "cga", "hercules", "mda", "ega-mono", "7", "99"}},
                {"--explain", Value::None},
                {"--compare", Value::Text, {"seat=1,2,1", "speaker=2,2,1", "pair=0.5,2,1", "order=3", "seat="}},
                {"--room-file", Value::Choice, {"room.toml", "missing.toml", "out.csv"}},
                {"--save", Value::Choice, {"saved.toml", "room.toml", ""}},
            },
    };
    return vocabulary;
}

// A room file of the command's own to read, the room of the defaults.
constexpr const char* kRoomFile = "size = [5.0, 6.0, 3.0]\nunits = \"m\"\norder = 2\n";

} // namespace

std::string roomCommandInput(FuzzInput input) {
    std::vector<std::string> argv = argvOf(roomVocabulary(), input);
    // --explain lists every mode of the band: it is asked of a room of the
    // choices only, where their count stays small.
    const bool explains = std::find(argv.begin(), argv.end(), "--explain") != argv.end();
    if (explains)
        for (const std::string& word : argv)
            if (word.starts_with("--size=")) {
                const auto& sizes = roomVocabulary().options[0].choices;
                if (std::find(sizes.begin(), sizes.end(), word.substr(7)) == sizes.end()) return {};
            }
    std::ofstream("room.toml") << kRoomFile;
    const ArgvRun run = runArgv(argv, {"room.toml"}, {"out.csv", "out.png", "out.prn", "saved.toml", "missing"});
    if (!run.problem.empty()) return run.problem;
    if (run.exitCode == 2 && !run.err.starts_with("muravel room: ") && run.err.find("--") == std::string::npos)
        return "a refusal that is not the command's: " + run.err + "\n  " + shownArgv(argv);
    return {};
}

} // namespace muravel::hardening
