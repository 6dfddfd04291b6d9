#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/OutputFile.h"

namespace fs = std::filesystem;

namespace {

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OutputFile, ReplacesAFileWholeAndLeavesNothingBeside) {
    const fs::path dir = fs::temp_directory_path() / ("muravel-out-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "curve.csv";
    std::ofstream(target) << "an older and much longer file";
    muravel::host::writeOutputFile(target.string(), std::string_view("new"));
    EXPECT_EQ(contentsOf(target), "new");
    muravel::host::writeOutputFile(target.string(), [](std::ostream& out) { out << "streamed"; });
    EXPECT_EQ(contentsOf(target), "streamed");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    fs::remove_all(dir);
}

TEST(OutputFile, AFailureNamesTheFileAndItsReason) {
    for (int streamed = 0; streamed < 2; ++streamed) {
        try {
            if (streamed) muravel::host::writeOutputFile("/nonexistent-dir/x.csv", [](std::ostream& out) { out << "x"; });
            else muravel::host::writeOutputFile("/nonexistent-dir/x.csv", std::string_view("x"));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "cannot write /nonexistent-dir/x.csv: No such file or directory");
        }
    }
}

TEST(OutputFile, ADeviceIsWrittenInPlace) {
    EXPECT_NO_THROW(muravel::host::writeOutputFile("/dev/null", std::string_view("bytes")));
}

} // namespace
