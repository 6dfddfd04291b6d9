// A command line of any command built from the input: the command, then
// options of every command (those of another command are mistakes the
// command line must refuse), their values as typed, the settings that decide
// how long a run takes from small choices, the files from those of a scratch
// folder. What must hold: exit code 0, 1 or 2 and no other exception, a
// refusal said and writing nothing, the inputs as they were and nothing left
// beside the outputs (runArgv).
//
// Input: a byte choosing the command, then the options, as argvOf reads them.
#include "hardening/fuzzing/CommandArgv.h"

#include <array>
#include <fstream>

namespace muravel::hardening {

namespace {

using Value = ArgvOption::Value;

const std::vector<ArgvOption>& everyOption() {
    static const std::vector<ArgvOption> options = {
        // curve, optimize
        {"--room-height", Value::Text, {"108", "96", "0", "-1", "40000", "8ft", "9.5"}},
        {"--listen", Value::Text, {"120", "0", "32767", "x"}},
        {"--floor", Value::Text, {"33C", "30", "30..31", "20..48", "48..20", "39D", "2.4m"}},
        {"--side", Value::Text, {"45", "40", "40..41", "0", "-5"}},
        {"--rear", Value::Text, {"55D", "50", "50..52", "-55C"}},
        {"--resolution", Value::Text, {"LOW", "MED", "HIGH", "VHIGH", "SHIGH", "low", "x"}},
        {"--compare", Value::Text, {"floor=39C", "resolution=BOGUS", "room-height=0", "seat=1,2,1", "pair=0.5,2,1"}},
        {"--explain", Value::None},
        {"--floor-surface", Value::Text, {"none", "C", "D", "x"}},
        {"--side-surface", Value::Text, {"none", "C", "D"}},
        {"--rear-surface", Value::Text, {"none", "C", "D"}},
        {"--step", Value::Choice, {"1", "2", "0", "-1", "0.1", "x"}},
        {"--band", Value::Choice, {"21..300", "40..120", "60..90", "300..21", "0..100", "x"}},
        {"--metric", Value::Text, {"stddev", "range", "notch", "spread", "x"}},
        {"--top", Value::Text, {"1", "3", "0", "-1", "x"}},
        {"--jobs", Value::Choice, {"1", "2", "0", "x"}},
        // outputs and printing
        {"--csv", Value::Choice, {"out.csv", "job.prn", "room.toml", "missing/out.csv", ""}},
        {"--png", Value::Choice, {"out.png", "job.prn", "room.toml", ""}},
        {"--print", Value::Choice, {"out.prn", "job.prn", ""}},
        {"--printer", Value::Text, {"laser150", "laser100", "dotmatrix", "x"}},
        {"--adapter", Value::Text, {"vga", "cga", "hercules", "mda", "ega-mono", "mcga", "7", "0"}},
        {"--page", Value::Text, {"1", "2", "0", "-1", "x"}},
        // room and place
        {"--size", Value::Choice, {"5,6,3", "4,5,2.5", "1,1,1", "0,6,3", "5,6"}},
        {"--speaker", Value::Text, {"1,1,1", "4.9,5.9,2.9", "-1,1,1"}},
        {"--seat", Value::Text, {"2.5,3.5,1.2", "1,1"}},
        {"--pair", Value::Text, {"0.9,2.4,0.95", "1,10,1"}},
        {"--absorption", Value::Text, {"0.3", "floor=carpet", "2"}},
        {"--order", Value::Choice, {"0", "1", "2", "-1", "61"}},
        {"--points-per-octave", Value::Choice, {"3", "12", "0"}},
        {"--units", Value::Text, {"m", "cm", "ft", "yd"}},
        {"--speed-of-sound", Value::Text, {"343", "0", "nan"}},
        {"--room-file", Value::Choice, {"room.toml", "job.prn", "missing.toml"}},
        {"--save", Value::Choice, {"saved.toml", "room.toml", ""}},
        {"--front", Value::Choice, {"0.5", "0.4..0.6", "x"}},
        {"--apart", Value::Choice, {"2", "1.8..2.2", "0"}},
        {"--height", Value::Choice, {"1", "0.9..1.1"}},
        {"--seat-front", Value::Choice, {"3..3.2", "3", "9"}},
        {"--seat-height", Value::Text, {"1", "-1"}},
        {"--seat-offsets", Value::Choice, {"-0.6,0.6", ""}},
        {"--min-wall", Value::Text, {"0.2", "3"}},
        {"--angle", Value::Text, {"50..70", "0..180", "70..50"}},
        // words alone: the print job to read, a command where none belongs,
        // help, and options of the program itself
        {"job.prn", Value::None},
        {"missing.prn", Value::None},
        {"curve", Value::None},
        {"--help", Value::None},
        {"--window", Value::None},
        {"--bogus", Value::None},
        {"--", Value::None},
    };
    return options;
}

// Each command with the settings that keep its run short.
const std::array<ArgvVocabulary, 6>& vocabularies() {
    static const std::array<ArgvVocabulary, 6> all = {{
        {.start = {"curve"}, .defaults = {}, .options = everyOption()},
        {.start = {"render-print"}, .defaults = {}, .options = everyOption()},
        {.start = {"optimize"},
         .defaults = {{"--floor", "30"}, {"--side", "40"}, {"--rear", "50..52"}, {"--jobs", "1"}, {"--resolution", "LOW"}},
         .options = everyOption()},
        {.start = {"room"},
         .defaults = {{"--order", "2"}, {"--band", "40..120"}, {"--points-per-octave", "12"}},
         .options = everyOption()},
        {.start = {"place"},
         .defaults = {{"--size", "4,5,2.5"}, {"--front", "0.5"}, {"--apart", "2"}, {"--height", "1"},
                      {"--seat-front", "3..3.2"}, {"--step", "0.1"}, {"--order", "1"}, {"--band", "60..90"},
                      {"--jobs", "1"}, {"--angle", "0..180"}, {"--points-per-octave", "3"}},
         .options = everyOption()},
        // No command: the program's own options alone (the interactive
        // program itself is not started here).
        {.start = {}, .defaults = {}, .options = everyOption()},
    }};
    return all;
}

// A print job of one small page, and a room file.
const std::string kJob = "\x1B*t100R\x1B*r1A\x1B*b2W\x81\x18\x1B*b2W\x18\x81\x1B*rB\x1B\x0C";
constexpr const char* kRoomFile = "size = [5.0, 6.0, 3.0]\nunits = \"m\"\norder = 2\n";

} // namespace

std::string cliArgvInput(FuzzInput input) {
    if (input.empty()) return {};
    const ArgvVocabulary& vocabulary = vocabularies()[input[0] % vocabularies().size()];
    std::vector<std::string> argv = argvOf(vocabulary, input.subspan(1));
    // The interactive program is for the storms through the terminal; a
    // command line without a command only parses here.
    std::ofstream("job.prn", std::ios::binary) << kJob;
    std::ofstream("room.toml") << kRoomFile;
    const ArgvRun run = runArgv(argv, {"job.prn", "room.toml"},
                                {"out.csv", "out.png", "out.prn", "saved.toml", "missing", "LPT1.PRN"});
    return run.problem;
}

} // namespace muravel::hardening
