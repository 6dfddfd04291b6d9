/*
 * Exercises writeOutputFile in its two forms, a finished text and a callback that fills a stream,
 * against an ordinary file, a path that cannot be opened and a named pipe. Each test puts both
 * forms to the same checks, so the two must agree in what they write, in what they report and in
 * what they leave in the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "support/FileContents.h"
#include "host/OutputFile.h"

namespace fs = std::filesystem;

namespace {

TEST(OutputFile, ReplacesAFileWholeAndLeavesNothingBeside) {
    const fs::path dir = fs::temp_directory_path() / ("muravel-out-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "curve.csv";
    // The old text is longer than either new one, so a write over it that did not cut it short
    // would leave a tail and fail the comparison.
    std::ofstream(target) << "an older and much longer file";
    muravel::host::writeOutputFile(target.string(), std::string_view("new"));
    EXPECT_EQ(contentsOf(target), "new");
    muravel::host::writeOutputFile(target.string(), [](std::ostream& out) { out << "streamed"; });
    EXPECT_EQ(contentsOf(target), "streamed");
    // The target is the one entry allowed: a temporary file left behind would make the count 2.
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

// A named pipe stands for a device: what the command writes reaches its
// reader, byte for byte, and the pipe stays where it was, a pipe.
TEST(OutputFile, ADeviceIsWrittenInPlace) {
    const fs::path dir = fs::temp_directory_path() / ("muravel-device-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path device = dir / "printer";
    ASSERT_EQ(mkfifo(device.c_str(), 0600), 0);
    for (int streamed = 0; streamed < 2; ++streamed) {
        std::string received;
        // Opening a pipe blocks until its other end is opened too, so the reader needs a thread of
        // its own, started before the write.
        std::thread reader([&] {
            std::ifstream in(device, std::ios::binary);
            received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
        // The length is given because the bytes hold a zero, where a plain C string would end; the
        // pass number tells the two writes apart.
        const std::string bytes = std::string("\x1B*rB\x0C\0 whole ", 12) + std::to_string(streamed);
        if (streamed)
            muravel::host::writeOutputFile(device.string(), [&](std::ostream& out) { out << bytes; },
                                           muravel::host::OutputKind::Binary);
        else
            muravel::host::writeOutputFile(device.string(), bytes, muravel::host::OutputKind::Binary);
        reader.join();
        EXPECT_EQ(received, bytes) << (streamed ? "streamed" : "whole");
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(device)));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1) << "nothing beside it";
    }
    fs::remove_all(dir);
}

} // namespace
