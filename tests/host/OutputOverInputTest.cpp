// An output that names the file the command reads, by whatever name, is
// refused before anything is read or written: exit code 2, the file as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/ProgramRun.h"
#include "printer/PrinterTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The arguments of one run and a piece of text its output must contain.
struct Case {
    std::string arguments;
    std::string message;
};

// Runs each case in the current folder. The bytes of the input and the names in the folder are
// taken once, before the first run, and each run is held against them, so the input must exist by
// then and the cases must not depend on one another.
void expectRefusedAndUntouched(const std::vector<Case>& cases, const std::string& input) {
    const std::string before = fileBytes(input);
    const std::vector<std::string> names = directoryNames(".");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(fileBytes(input) == before) << input << " changed";
        // The status is that of the name itself, not of what a link leads to, so an input replaced
        // by a link to the same bytes would still fail.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(input)));
        EXPECT_EQ(directoryNames("."), names) << "nothing beside it";
    }
}

TEST(OutputOverInput, APrintJobIsNeverReplacedByItsPicture) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(runProgram("curve --print LPT1.PRN --printer laser100").exitCode, 0);
    // A hard link is a second name of the same file that no comparison of paths can reveal, while
    // a symbolic link has to be followed.
    fs::create_hard_link("LPT1.PRN", "hard");
    fs::create_symlink("LPT1.PRN", "soft");
    fs::create_directory("sub");
    // A link's target is read from the link's own folder, hence the two dots: sub/chain leads to
    // soft, and soft to LPT1.PRN, two steps to the same job.
    fs::create_symlink("../soft", "sub/chain");
    // The message names the input as the command line gave it, whichever name the output went by.
    const std::string over = " would write over LPT1.PRN, which the command reads";
    expectRefusedAndUntouched(
        {
            {"render-print LPT1.PRN --png LPT1.PRN", "muravel render-print: --png LPT1.PRN" + over},
            {"render-print LPT1.PRN --png ./LPT1.PRN", "--png ./LPT1.PRN" + over},
            {"render-print LPT1.PRN --png hard", "--png hard" + over},
            {"render-print LPT1.PRN --png soft", "--png soft" + over},
            {"render-print LPT1.PRN --png sub/chain", "--png sub/chain" + over},
            {"render-print LPT1.PRN --png " + fs::absolute("LPT1.PRN").string(), over},
            // A descriptor of the program's own, open on the job without
            // cutting it short.
            {"render-print LPT1.PRN --png /dev/fd/5 5<>LPT1.PRN", "--png /dev/fd/5" + over},
            {"render-print LPT1.PRN --png /proc/self/fd/5 5<>LPT1.PRN", "--png /proc/self/fd/5" + over},
        },
        "LPT1.PRN");
    // Another file, and a device, are written as ever.
    EXPECT_EQ(runProgram("render-print hard --png page.png").exitCode, 0);
    EXPECT_EQ(runProgram("render-print LPT1.PRN --png /dev/null").exitCode, 0);
}

TEST(OutputOverInput, ARoomFileIsNeverReplacedByWhatIsMadeFromIt) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(runProgram("room --size 5,6,3 --speaker 1,1,1 --seat 2,3,1 --save room.toml").exitCode, 0);
    fs::create_hard_link("room.toml", "hard.toml");
    fs::create_symlink("room.toml", "soft.toml");
    const std::string over = " would write over room.toml, which the command reads";
    // Covers the four options that write a file, --save, --csv, --png and --print, and both
    // commands that read a room file; the first and last messages also check the command's name.
    expectRefusedAndUntouched(
        {
            {"room --room-file room.toml --save room.toml", "muravel room: --save room.toml" + over},
            {"room --room-file room.toml --save hard.toml", "--save hard.toml" + over},
            {"room --room-file room.toml --csv soft.toml", "--csv soft.toml" + over},
            {"room --room-file room.toml --png hard.toml", "--png hard.toml" + over},
            {"room --room-file room.toml --print soft.toml --printer laser150", "--print soft.toml" + over},
            {"place --room-file room.toml --front 0.5 --apart 2 --height 1 --seat-front 3 --csv hard.toml",
             "muravel place: --csv hard.toml" + over},
        },
        "room.toml");
}

} // namespace
