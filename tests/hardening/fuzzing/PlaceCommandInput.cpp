// `muravel place` on a command line built from the input: the grid's options
// (the ranges, the step, the seat's height and offsets, the angle, the
// distance from the walls, the metric, --top) as typed, through the command's
// own reading and checks, then a tiny search: a small room at a low order
// over a narrow band, the ranges and the step from small choices so that the
// grid holds a few dozen placements at most, on one or two threads. What
// must hold beyond the rules of every command line (runArgv): a refusal is
// the command's own, and a search taken ends with its table or its CSV.
//
// Input: the options, as argvOf reads them.
#include "hardening/fuzzing/CommandArgv.h"

#include <algorithm>
#include <fstream>

namespace muravel::hardening {

namespace {

using Value = ArgvOption::Value;

const ArgvVocabulary& placeVocabulary() {
    static const ArgvVocabulary vocabulary{
        .start = {"place"},
        .defaults = {{"--size", "4,5,2.5"}, {"--front", "0.5"}, {"--apart", "2"}, {"--height", "1"},
                     {"--seat-front", "3..3.2"}, {"--step", "0.1"}, {"--order", "1"}, {"--band", "60..90"},
                     {"--jobs", "1"}, {"--angle", "0..180"}},
        .options =
            {
                {"--size", Value::Choice, {"4,5,2.5", "3,4,2.4", "13ft,16ft,8ft", "1,1,1", "0,5,2.5", "4,5"}},
                {"--front", Value::Choice, {"0.5", "0.4..0.6", "0.6..0.4", "50cm", "-1", "9", "x", "0.2..0.8"}},
                {"--apart", Value::Choice, {"2", "1.8..2.2", "0", "10", "2ft..3ft", "2..1"}},
                {"--height", Value::Choice, {"1", "0.9..1.1", "2.4", "0", "3ft", "1..1"}},
                {"--seat-front", Value::Choice, {"3..3.2", "3", "0.5", "4.9", "2.5..3.5", "3.2..3"}},
                {"--step", Value::Choice, {"0.1", "0.2", "5cm", "0", "-0.1", "x", "1e-9", "0.25"}},
                {"--seat-height", Value::Text, {"1", "0.1", "2.4", "-1", "1.2m", "x"}},
                {"--seat-offsets", Value::Choice, {"-0.6,0.6", "0.3", "", ",", "5", "-0.6,0.6,1.2", "x"}},
                {"--min-wall", Value::Text, {"0.2", "0", "-1", "3", "10cm", "x"}},
                {"--angle", Value::Text, {"50..70", "0..180", "70..50", "60", "-10..400", "a..b"}},
                {"--metric", Value::Text, {"stddev", "spread", "range", "notch", "best", ""}},
                {"--top", Value::Text, {"1", "3", "0", "-1", "100000000000", "x"}},
                {"--jobs", Value::Choice, {"1", "2", "0", "-1", "x"}},
                {"--order", Value::Choice, {"0", "1", "2", "-1", "61", "x"}},
                {"--band", Value::Choice, {"60..90", "40..120", "90..60", "0..100", "60..60", "x"}},
                {"--points-per-octave", Value::Choice, {"3", "6", "0", "x"}},
                {"--absorption", Value::Text, {"0.3", "floor=carpet", "walls=0.2", "2", "x=1"}},
                {"--units", Value::Text, {"m", "cm", "ft", "in", "yd"}},
                {"--speed-of-sound", Value::Text, {"343", "0", "-1", "nan", "x"}},
                {"--csv", Value::Choice, {"out.csv", "room.toml", "missing/out.csv", ""}},
                {"--room-file", Value::Choice, {"room.toml", "missing.toml"}},
                {"--speaker", Value::Choice, {"1,1,1"}},
            },
    };
    return vocabulary;
}

constexpr const char* kRoomFile = "size = [4.0, 5.0, 2.5]\nunits = \"m\"\norder = 1\n";

} // namespace

std::string placeCommandInput(FuzzInput input) {
    const std::vector<std::string> argv = argvOf(placeVocabulary(), input);
    std::ofstream("room.toml") << kRoomFile;
    const ArgvRun run = runArgv(argv, {"room.toml"}, {"out.csv", "missing"});
    if (!run.problem.empty()) return run.problem;
    const bool csvOut = std::find_if(argv.begin(), argv.end(),
                                     [](const std::string& w) { return w.starts_with("--csv="); }) != argv.end();
    if (run.exitCode == 0 && !csvOut && run.out.find("Best ") == std::string::npos)
        return "a search taken with no table:\n" + run.out.substr(0, 400) + "\n  " + shownArgv(argv);
    return {};
}

} // namespace muravel::hardening
