#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The fuzz targets' bodies: each runs one input through its part of the
// program and checks what must hold, answering what went wrong (empty when
// nothing did). The libFuzzer programs in fuzz/ abort on an answer; the test
// suite replays the seed corpora and every crash kept in tests/data/fuzz/
// through the same functions.
namespace muravel::hardening {

using FuzzInput = std::span<const uint8_t>;

std::string keyDecoderInput(FuzzInput input);
std::string readNumberInput(FuzzInput input);
std::string printJobInput(FuzzInput input);
std::string roomFileInput(FuzzInput input);
std::string renderPrintInput(FuzzInput input);
std::string terminalRepliesInput(FuzzInput input);
std::string commandLineInput(FuzzInput input);
std::string pngWriterInput(FuzzInput input);
std::string webKeysInput(FuzzInput input);
std::string windowInput(FuzzInput input);
// These run commands as their command lines give them, in the current
// directory, with files of their own there.
std::string roomCommandInput(FuzzInput input);
std::string placeCommandInput(FuzzInput input);
std::string cliArgvInput(FuzzInput input);
std::string printerEnvInput(FuzzInput input);
// These run in the current directory, whose MURAVPR.INI they replace; the
// last puts this process's standard input and output on a pseudo-terminal
// for the length of the run.
std::string settingsFileInput(FuzzInput input);
std::string programKeysInput(FuzzInput input);
std::string programTerminalInput(FuzzInput input);

struct FuzzTarget {
    std::string_view name;  // fuzz/NAME.cpp, fuzz/corpus/NAME/, tests/data/fuzz/NAME/
    std::string (*run)(FuzzInput);
};
std::span<const FuzzTarget> fuzzTargets();

} // namespace muravel::hardening
