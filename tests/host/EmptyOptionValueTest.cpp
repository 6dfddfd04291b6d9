// An option with an equals sign and no value is refused before any command
// runs: the command-line reader would take the next word for the value.
#include <gtest/gtest.h>

#include "host/ProgramRun.h"
#include "printer/PrinterTestSupport.h"

namespace {

TEST(EmptyOptionValue, IsRefusedAndNothingIsWritten) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(runProgram("curve --print job.prn --printer laser100").exitCode, 0);
    const std::string job = fileBytes("job.prn");
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"curve --csv= --explain", "muravel: --csv= gives the option no value; write --csv VALUE"},
        {"render-print job.prn --png= --side=C", "--png= gives the option no value"},
        {"room --size 5,6,3 --speaker 1,1,1 --seat 2,3,1 --save= --explain", "--save= gives the option no value"},
        {"--adapter= curve", "--adapter= gives the option no value"},
    };
    for (const Case& c : cases) {
        const CommandRun run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << '\n' << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << '\n' << run.output;
        EXPECT_EQ(directoryNames("."), std::vector<std::string>{"job.prn"}) << c.arguments;
    }
    EXPECT_TRUE(fileBytes("job.prn") == job);
    // A value that is empty on purpose is the option's to judge.
    const CommandRun empty = runProgram("curve --csv '' --explain");
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.output.find("muravel curve: --csv needs a file name"), std::string::npos) << empty.output;
}

} // namespace
