// Every seed of the fuzz corpora and every input a fuzz run ever found a
// fault with (kept in tests/data/fuzz/TARGET/, named for the fault) goes
// through its fuzz target's checks in each test run, sanitizers included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hardening/fuzzing/FuzzInputs.h"
#include "hardening/MemoryDirectory.h"

namespace muravel::hardening {
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }
} // namespace muravel::hardening

namespace {

namespace fs = std::filesystem;
using muravel::hardening::FuzzTarget;

const fs::path kTestData = MURAVEL_TEST_DATA;

std::vector<fs::path> inputsOf(const FuzzTarget& target) {
    std::vector<fs::path> files;
    const fs::path seeds = (kTestData / ".." / ".." / "fuzz" / "corpus" / target.name).lexically_normal();
    for (const fs::path& folder : {seeds, kTestData / "fuzz" / target.name}) {
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzCorpus : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EverySeedAndKeptCrashPassesTheTargetsChecks) {
    const std::vector<fs::path> files = inputsOf(GetParam());
    ASSERT_FALSE(files.empty()) << "no seeds for " << GetParam().name;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        MemoryDirectory directory;
        EXPECT_EQ(GetParam().run(bytes), "") << file.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(muravel::hardening::fuzzTargets().begin(),
                                                                 muravel::hardening::fuzzTargets().end()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

} // namespace
