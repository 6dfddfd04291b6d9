// Every command, run with too little memory to finish, ends with a message
// naming it and exit code 1, and leaves its outputs as they were: an old file
// whole, nothing beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "support/FileContents.h"
#include "host/ProgramRun.h"
#include "support/PseudoTerminal.h"
#include "support/TerminalStream.h"

namespace fs = std::filesystem;

namespace {

struct Command {
    std::string name;       // as the message names it; empty for the program itself
    std::string arguments;  // OUT stands for the output file, JOB for a print job
    bool finishes = true;   // with memory enough, here without a terminal
};

// Runs the built program with the arguments under a limit of address space
// of that many KB (none where the build cannot start under one); collects
// what it writes to standard error.
CommandRun runWithin(long kb, const std::string& arguments) {
    return runShellLine("(" + addressSpaceLimit(kb) + std::string(MURAVEL_BINARY) + " " + arguments + ") 2>&1 >/dev/null");
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {"curve", "curve --csv OUT"},
        {"curve", "curve --png OUT --compare floor=39C"},
        {"optimize", "optimize --floor 30..32 --side 40..44 --rear 50..52 --csv OUT"},
        {"room", "room --size 5,6,3 --speaker 1,1,1 --seat 2,3,1 --order 6 --csv OUT"},
        {"place",
         "place --size 4,5,2.5 --front 0.5 --apart 2 --height 1 --seat-front 3..3.2 --step 0.1 --angle 0..180 "
         "--order 4 --jobs 1 --csv OUT"},
        {"render-print", "render-print JOB --png OUT"},
        {"", "--adapter ega", false},
    };
    return table;
}

constexpr const char* kOld = "the old output, whole\n";

class Scratch {
public:
    Scratch() : dir_(fs::temp_directory_path() / ("muravel-memory-" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const CommandRun job = runProgram("curve --print " + (dir_ / "job").string() + " --printer laser100");
        EXPECT_EQ(job.exitCode, 0) << job.output;
    }
    ~Scratch() { fs::remove_all(dir_); }
    // The command's arguments with its output an old file of the scratch folder.
    std::string argumentsOf(const Command& command) {
        std::ofstream(dir_ / "out") << kOld;
        std::string arguments = command.arguments;
        for (const auto& [word, path] : {std::pair{"OUT", dir_ / "out"}, std::pair{"JOB", dir_ / "job"}})
            if (const size_t at = arguments.find(word); at != std::string::npos)
                arguments.replace(at, std::string(word).size(), path.string());
        return arguments;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// The smallest limit, in KB, under which the program itself starts: below it
// the system cannot even load the program and its libraries, so what a limit
// leaves for the commands depends on what the build links. Searched once, in
// 250 KB steps, with the program asked only for its version.
long smallestLimitTheProgramStartsUnder() {
    static const long smallest = [] {
        for (long kb = 4000; kb <= 64000; kb += 250)
            if (runWithin(kb, "--version").output.rfind("muravel", 0) == 0) return kb;
        return 64000L;
    }();
    return smallest;
}

// The message that ends a command out of memory.
std::string outOfMemory(const Command& command) {
    return (command.name.empty() ? "muravel" : "muravel " + command.name) + ": not enough memory\n";
}

TEST(OutOfMemory, EveryCommandEndsWithTheMessageAtTheSmallestLimit) {
    if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "an address-space limit cannot hold this build";
    Scratch scratch;
    const long smallest = smallestLimitTheProgramStartsUnder();
    for (const Command& command : commands()) {
        const std::string arguments = scratch.argumentsOf(command);
        SCOPED_TRACE(arguments + " under ulimit -v " + std::to_string(smallest));
        // The smallest limit the program starts under runs it out of memory
        // before any command starts.
        const CommandRun run = runWithin(smallest, arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.output, outOfMemory(command));
        EXPECT_EQ(contentsOf(scratch.dir() / "out"), kOld);
        EXPECT_EQ(namesIn(scratch.dir()), (std::set<std::string>{"job", "out"}));
    }
}

// From the smallest limit up to one the command finishes in, the memory runs
// out at every point of the way: each run either finishes or ends with the
// message, and never leaves a part of its output.
TEST(OutOfMemory, EveryLimitOnTheWayEndsWithTheOutputWholeOrTheMessage) {
    Scratch scratch;
    for (const Command& command : commands()) {
        if (!command.finishes) continue;
        const std::string arguments = scratch.argumentsOf(command);
        const CommandRun unbounded = runProgram(arguments);
        ASSERT_EQ(unbounded.exitCode, 0) << arguments << '\n' << unbounded.output;
        const std::string finished = contentsOf(scratch.dir() / "out");
        bool ranOut = false, finishedUnderALimit = false;
        const long smallest = kAddressSpaceLimitsWork ? smallestLimitTheProgramStartsUnder() : 9000;
        for (long kb = smallest; kb <= smallest + 31000 && !finishedUnderALimit;
             kb += kb < smallest + 7000 ? 50 : 3000) {
            SCOPED_TRACE(arguments + " under ulimit -v " + std::to_string(kb));
            std::ofstream(scratch.dir() / "out") << kOld;
            const CommandRun run = runWithin(kb, arguments);
            if (run.exitCode == 0) {
                finishedUnderALimit = true;
                EXPECT_EQ(contentsOf(scratch.dir() / "out"), finished);
            } else {
                ranOut = true;
                EXPECT_EQ(run.exitCode, 1);
                // A command may say more about what it could not keep;
                // never an abort or another error.
                EXPECT_NE(run.output.find("not enough memory"), std::string::npos) << run.output;
                EXPECT_EQ(contentsOf(scratch.dir() / "out"), kOld);
            }
            EXPECT_EQ(namesIn(scratch.dir()), (std::set<std::string>{"job", "out"}));
        }
        EXPECT_TRUE(finishedUnderALimit) << arguments;
        if (kAddressSpaceLimitsWork) {
            EXPECT_TRUE(ranOut) << arguments;
        }
    }
}

} // namespace

namespace {

// The interactive program on a terminal, from the smallest limit it loads
// under to one it shows its menu in: where memory runs out on the way it
// ends with the message and exit code 1, and gives the terminal back as it
// was (the alternate screen left, the cursor shown, nothing left changed).
TEST(OutOfMemory, TheInteractiveProgramGivesTheTerminalBackWhereverMemoryRunsOut) {
    if (!kAddressSpaceLimitsWork) GTEST_SKIP() << "an address-space limit cannot hold this build";
    Scratch scratch;
    const long smallest = smallestLimitTheProgramStartsUnder();
    bool ranOut = false, reachedTheMenu = false;
    for (long kb = smallest; kb <= smallest + 60000 && !reachedTheMenu; kb += kb < smallest + 20000 ? 50 : 2000) {
        SCOPED_TRACE("the interactive program under ulimit -v " + std::to_string(kb));
        PseudoTerminal terminal({"/bin/sh", "-c", "ulimit -v " + std::to_string(kb) + " && exec " + MURAVEL_BINARY},
                                {"TERM=xterm-256color", "MURAVEL_GRAPHICS=text", "TMUX", "STY", "TERM_PROGRAM",
                                 "KITTY_WINDOW_ID", "MURAVEL_LPT1", "MURAVEL_LPT2", "MURAVEL_LPT3"},
                                scratch.dir().string());
        ASSERT_TRUE(terminal.started());
        // The menu, or the end when the program ends before it.
        if (terminal.readUntilContains("EXIT to system")) {
            reachedTheMenu = true;
            terminal.type("9");
        }
        const int status = terminal.waitForExit();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << '\n' << terminal.output();
        if (!reachedTheMenu) {
            ranOut = true;
            EXPECT_EQ(WEXITSTATUS(status), 1) << terminal.output();
            EXPECT_NE(terminal.output().find("muravel: not enough memory"), std::string::npos) << terminal.output();
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        TerminalStream stream;
        stream.feed(terminal.output());
        EXPECT_EQ(stream.finish(), "") << "what the program wrote is not well-formed";
        EXPECT_EQ(leftBehind(stream.state()), "");
    }
    EXPECT_TRUE(ranOut);
    EXPECT_TRUE(reachedTheMenu);
}

} // namespace
