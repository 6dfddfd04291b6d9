// A room file from a source that never ends, never starts or lies about what
// it holds: each refused with its reason, in bounded time and memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/ProgramRun.h"
#include "printer/PrinterTestSupport.h"

namespace {

// The room's own options after the file, so that only the file can fail;
// `timeout` ends a run that blocks, which the test then reports as such.
std::string roomWithFile(const std::string& file) {
    return "room --room-file " + file + " --size 5,4,3 --speaker 1,1,1 --seat 2,2,1 --save -";
}

CommandRun runBounded(const std::string& shellPrefix, const std::string& arguments) {
    // The program path is the first word runProgram writes: the prefix goes in
    // front through a shell of its own.
    CommandRun run;
    const std::string command = "bash -c '" + shellPrefix + "exec timeout 20 \"$0\" \"$@\"' " +
                                std::string(MURAVEL_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

TEST(RoomFileAttack, EverySourceIsRefusedWithTheSystemsReasonAndNeverWaits) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::filesystem::create_directory("folder");
    std::filesystem::create_symlink("loop-b", "loop-a");
    std::filesystem::create_symlink("loop-a", "loop-b");
    struct Case {
        std::string prefix;  // shell words before the program: its input, its limits
        std::string file;
        const char* says;
    };
    // 256 MB of address space holds the program and the limit's megabyte,
    // never the 4 GB an unbounded read of /dev/zero would ask for.
    const std::string bounded = addressSpaceLimit(256 * 1024);
    const Case cases[] = {
        {bounded, "/dev/zero", "/dev/zero: cannot be read: it is a character device, not a regular file"},
        {"", "fifo", "fifo: cannot be read: it is a pipe (FIFO), not a regular file"},
        {"", "none.toml", "none.toml: cannot be read: No such file or directory"},
        {"", "folder", "folder: cannot be read: Is a directory"},
        {"", "loop-a", "loop-a: cannot be read: Too many levels of symbolic links"},
        {bounded + "exec < /dev/zero; ", "-", "-: is larger than 1048576 bytes"},
        {bounded + "exec < <(yes); ", "/dev/stdin", "/dev/stdin: is larger than 1048576 bytes"},
        {bounded + "exec < <(head -c 1048577 /dev/zero); ", "-", "-: is larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runBounded(c.prefix, roomWithFile(c.file));
        EXPECT_EQ(run.exitCode, 2) << c.file << "\n" << run.output;  // 124: it waited
        EXPECT_NE(run.output.find("muravel room: " + std::string(c.says)), std::string::npos)
            << c.file << "\n" << run.output;
    }
    // Standard input that holds a room is read as a file is, whatever it is.
    const CommandRun piped = runBounded("exec < <(printf \"order = 3\\n\"); ", roomWithFile("-"));
    EXPECT_EQ(piped.exitCode, 0) << piped.output;
    EXPECT_NE(piped.output.find("order = 3"), std::string::npos) << piped.output;
    std::ofstream("stdin.toml") << "order = 4\n";
    const CommandRun redirected = runBounded("exec < stdin.toml; ", roomWithFile("/dev/stdin"));
    EXPECT_EQ(redirected.exitCode, 0) << redirected.output;
    EXPECT_NE(redirected.output.find("order = 4"), std::string::npos) << redirected.output;
}

TEST(RoomFileAttack, NumbersAndLengthsTheFileCannotHoldAreRefusedWithTheLine) {
    ScopedWorkDirectory dir;
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"size = [5, 4, 3]\n[absorption]\nleft = -9007199254740993\n",
         "room.toml:3: absorption left -9007199254740993 is beyond 2^53"},
        {"size = [9007199254740993, 4, 3]\n", "room.toml:1: size 9007199254740993 is beyond 2^53"},
        {"\nspeed-of-sound = 9007199254740994\n", "room.toml:2: speed-of-sound 9007199254740994 is beyond 2^53"},
        {"size = [5, 4, 3]\nband = [20, 99999999999999999999]\n", "room.toml:2:"},
        {"size = [5, 4, 3]\nseats = [[\"-0'6\\\"\", 1, 1]]\n", "room.toml:2: seat 1: \"-0'6\"\" is negative"},
        {"size = [5, 4, 3]\nspeakers = [[1, 1, nan]]\n", "room.toml:2: speaker 1 is not a number"},
    };
    for (const Case& c : cases) {
        std::ofstream("room.toml") << c.text;
        const CommandRun run = runProgram("room --room-file room.toml --speaker 1,1,1 --seat 2,2,1 --csv -");
        EXPECT_EQ(run.exitCode, 2) << c.text << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.text << run.output;
    }
    // 2^53 itself is held exactly; units with an exponent and a blank are taken.
    std::ofstream("room.toml") << "units = \"ft\"\nsize = [\"5e3mm\", \"13' 1\\\"\", 9007199254740992]\n";
    const CommandRun taken = runProgram("room --room-file room.toml --save -");
    EXPECT_EQ(taken.exitCode, 0) << taken.output;
    // 5 m in feet, the feet and inches as a tape reads them, the integer as it is.
    EXPECT_NE(taken.output.find("size = [16.404199475065617, \"13'1\\\"\", 9007199254740992]"), std::string::npos)
        << taken.output;
}
