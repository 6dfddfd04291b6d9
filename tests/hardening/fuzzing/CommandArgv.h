#pragma once
#include <map>
#include <string>
#include <vector>

#include "hardening/fuzzing/FuzzInputs.h"

// A command line built from fuzz input and run through the program's own
// command definitions and option reading (CLI11 and each command's checks),
// in the current folder, with what the commands write to standard output and
// error kept aside.
namespace muravel::hardening {

// One option the input may give.
struct ArgvOption {
    const char* name;  // "--band", or a word given alone ("room")
    enum class Value { None, Text, Choice } value = Value::None;
    // Choice: the values the input picks from (the costly settings, kept
    // small, and the files of the scratch folder); Text: values given as
    // typed, with these as the dictionary's.
    std::vector<const char*> choices = {};
};

struct ArgvVocabulary {
    std::vector<std::string> start;  // the words every command line begins with
    // Options every command line has unless the input gives them.
    std::map<std::string, std::string> defaults;
    std::vector<ArgvOption> options;
    size_t repeats = 4;  // how often an option may be given (--seat, --compare)
};

// The command line the input stands for: option after option, each a byte
// choosing it and then its value, a byte choosing it among the choices or
// the text up to a NUL (at most 80 characters). A Text option may also take
// a choice: its byte's high bit says which.
std::vector<std::string> argvOf(const ArgvVocabulary& vocabulary, FuzzInput input);

struct ArgvRun {
    int exitCode = -1;
    std::string out, err;
    std::string problem;  // what broke a rule of every command line
};

// Runs the command line as main() runs it: the commands of the program, their
// exit codes through CLI::RuntimeError, a mistake on the command line 2.
// `files` are there before the run; the command line reads those it names
// alone or as --room-file. What must hold: exit code 0, 1 or 2 and no other
// exception; a refusal (2) says why on standard error and writes no file; a
// file read is as it was; nothing is left in the folder but `files` and the
// outputs named `outputs`.
ArgvRun runArgv(const std::vector<std::string>& argv, const std::vector<std::string>& files,
                const std::vector<std::string>& outputs);

// The words of a command line, for a message.
std::string shownArgv(const std::vector<std::string>& argv);

} // namespace muravel::hardening
