/*
 * Turns fuzz bytes into a command line, runs it inside this process and checks what it leaves
 * behind. argvOf decodes the bytes into words; runArgv passes them to a freshly built CLI::App and
 * reports the first broken rule with the words as shownArgv prints them. The state they work on is
 * the process's own: the current folder and the buffers of std::cout and std::cerr, so runs can't
 * overlap. The caller must put the input files in place first, and the folder must be a scratch
 * one, since a run ends by deleting every entry not listed in `files`.
 */
#include "hardening/fuzzing/CommandArgv.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "host/cli/Commands.h"
#include "host/cli/EmptyOptionValue.h"

namespace muravel::hardening {

namespace {

constexpr size_t kLongestText = 80;

// A file that can't be opened reads as empty, so a missing file and an empty one compare equal.
std::string contentsOf(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Top level only: what is inside a subfolder shows up just as the subfolder's name. A folder that
// can't be opened gives an empty set.
std::set<std::string> namesHere() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(".", error))
        names.insert(entry.path().filename().string());
    return names;
}

// Standard output and error of the commands, kept aside for the run.
class KeptStreams {
public:
    KeptStreams() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    // The old buffers go back before the string streams are destroyed, also when an exception
    // leaves the scope; otherwise std::cout would write to a dead buffer.
    ~KeptStreams() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
        std::cout.clear();
        std::cerr.clear();
    }
    KeptStreams(const KeptStreams&) = delete;
    KeptStreams& operator=(const KeptStreams&) = delete;
    std::string out() const { return outText_.str(); }
    std::string err() const { return errText_.str(); }

private:
    std::ostringstream outText_, errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

} // namespace

std::vector<std::string> argvOf(const ArgvVocabulary& vocabulary, FuzzInput input) {
    std::vector<std::string> given;
    std::map<std::string, size_t> times;
    size_t at = 0;
    // Past the end it gives 0, so a Choice whose byte is missing takes its first value.
    const auto next = [&]() -> uint8_t { return at < input.size() ? input[at++] : 0; };
    while (at < input.size() && !vocabulary.options.empty()) {
        const uint8_t selector = next();
        // The low seven bits pick the option, the high bit only matters to Text. With
        // "--resolution" at index 5 and seven choices, the bytes 0x85 0x09 give choice 9 % 7 = 2,
        // "--resolution=HIGH".
        const ArgvOption& option = vocabulary.options[(selector & 0x7F) % vocabulary.options.size()];
        const bool once = option.value == ArgvOption::Value::None;
        std::string value;
        if (option.value == ArgvOption::Value::Choice ||
            (option.value == ArgvOption::Value::Text && (selector & 0x80) && !option.choices.empty())) {
            value = option.choices.empty() ? "" : option.choices[next() % option.choices.size()];
        } else if (option.value == ArgvOption::Value::Text) {
            while (at < input.size() && input[at] != 0 && value.size() < kLongestText) value += char(input[at++]);
            // Only a NUL is swallowed. Text cut at the length limit leaves its next byte to be
            // read as a selector.
            if (at < input.size() && input[at] == 0) ++at;
        }
        // Checked after the value is read, so a dropped repeat still uses up its bytes and the
        // options after it decode the same.
        if (++times[option.name] > (once ? 1 : vocabulary.repeats)) continue;
        // NAME=VALUE, so that a value that starts with a dash is a value.
        given.push_back(option.value == ArgvOption::Value::None ? std::string(option.name)
                                                                : std::string(option.name) + "=" + value);
    }
    std::vector<std::string> argv = vocabulary.start;
    for (const auto& [name, value] : vocabulary.defaults)
        if (!times.contains(name)) argv.push_back(value.empty() ? name : std::string(name).append("=").append(value));
    // Given options follow the start words and the remaining defaults; a default whose option was
    // given is left out, not overridden.
    argv.insert(argv.end(), given.begin(), given.end());
    return argv;
}

std::string shownArgv(const std::vector<std::string>& argv) {
    std::string shown = "muravel";
    for (const std::string& word : argv) shown += " '" + word + "'";
    return shown;
}

ArgvRun runArgv(const std::vector<std::string>& argv, const std::vector<std::string>& files,
                const std::vector<std::string>& outputs) {
    ArgvRun run;
    // The files the command line reads: named alone (a print job) or as the
    // room file.
    std::vector<std::string> read;
    for (const std::string& name : files)
        if (std::find(argv.begin(), argv.end(), name) != argv.end() ||
            std::find(argv.begin(), argv.end(), "--room-file=" + name) != argv.end())
            read.push_back(name);
    std::map<std::string, std::string> before;
    for (const std::string& name : read) before[name] = contentsOf(name);
    // Taken before the run, so that a refusal is not blamed for an output that was already there.
    const std::set<std::string> namesBefore = namesHere();

    // The program's command line as main() makes it.
    CLI::App app{"MURAVEL", "muravel"};
    bool window = false;
    std::string adapterName = "vga";
    app.add_flag("--window", window);
    app.add_option("--adapter", adapterName);
    // Zero is allowed so that the program's own options parse without a command.
    app.require_subcommand(0, 1);
    host::addCurveCommand(app);
    host::addRenderPrintCommand(app);
    host::addOptimizeCommand(app);
    host::addRoomCommand(app);
    host::addPlaceCommand(app);

    std::vector<std::string> words = argv;
    words.insert(words.begin(), "muravel");
    std::vector<char*> pointers;
    pointers.reserve(words.size());
    // The pointers lead into `words`, which must not change from here until parsing is done.
    for (std::string& word : words) pointers.push_back(word.data());
    if (const std::optional<std::string> refused = host::emptyOptionValue(int(pointers.size()), pointers.data())) {
        run.exitCode = 2;
        run.err = *refused;
    } else {
        KeptStreams streams;
        try {
            app.parse(int(pointers.size()), pointers.data());
            run.exitCode = 0;
        } catch (const CLI::RuntimeError& finished) {
            // CLI::RuntimeError is itself a ParseError, so it is caught first; the other way round
            // a command's exit code 1 would turn into 2.
            run.exitCode = finished.get_exit_code();
        } catch (const CLI::ParseError& error) {
            // A request for help arrives as a ParseError with code 0 and counts as success;
            // CLI11's other codes all become 2.
            run.exitCode = error.get_exit_code() == 0 ? 0 : 2;
            if (run.exitCode == 2) std::cerr << error.what() << '\n';
        } catch (const std::exception& error) {
            run.problem = std::string("an exception went through the command: ") + error.what();
        }
        std::cout.flush();
        run.out = streams.out();
        run.err = streams.err();
    }
    const std::string shown = shownArgv(argv);
    // Each check is skipped once a problem is set, so the earliest one is reported. An unexpected
    // exception leaves the code at -1 and keeps its own message.
    if (run.problem.empty() && run.exitCode != 0 && run.exitCode != 1 && run.exitCode != 2)
        run.problem = "exit code " + std::to_string(run.exitCode);
    if (run.problem.empty() && run.exitCode != 0 && run.err.empty())
        run.problem = "exit code " + std::to_string(run.exitCode) + " with nothing said";
    for (const std::string& name : read)
        if (run.problem.empty() && contentsOf(name) != before[name]) run.problem = name + ", which it reads, was changed";
    const std::set<std::string> namesAfter = namesHere();
    for (const std::string& name : namesAfter) {
        if (!run.problem.empty()) break;
        const bool input = std::find(files.begin(), files.end(), name) != files.end();
        const bool output = std::find(outputs.begin(), outputs.end(), name) != outputs.end();
        if (!input && !output) run.problem = "left in the folder: " + name;
        else if (run.exitCode == 2 && !namesBefore.contains(name)) run.problem = "a refusal wrote " + name;
    }
    if (!run.problem.empty()) run.problem += "\n  " + shown + "\n  " + run.err.substr(0, 400);
    // The next input starts from the inputs alone.
    for (const std::string& name : namesAfter)
        if (std::find(files.begin(), files.end(), name) == files.end()) {
            // Folders go with their contents, and a failed removal is ignored rather than thrown.
            std::error_code ignored;
            std::filesystem::remove_all(name, ignored);
        }
    return run;
}

} // namespace muravel::hardening
