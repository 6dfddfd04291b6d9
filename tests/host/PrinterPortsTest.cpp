/*
 * Checks how bytes sent to the three printer ports reach their sinks, which are files or, after a
 * leading |, shell commands. The tests send bytes with printByte, end the jobs with endJobs, a key
 * wait or finish, and then look at the files, statuses and job reports. Sinks have mostly relative
 * names, so tests that print begin with a ScopedWorkDirectory. printByte counts ports from 0,
 * while printerSetup().port counts from 1 and is -1 once printing is turned off.
 */
#include "host/PrinterPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "host/ProgramRun.h"
#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "platform/PrinterStatus.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;
using namespace std::string_literals;
using host::HostPrinterPorts;
using platform::PrinterStatus;

namespace {

TEST(PrinterSinks, NameTheEnvironmentsSinksOrTheLptFiles) {
    // LPT1 is not set at all and LPT3 is set but empty; both must fall back to their LPTn.PRN
    // file. The pointers handed out by the lookup stay valid because the map outlives the call.
    std::map<std::string, std::string> environment = {{"MURAVEL_LPT2", "|lp -o raw"}, {"MURAVEL_LPT3", ""}};
    const auto sinks = host::printerSinksFromEnvironment([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(sinks, (std::array<std::string, 3>{"LPT1.PRN", "|lp -o raw", "LPT3.PRN"}));
}

TEST(PrinterSinks, AFileIsAppendedToWithTheWholeJobWhenItEnds) {
    ScopedWorkDirectory dir;
    writeBytes("LPT1.PRN", "earlier job|");
    HostPrinterPorts ports({"LPT1.PRN", "second.prn", "LPT3.PRN"});
    // The s suffix keeps the zero byte and what follows it; a plain literal would be cut off
    // there.
    const std::string job = "\x1B*t150R\x00\xFF"s;
    for (size_t i = 0; i < job.size(); ++i) {
        // 0x90 is the status these tests expect for a byte that was taken. The file is read after
        // each byte to show that the job is held back until it ends.
        EXPECT_EQ(ports.printByte(0, uint8_t(job[i])), 0x90);
        EXPECT_EQ(fileBytes("LPT1.PRN"), "earlier job|") << "nothing before the job ends";
    }
    // A second port collects a job of its own at the same time, and one endJobs call finishes
    // both.
    EXPECT_EQ(ports.printByte(1, 'x'), 0x90);
    EXPECT_TRUE(ports.endJobs());
    EXPECT_EQ(fileBytes("LPT1.PRN"), "earlier job|" + job);
    // A byte after endJobs starts a new job, which is added to the file after the first one.
    EXPECT_EQ(ports.printByte(0, '!'), 0x90);
    EXPECT_TRUE(ports.endJobs());
    EXPECT_EQ(fileBytes("LPT1.PRN"), "earlier job|" + job + "!");
    EXPECT_EQ(fileBytes("second.prn"), "x");
    // A port that got no byte leaves no empty file behind.
    EXPECT_FALSE(std::filesystem::exists("LPT3.PRN"));
}

TEST(PrinterSinks, ASinkThatFailsAnswersAFailingStatus) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"no/such/directory/LPT1.PRN", "|exec 2>&1; exec /nonexistent/driver", "LPT3.PRN"});
    // The directory does not exist, so the failure shows in the answer to the first byte and does
    // not wait for the job's end.
    const uint8_t missing = ports.printByte(0, 'a');
    EXPECT_EQ(missing, PrinterStatus::noPrinter().bits);
    EXPECT_FALSE(platform::printerStatusOk(missing));
    // Port 3 is one past the last of the three sinks and must answer a failing status too.
    EXPECT_FALSE(platform::printerStatusOk(ports.printByte(3, 'a')));
    EXPECT_FALSE(std::filesystem::exists("LPT3.PRN"));
}

TEST(PrinterSinks, ACommandGetsTheWholeJobOnItsInput) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"|cat > job.bin", "LPT2.PRN", "LPT3.PRN"});
    std::string job;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zero and newline among them. The
    // length is more than the 65,536 bytes a Linux pipe holds by default, so it cannot go over in
    // one piece unread.
    for (int i = 0; i < 200000; ++i) job += char(i * 7);
    for (char c : job) ASSERT_EQ(ports.printByte(0, uint8_t(c)), 0x90);
    EXPECT_TRUE(ports.endJobs());
    EXPECT_EQ(fileBytes("job.bin"), job);
}

TEST(PrinterSinks, ACommandThatEndsEarlyLosesTheJobNotTheProgram) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"|exit 3", "LPT2.PRN", "LPT3.PRN"});
    // The job is larger than a pipe holds: the write meets the ended command.
    for (int i = 0; i < 200000; ++i) ASSERT_EQ(ports.printByte(0, 'x'), 0x90);
    // The bytes were all answered as taken, so the loss first shows here. Writing to a pipe
    // without a reader raises SIGPIPE, which by default ends the process, so getting this far is
    // part of the test.
    EXPECT_FALSE(ports.endJobs());
    // The lost job belongs to one port; another one still prints.
    EXPECT_EQ(ports.printByte(1, 'y'), 0x90);
    EXPECT_TRUE(ports.endJobs());
}

// A command that takes the whole job and then fails has not printed it: the
// job is told as failed, with the command's exit status or signal.
TEST(PrinterSinks, ACommandThatFailsAfterReadingTheJobFailsIt) {
    ScopedWorkDirectory dir;
    // cat reads the job to its end, so the writing succeeds and the way the command ends is the
    // one sign of failure. In the second case $$ is the shell itself, which ends by SIGTERM,
    // number 15.
    const struct {
        const char* command;
        const char* failure;
    } cases[] = {
        {"|cat >/dev/null; exit 3", "the command ended with exit status 3"},
        {"|cat >/dev/null; kill -TERM $$", "the command was ended by signal 15"},
    };
    for (const auto& c : cases) {
        HostPrinterPorts ports({c.command, "LPT2.PRN", "LPT3.PRN"});
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(ports.printByte(0, 'x'), 0x90);
        EXPECT_FALSE(ports.endJobs()) << c.command;
        const auto jobs = ports.takeEndedJobs();
        ASSERT_EQ(jobs.size(), 1u) << c.command;
        EXPECT_EQ(host::describePrintJob(jobs[0]), std::string("printer LPT1 failed: ") + c.failure);
    }
}

// Printers that do not answer keep the program waiting for the time-out at
// most, and then fail: a FIFO nobody reads, a command that never reads,
// one that stops reading after a part of the job, a device that is full.
TEST(PrinterSinks, APrinterThatDoesNotTakeTheJobTimesOut) {
    ScopedWorkDirectory dir;
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    using std::chrono::milliseconds;
    // Far below the 30 seconds the commands sleep, so a wait that ignored the time-out would stand
    // out.
    const milliseconds timeout(300);
    struct Case {
        std::string sink;
        size_t jobBytes;
        // Opening a FIFO for writing has to wait for a reader, so that sink fails at once; the
        // others take the first byte and fail when the job ends.
        bool failsAtFirstByte;
    };
    // The 1000 bytes for sleep fit into the pipe, so there it is the wait for the command's end
    // that runs out. The 200,000 bytes after head do not fit, so there the writing itself gets
    // stuck. /dev/full refuses each write as a full disk would.
    const Case cases[] = {
        {"fifo", 10, true},
        {"|sleep 30", 1000, false},
        {"|head -c 100 >/dev/null; sleep 30", 200000, false},
        {"/dev/full", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sink);
        HostPrinterPorts ports({c.sink, "LPT2.PRN", "LPT3.PRN"}, timeout);
        const auto start = std::chrono::steady_clock::now();
        const uint8_t first = ports.printByte(0, 'x');
        if (c.failsAtFirstByte) {
            EXPECT_EQ(first, PrinterStatus::timedOut().bits);
            EXPECT_FALSE(platform::printerStatusOk(first));
        } else {
            EXPECT_EQ(first, 0x90);
            // Starts at 1 because the first byte has already been sent above.
            for (size_t i = 1; i < c.jobBytes; ++i) ports.printByte(0, 'x');
            EXPECT_FALSE(ports.endJobs());
        }
        // Bounded: the time-out, not the 30 seconds of the command.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
}

TEST(PrinterSinks, TheTimeOutComesFromTheEnvironment) {
    using std::chrono::milliseconds;
    // The value is in seconds and may have a fraction: 0.25 gives 250 ms. Empty, zero, negative,
    // unreadable and very large values all give the default of 5000 ms.
    const std::map<std::string, milliseconds> cases = {
        {"", milliseconds(5000)},   {"2", milliseconds(2000)},  {"0.25", milliseconds(250)},
        {"0", milliseconds(5000)},  {"-3", milliseconds(5000)}, {"soon", milliseconds(5000)},
        {"1e9", milliseconds(5000)},
    };
    for (const auto& [value, timeout] : cases) {
        EXPECT_EQ(host::printerTimeoutFromEnvironment([&](const char*) { return value.c_str(); }), timeout) << value;
    }
    // A variable that is not set gives the default as well.
    EXPECT_EQ(host::printerTimeoutFromEnvironment([](const char*) -> const char* { return nullptr; }),
              milliseconds(5000));
}

TEST(PrinterSinks, AJobLostOnTheWayTurnsPrintingOffAsAFailedDumpDoes) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"/dev/full", "LPT2.PRN", "LPT3.PRN"}, std::chrono::milliseconds(300));
    printer::printerSetup() = {1, "150", true};
    ports.printByte(0, 'x');
    host::endPrintJobs(ports);
    // The lost job has set the port to -1, the same mark that a failed dump leaves.
    EXPECT_EQ(printer::printerSetup().port, -1);
    // Port 2 here is the sink LPT2.PRN, which can be written, so ending its job must leave the
    // setup alone.
    printer::printerSetup() = {2, "150", true};
    ports.printByte(1, 'x');
    host::endPrintJobs(ports);
    EXPECT_EQ(printer::printerSetup().port, 2);
}

// The keys of a test keyboard, and the words the host says in the title.
class StatusRecorder : public host::HostFrontend {
public:
    explicit StatusRecorder(platform::Frontend& keys) : keys_(keys) {}
    void start() override {}
    void stop() override {}
    void waitForKey(platform::Pc& pc) override { keys_.waitForKey(pc); }
    void pollKeys(platform::Pc& pc) override { keys_.pollKeys(pc); }
    void showStatus(const std::string& message) override { statuses.push_back(message); }
    std::vector<std::string> statuses;

private:
    platform::Frontend& keys_;
};

TEST(PrinterSinks, AJobEndsAtTheNextKeyWait) {
    ScopedWorkDirectory dir;
    // The sleep keeps the command busy when the key wait begins, so job.bin can be complete after
    // the wait only if the job's end was waited for.
    HostPrinterPorts ports({"|sleep 0.2; cat > job.bin", "LPT2.PRN", "LPT3.PRN"});
    KeyGroupsFrontend keyboard({{platform::asciiKey('m')}});
    StatusRecorder frontend(keyboard);
    host::PrintJobsEndAtKeyWait waiting(frontend, ports);
    for (char c : std::string("page\x1B\x0C")) ports.printByte(0, uint8_t(c));
    waiting.waitForKey(platform::pc());
    EXPECT_EQ(fileBytes("job.bin"), "page\x1B\x0C");
    // The wait is also passed on to the real keyboard, once, and not swallowed by the ending of
    // the job.
    EXPECT_EQ(keyboard.waits, 1);
    // Four letters, the escape and the form feed make 6 bytes.
    EXPECT_EQ(frontend.statuses, (std::vector<std::string>{"printed to |sleep 0.2; cat > job.bin, 6 bytes"}));
}

// Each job is told as it ends, a failure with its reason; the run's jobs are
// summed up at its end.
TEST(PrinterSinks, EachJobIsToldAndTheRunSummedUp) {
    ScopedWorkDirectory dir;
    // One sink that works, one whose directory is missing and one whose command ends without
    // reading.
    HostPrinterPorts ports({"LPT1.PRN", "missing/LPT2.PRN", "|exit 3"});
    KeyGroupsFrontend keyboard({{platform::asciiKey('m')}, {platform::asciiKey('m')}});
    StatusRecorder frontend(keyboard);
    host::PrintJobsEndAtKeyWait waiting(frontend, ports);
    for (int i = 0; i < 30118; ++i) ports.printByte(0, 'x');
    waiting.waitForKey(platform::pc());
    EXPECT_EQ(ports.printByte(1, 'y'), PrinterStatus::noPrinter().bits);
    waiting.waitForKey(platform::pc());
    ports.printByte(2, 'z');
    ports.printByte(0, 'x');
    // No key wait follows the last two bytes, so finish has to end their jobs. LPT1 is told before
    // LPT3 although its byte was sent second.
    const auto& jobs = waiting.finish();
    ASSERT_EQ(frontend.statuses.size(), 4u);
    EXPECT_EQ(frontend.statuses[0], "printed to LPT1.PRN, 30,118 bytes");
    EXPECT_EQ(frontend.statuses[1], "printer LPT2 failed: cannot open missing/LPT2.PRN: No such file or directory");
    EXPECT_EQ(frontend.statuses[2], "printed to LPT1.PRN, 1 byte");
    EXPECT_EQ(frontend.statuses[3], "printer LPT3 failed: the job was not taken whole");
    // The two jobs to LPT1.PRN are added up: 30,118 + 1 = 30,119 bytes. The failed ones are
    // counted without their bytes.
    EXPECT_EQ(host::summarisePrintJobs(jobs),
              "2 print jobs written to LPT1.PRN (30,119 bytes); 2 print jobs failed");
    EXPECT_EQ(host::summarisePrintJobs({}), "");
}

TEST(PrinterSinks, APrinterThatCannotBeReachedEndsTheDumpAtItsFirstByte) {
    ScopedWorkDirectory dir;
    platform::Pc& pc = platform::pc();
    pc.reset(platform::defaultAdapterProfile());
    ASSERT_TRUE(pc.setGraphicsMode(platform::GraphMode::Ega640x350));
    HostPrinterPorts ports({"LPT1.PRN", "missing/LPT2.PRN", "LPT3.PRN"});
    pc.attachPrinter(&ports);
    // Port 2 is the second sink, whose directory is missing, so the dump must stop and leave the
    // port at -1.
    printer::printerSetup() = {2, "150", true};
    printer::printGraph();
    EXPECT_EQ(printer::printerSetup().port, -1);
    // The failed dump turned printing off, so the setup is filled in again before the next one.
    printer::printerSetup() = {1, "150", true};
    printer::printGraph();
    // The emulated PC is shared and outlives this test, so the pointer to the local ports must be
    // taken back before they go.
    pc.attachPrinter(nullptr);
    ports.endJobs();
    // The sum is 30,118 bytes, 350 being the rows of the picture. Anything left over from the
    // failed dump would make the file longer.
    EXPECT_EQ(fileBytes("LPT1.PRN").size(), 12u + 350u * 86u + 4u + 2u);
    EXPECT_EQ(printer::printerSetup().port, 1);
}

// Four programs press P at the same moment, each with a picture of its own,
// all printing to one LPT1.PRN: the file holds the four jobs, each whole, one
// after the other, and render-print draws each of them as its page.
TEST(PrinterSinks, FourProgramsPrintingAtOnceLeaveFourWholeJobs) {
    ScopedWorkDirectory dir;
    // The first and last programs share a setting, but their bands lie at rows 0 to 29 and 120 to
    // 149, so their jobs still differ.
    const char* kinds[] = {"150", "100", "", "150"};
    // No byte is ever written to this pipe. A read returns 0 once every writing end is closed, so
    // each child closes its own copy first and the parent closes the last one after all the forks.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    std::vector<pid_t> children;
    for (int n = 0; n < 4; ++n) {
        const pid_t child = fork();
        if (child == 0) {
            ::close(barrier[1]);
            platform::Pc& pc = platform::pc();
            pc.reset(platform::defaultAdapterProfile());
            // Children leave by _exit, which skips the exit handlers and the stdio buffers copied
            // from the parent. Code 2 means the mode was refused, 3 the barrier failed, 1 the job
            // failed.
            if (!pc.setGraphicsMode(platform::GraphMode::Ega640x350)) _exit(2);
            // A picture of its own: a band of ink at a height of its own.
            for (int y = 40 * n; y < 40 * n + 30; ++y)
                for (int x = 0; x < 640; ++x) pc.graphics().pixels[size_t(y) * 640 + size_t(x)] = 15;
            printer::printerSetup() = {1, kinds[n], true};
            {
                // The same picture is first printed to a recorder, and those bytes are what the
                // job must look like. This happens before the barrier, so that just the real
                // printing runs at the same time.
                RecordingPrinter expected;
                printer::printGraph();
                writeBytes("expected" + std::to_string(n), expected.bytes);
            }
            HostPrinterPorts ports({"LPT1.PRN", "LPT2.PRN", "LPT3.PRN"});
            pc.attachPrinter(&ports);
            char go;
            if (::read(barrier[0], &go, 1) != 0) _exit(3);  // all start when the barrier closes
            printer::printGraph();
            const bool whole = ports.endJobs();
            pc.attachPrinter(nullptr);
            _exit(whole && printer::printerSetup().port == 1 ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(barrier[0]);
    ::close(barrier[1]);
    // LPT1.PRN may be read only after all four have ended, or a job could still be on its way.
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // The programs may finish in any order, so the file is taken apart from the front: whichever
    // expected job it begins with is cut off, until nothing is left or nothing fits.
    std::string rest = fileBytes("LPT1.PRN");
    std::vector<int> order;
    while (!rest.empty() && order.size() < 4) {
        bool found = false;
        for (int n = 0; n < 4 && !found; ++n) {
            const std::string job = fileBytes("expected" + std::to_string(n));
            // A job counts once, so a file with one job twice and another missing does not pass.
            if (std::find(order.begin(), order.end(), n) == order.end() && rest.starts_with(job)) {
                order.push_back(n);
                rest.erase(0, job.size());
                found = true;
            }
        }
        // Bytes here that begin no remaining job are a torn or mixed one; they stay in rest and
        // fail the checks below.
        if (!found) break;
    }
    EXPECT_EQ(order.size(), 4u) << "jobs whole, one after the other";
    EXPECT_TRUE(rest.empty()) << rest.size() << " bytes that are no whole job";

    // Each job is one page, so the four jobs must be counted as four pages and each must draw by
    // itself.
    for (int page = 1; page <= 4; ++page) {
        const CommandRun run = runProgram("render-print LPT1.PRN --png page" + std::to_string(page) +
                                          ".png --page " + std::to_string(page));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("page " + std::to_string(page) + " of 4: "), std::string::npos) << run.output;
    }
}

} // namespace
