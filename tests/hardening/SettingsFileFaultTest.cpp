// MURAVPR.INI in every bad shape, met by the whole program at its start:
// unreadable, a directory, cut short at every length, far too long. For each
// the same must hold:
//   no crash      the run ends by the exit key, or at once with a run-time
//                 error whose message names the file and the reason;
//   failure rule  a file that holds too little is "Input past end of file",
//                 one that cannot be read ends the program, one that cannot
//                 be written says so and the program goes on, a directory
//                 of that name is no settings file;
//   nothing lost  the file (or directory) is left exactly as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "hardening/MemoryDirectory.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "platform/TextScreen.h"
#include "printer/PrinterSetup.h"
#include "printer/PrinterTestSupport.h"
#include "printer/SettingsFile.h"

using namespace muravel;

namespace {

const std::string kName(printer::kSettingsFileName);

struct StartRun {
    host::ScriptRunResult result;
    int waits = 0;
    printer::PrinterSetup loaded;  // the printer record at the first key wait
    std::vector<uint8_t> printersUsed;
};

// Starts the program, shows the graph, prints, goes back and exits.
StartRun startWith(const std::string& keys = "7pm9") {
    StartRun run;
    RecordingPrinter printer;
    host::ScriptFrontend frontend(*platform::parseKeyScript(keys));
    frontend.onWait = [&](const platform::Pc&) {
        if (run.waits++ == 0) run.loaded = printer::printerSetup();
    };
    run.result = host::runScripted(frontend);
    run.printersUsed = printer.printers;
    return run;
}

// A program that stopped at its start with a message naming the file.
void expectStoppedAtStart(const StartRun& run, const std::string& message) {
    EXPECT_TRUE(run.result.fatal);
    EXPECT_EQ(run.result.fatalMessage, message);
    EXPECT_EQ(run.waits, 0) << "the menu was shown";
}

// While it lives, the process acts as an ordinary user, so that file
// permissions hold for it even when the tests run as the superuser.
class OrdinaryUser {
public:
    OrdinaryUser() {
        if (geteuid() == 0 && seteuid(65534) == 0) switched_ = true;
    }
    // Whether this user can open the file for reading.
    static bool canRead(const std::string& name) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }
    ~OrdinaryUser() {
        if (switched_ && seteuid(0) != 0) std::abort();
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

private:
    bool switched_ = false;
};

TEST(SettingsFileFault, AnUnreadableFileEndsTheStartWithItsReasonAndIsLeftAsItWas) {
    MemoryDirectory directory;
    std::filesystem::permissions(directory.path(), std::filesystem::perms(0755));
    const std::string line = " 1            150\r\n";
    writeBytes(kName, line);
    chmod(kName.c_str(), 0);
    StartRun run;
    {
        OrdinaryUser user;
        if (OrdinaryUser::canRead(kName)) GTEST_SKIP() << "this user reads files without read permission";
        run = startWith();
    }
    expectStoppedAtStart(run, "Cannot read MURAVPR.INI: Permission denied");
    chmod(kName.c_str(), 0644);
    EXPECT_EQ(fileBytes(kName), line);
}

TEST(SettingsFileFault, ADirectoryOfThatNameLeavesPrintingOffAndASaveSaysSoAndGoesOn) {
    MemoryDirectory directory;
    std::filesystem::create_directory(kName);
    writeBytes(kName + "/inside", "kept");

    // Printing is off: P on the graph sends nothing.
    const StartRun printing = startWith("7pm9");
    EXPECT_TRUE(printing.result.exited);
    EXPECT_FALSE(printing.loaded.configured);
    EXPECT_TRUE(printing.printersUsed.empty());

    // The set-up cannot save over it: it says so until a key, the room typed
    // before stays, printing stays off, and the program goes on to its exit.
    RecordingPrinter printer;
    std::vector<std::string> messages;
    std::vector<std::string> heightRows;
    std::vector<printer::PrinterSetup> setups;
    host::ScriptFrontend frontend(*platform::parseKeyScript("177<Enter>815x7pm9"));
    frontend.onWait = [&](const platform::Pc& pc) {
        messages.push_back(platform::screenRowText(pc, 12));
        heightRows.push_back(platform::screenRowText(pc, 5));
        setups.push_back(printer::printerSetup());
    };
    const host::ScriptRunResult result = host::runScripted(frontend);
    EXPECT_TRUE(result.exited) << result.fatalMessage;
    EXPECT_FALSE(result.fatal);
    size_t shown = 0;
    while (shown < messages.size() && messages[shown].find("Cannot write") == std::string::npos) ++shown;
    ASSERT_LT(shown + 1, messages.size()) << "no message on the screen";
    EXPECT_NE(messages[shown].find("Cannot write MURAVPR.INI: Is a directory"), std::string::npos) << messages[shown];
    EXPECT_EQ(messages[shown + 1].find("Cannot write"), std::string::npos) << "the menu is drawn anew after the key";
    EXPECT_NE(heightRows[shown + 1].find(" 77 "), std::string::npos) << "the room height typed before: " << heightRows[shown + 1];
    EXPECT_FALSE(setups[shown].configured);
    EXPECT_EQ(setups[shown].port, 0) << "the port from before the set-up";
    EXPECT_EQ(setups[shown].dpiText, " ");
    EXPECT_TRUE(printer.printers.empty()) << "P prints nothing: printing is still off";

    EXPECT_TRUE(std::filesystem::is_directory(kName));
    EXPECT_EQ(fileBytes(kName + "/inside"), "kept");
    EXPECT_EQ(directoryNames(directory.path()), std::vector<std::string>{kName});
}

// Every line the set-up writes and the looser forms a hand may write, cut
// after every byte: each start either stops with "Input past end of file" or
// has the line's port and a printer text that the cut line begins with, and
// prints on that port only.
TEST(SettingsFileFault, AFileCutShortAtEveryLengthStopsOrLoadsWhatItHolds) {
    struct Line {
        std::string text;
        int16_t port;
        std::string printerText;
    };
    const Line lines[] = {
        {" 1            150\r\n", 1, "150"},     {" 2            100\r\n", 2, "100"},
        {" 3            NULL\r\n", 3, "NULL"},   {"2,150\r\n", 2, "150"},
        {"3\r\n100\r\n", 3, "100"},              {"1,\"wide, text\"\r\n", 1, "wide, text"},
    };
    for (const Line& line : lines) {
        for (size_t length = 0; length <= line.text.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "\"" << line.text << "\" cut to " << length << " bytes");
            MemoryDirectory directory;
            const std::string cut = line.text.substr(0, length);
            writeBytes(kName, cut);
            const StartRun run = startWith();
            if (run.result.fatal) {
                expectStoppedAtStart(run, "Input past end of file in MURAVPR.INI");
            } else {
                EXPECT_TRUE(run.result.exited);
                EXPECT_TRUE(run.loaded.configured);
                EXPECT_EQ(run.loaded.port, line.port);
                // The dot-matrix printer's empty text stands for NULL, or for
                // an empty quoted text.
                const std::string& text = run.loaded.dpiText;
                EXPECT_TRUE(line.printerText.starts_with(text) || (text.empty() && line.printerText == "NULL")) << text;
                EXPECT_FALSE(run.printersUsed.empty());
                for (uint8_t printer : run.printersUsed) EXPECT_EQ(printer, line.port - 1);
            }
            // The whole line loads; the line without its printer text does not.
            if (length == line.text.size()) {
                EXPECT_FALSE(run.result.fatal);
            }
            if (length <= line.text.find_first_of(" ,\r", 1)) {
                EXPECT_TRUE(run.result.fatal);
            }
            EXPECT_EQ(fileBytes(kName), cut);
            EXPECT_EQ(directoryNames(directory.path()), std::vector<std::string>{kName});
        }
    }
}

TEST(SettingsFileFault, AnOverLongFileIsReadOnlyAsFarAsItsItemsAndLeftAsItWas) {
    std::mt19937 random(20);
    std::string noise(300000, ' ');
    for (char& c : noise) c = char(random());
    struct Case {
        const char* what;
        std::string contents;
        bool stops;
        std::string message;  // when it stops
    };
    const Case cases[] = {
        {"a good line, then a megabyte of noise", " 1            150\r\n" + std::string(1 << 20, 'x'), false, ""},
        {"a printer text of 100000 characters", " 2 " + std::string(100000, 'T') + "\r\n", false, ""},
        {"a port of 5000 digits", std::string(5000, '7') + " 150\r\n", false, ""},
        {"a megabyte of blanks", std::string(1 << 20, ' '), true, "MURAVPR.INI is too long to be a printer settings file"},
        {"a megabyte of blanks after the port", " 1" + std::string(1 << 20, ' '), true,
         "MURAVPR.INI is too long to be a printer settings file"},
        {"a port, a Ctrl-Z, then a megabyte", " 1\x1A" + std::string(1 << 20, 'x'), true,
         "Input past end of file in MURAVPR.INI"},
        {"300 kilobytes of noise", noise, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDirectory directory;
        writeBytes(kName, c.contents);
        const StartRun run = startWith();
        if (c.stops) {
            expectStoppedAtStart(run, c.message);
        } else if (!run.result.fatal) {
            EXPECT_TRUE(run.result.exited);
            EXPECT_LE(run.loaded.dpiText.size(), 255u);
            for (uint8_t printer : run.printersUsed) EXPECT_LE(printer, 2);
        } else {
            // Noise may hold no printer text; nothing else may stop it.
            EXPECT_TRUE(run.result.fatalMessage == "Input past end of file in MURAVPR.INI" ||
                        run.result.fatalMessage == "MURAVPR.INI is too long to be a printer settings file")
                << run.result.fatalMessage;
        }
        if (std::string(c.what).starts_with("a printer text")) {
            EXPECT_EQ(run.loaded.dpiText, std::string(255, 'T'));
        }
        EXPECT_EQ(fileBytes(kName), c.contents);
    }
}

} // namespace
