// Printer sinks that fail, driven through the whole program: the graph is
// shown and P pressed with the host's real printer ports behind LPT1. For
// every fault the same must hold:
//   no crash      the program goes on: the graph stays as it was, M brings
//                 the menu back, 9 exits with code 0;
//   failure rule  a failing status ends the dump at once, and a job the sink
//                 does not take whole is a printer fault too: either leaves
//                 the port at -1, so a second P sends nothing more;
//   nothing lost  what reached the sink is the start of the job, byte for
//                 byte, and a sink that works, however slowly, gets it whole;
//                 the settings file and the settings are as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "hardening/MemoryDirectory.h"
#include "host/PrinterPorts.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "platform/PrinterStatus.h"
#include "printer/PrinterTestSupport.h"
#include "printer/SettingsFile.h"

using namespace muravel;

namespace {

const std::string kSettingsLine = " 1            150\r\n";

// The job P sends for the starting settings' graph: a printer that takes
// every byte records it.
std::string wholeJob() {
    MemoryDirectory directory;
    writeBytes(std::string(printer::kSettingsFileName), kSettingsLine);
    RecordingPrinter printer;
    host::ScriptFrontend frontend(*platform::parseKeyScript("7p"));
    host::runScripted(frontend);
    return printer.bytes;
}

// Counts what the program hands the printer BIOS, and what it hands it after
// the first failing status.
class CountingPrinter : public platform::PrinterService {
public:
    explicit CountingPrinter(platform::PrinterService& inner) : inner_(inner) {}
    uint8_t printByte(uint8_t printer, uint8_t byte) override {
        ++bytes;
        if (failed) ++bytesAfterFailure;
        const uint8_t status = inner_.printByte(printer, byte);
        if (!platform::printerStatusOk(status)) failed = true;
        return status;
    }
    size_t bytes = 0;
    size_t bytesAfterFailure = 0;
    bool failed = false;

private:
    platform::PrinterService& inner_;
};

struct PrintRun {
    host::ScriptRunResult result;
    bool graphKeptAfterPrint = false;
    bool graphKeptAfterSecondPrint = false;
    bool menuAfterM = false;
    int16_t portAfterPrint = 0;
    int16_t portAfterSecondPrint = 0;
    size_t bytesSent = 0;
    size_t bytesAfterFailure = 0;
};

// 7, P, P again, M, 9 with LPT1 going to the sink; the print jobs end at
// each key wait, as in the interactive program.
PrintRun printThrough(const std::string& sink) {
    PrintRun run;
    host::HostPrinterPorts ports({sink, "LPT2.PRN", "LPT3.PRN"}, std::chrono::seconds(2));
    CountingPrinter counting(ports);
    platform::pc().attachPrinter(&counting);
    host::ScriptFrontend frontend(*platform::parseKeyScript("7ppm9"));
    std::vector<uint8_t> graph;
    int wait = 0;
    frontend.onWait = [&](const platform::Pc& pc) {
        host::endPrintJobs(ports);
        ++wait;
        switch (wait) {
        case 2:  // the graph, before P
            graph = pc.graphics().pixels;
            break;
        case 3:
            run.graphKeptAfterPrint = pc.inGraphicsMode() && pc.graphics().pixels == graph;
            run.portAfterPrint = printer::printerSetup().port;
            break;
        case 4:
            run.graphKeptAfterSecondPrint = pc.inGraphicsMode() && pc.graphics().pixels == graph;
            run.portAfterSecondPrint = printer::printerSetup().port;
            break;
        case 5: run.menuAfterM = !pc.inGraphicsMode(); break;
        default: break;
        }
    };
    run.result = host::runScripted(frontend);
    platform::pc().attachPrinter(nullptr);
    ports.endJobs();
    run.bytesSent = counting.bytes;
    run.bytesAfterFailure = counting.bytesAfterFailure;
    return run;
}

struct SinkFault {
    const char* name;
    std::string sink;            // MURAVEL_LPT1
    bool fails;                  // the dump must end early
    const char* received;        // the file the sink's bytes end up in, if any
    size_t receivedBytes;        // how many of the job's bytes it must hold (0: all of both jobs)
};

class PrinterFault : public testing::TestWithParam<SinkFault> {};

TEST_P(PrinterFault, TheProgramGoesOnAndLosesNothing) {
    static const std::string job = wholeJob();
    ASSERT_GT(job.size(), 1000u);
    const SinkFault& fault = GetParam();
    MemoryDirectory directory;
    writeBytes(std::string(printer::kSettingsFileName), kSettingsLine);

    const PrintRun run = printThrough(fault.sink);

    // No crash: the graph stays, M and 9 work.
    EXPECT_TRUE(run.result.exited) << (run.result.fatal ? run.result.fatalMessage : "the keys ran out");
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_TRUE(run.graphKeptAfterPrint);
    EXPECT_TRUE(run.graphKeptAfterSecondPrint);
    EXPECT_TRUE(run.menuAfterM);
    // The failure rule.
    if (fault.fails) {
        EXPECT_EQ(run.portAfterPrint, -1);
        EXPECT_EQ(run.portAfterSecondPrint, -1);
        EXPECT_EQ(run.bytesAfterFailure, 0u) << "the dump goes on after a failing status";
        EXPECT_LE(run.bytesSent, job.size()) << "one job at most";
    } else {
        EXPECT_EQ(run.bytesSent, 2 * job.size());
        EXPECT_EQ(run.portAfterPrint, 1);
        EXPECT_EQ(run.portAfterSecondPrint, 1);
    }
    // Nothing lost.
    if (fault.received) {
        const std::string got = fileBytes(fault.received);
        if (fault.receivedBytes == 0) {
            EXPECT_EQ(got, job + job) << "both jobs whole";
        } else {
            EXPECT_EQ(got.size(), fault.receivedBytes);
            EXPECT_EQ(got, job.substr(0, fault.receivedBytes)) << "the start of the job, byte for byte";
        }
    }
    EXPECT_EQ(fileBytes(std::string(printer::kSettingsFileName)), kSettingsLine);
    EXPECT_EQ(directoryNames(directory.path()).size(), size_t(fault.received ? 2 : 1)) << "no stray files";
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, PrinterFault,
    testing::Values(
        // Fails at the first byte.
        SinkFault{"NoSuchDirectory", "missing/LPT1.PRN", true, nullptr, 0},
        SinkFault{"FullDevice", "/dev/full", true, nullptr, 0},
        SinkFault{"CommandThatIsNotThere", "|exec /nonexistent/printer-driver", true, nullptr, 0},
        // Fails in the middle of the job: the reader takes 100 bytes and exits.
        SinkFault{"PipeWhoseReaderExits", "|head -c 100 > got.bin", true, "got.bin", 100},
        // Never reads: the wait for it ends at the time-out.
        SinkFault{"CommandThatNeverReads", "|sleep 30", true, nullptr, 0},
        // Slow, but works: the job waits in the pipe until the reader wakes.
        SinkFault{"SlowCommand", "|sleep 0.3; cat >> got.bin", false, "got.bin", 0}),
    [](const testing::TestParamInfo<SinkFault>& info) { return std::string(info.param.name); });

} // namespace
