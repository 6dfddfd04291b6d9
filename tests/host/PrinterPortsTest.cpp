#include "host/PrinterPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/Pc.h"
#include "printer/PrintGraph.h"
#include "printer/PrinterSetup.h"
#include "platform/PrinterStatus.h"
#include "printer/PrinterTestSupport.h"

using namespace muravel;
using host::HostPrinterPorts;
using platform::PrinterStatus;

namespace {

bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 400; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(PrinterSinks, NameTheEnvironmentsSinksOrTheLptFiles) {
    std::map<std::string, std::string> environment = {{"MURAVEL_LPT2", "|lp -o raw"}, {"MURAVEL_LPT3", ""}};
    const auto sinks = host::printerSinksFromEnvironment([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(sinks, (std::array<std::string, 3>{"LPT1.PRN", "|lp -o raw", "LPT3.PRN"}));
}

TEST(PrinterSinks, AFileIsAppendedToByteByByteAsTheBytesCome) {
    ScopedWorkDirectory dir;
    writeBytes("LPT1.PRN", "earlier job|");
    HostPrinterPorts ports({"LPT1.PRN", "second.prn", "LPT3.PRN"});
    const std::string job = "\x1B*t150R\x00\xFF";
    for (size_t i = 0; i < job.size(); ++i) {
        EXPECT_EQ(ports.printByte(0, uint8_t(job[i])), 0x90);
        EXPECT_EQ(fileBytes("LPT1.PRN"), "earlier job|" + job.substr(0, i + 1));
    }
    EXPECT_EQ(ports.printByte(1, 'x'), 0x90);
    ports.endJobs();
    EXPECT_EQ(ports.printByte(0, '!'), 0x90);
    EXPECT_EQ(fileBytes("LPT1.PRN"), "earlier job|" + job + "!");
    EXPECT_EQ(fileBytes("second.prn"), "x");
    EXPECT_FALSE(std::filesystem::exists("LPT3.PRN"));
}

TEST(PrinterSinks, ASinkThatFailsAnswersAFailingStatus) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"no/such/directory/LPT1.PRN", "/dev/full", "LPT3.PRN"});
    const uint8_t missing = ports.printByte(0, 'a');
    EXPECT_EQ(missing, PrinterStatus::noPrinter().bits);
    EXPECT_FALSE(platform::printerStatusOk(missing));
    const uint8_t full = ports.printByte(1, 'a');
    EXPECT_EQ(full, PrinterStatus::outOfPaper().bits);
    EXPECT_FALSE(platform::printerStatusOk(full));
    EXPECT_FALSE(platform::printerStatusOk(ports.printByte(3, 'a')));
    EXPECT_FALSE(std::filesystem::exists("LPT3.PRN"));
}

TEST(PrinterSinks, ACommandGetsTheBytesOnItsInputAsTheyCome) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"|cat > job.bin", "LPT2.PRN", "LPT3.PRN"});
    EXPECT_EQ(ports.printByte(0, 'A'), 0x90);
    // The command has the first byte while the job is still going.
    EXPECT_TRUE(eventually([] { return fileBytes("job.bin") == "A"; }));
    std::string job;
    for (int i = 0; i < 70000; ++i) job += char(i * 7);
    for (char c : job) ASSERT_EQ(ports.printByte(0, uint8_t(c)), 0x90);
    ports.endJobs();
    EXPECT_EQ(fileBytes("job.bin"), "A" + job);
}

TEST(PrinterSinks, ACommandThatEndsEarlyIsAPrinterFaultNotTheProgramsEnd) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"|exit 3", "LPT2.PRN", "LPT3.PRN"});
    uint8_t status = 0x90;
    // The pipe takes bytes until the shell has gone.
    for (int i = 0; i < 1000000 && status == 0x90; ++i) status = ports.printByte(0, 'x');
    EXPECT_EQ(status, PrinterStatus::fault().bits);
    ports.endJobs();
    EXPECT_EQ(ports.printByte(1, 'y'), 0x90);
}

TEST(PrinterSinks, AJobEndsAtTheNextKeyWait) {
    ScopedWorkDirectory dir;
    HostPrinterPorts ports({"|sleep 0.2; cat > job.bin", "LPT2.PRN", "LPT3.PRN"});
    KeyGroupsFrontend keyboard({{platform::asciiKey('m')}});
    host::PrintJobsEndAtKeyWait waiting(keyboard, ports);
    for (char c : std::string("page\x1B\x0C")) ports.printByte(0, uint8_t(c));
    waiting.waitForKey(platform::pc());
    EXPECT_EQ(fileBytes("job.bin"), "page\x1B\x0C");
    EXPECT_EQ(keyboard.waits, 1);
}

TEST(PrinterSinks, APrinterThatCannotBeReachedEndsTheDumpAtItsFirstByte) {
    ScopedWorkDirectory dir;
    platform::Pc& pc = platform::pc();
    pc.reset(platform::defaultAdapterProfile());
    ASSERT_TRUE(pc.setGraphicsMode(platform::GraphMode::Ega640x350));
    HostPrinterPorts ports({"LPT1.PRN", "missing/LPT2.PRN", "LPT3.PRN"});
    pc.attachPrinter(&ports);
    printer::printerSetup() = {2, "150", true};
    printer::printGraph();
    EXPECT_EQ(printer::printerSetup().port, -1);
    printer::printerSetup() = {1, "150", true};
    printer::printGraph();
    pc.attachPrinter(nullptr);
    ports.endJobs();
    EXPECT_EQ(fileBytes("LPT1.PRN").size(), 12u + 350u * 86u + 4u + 2u);
    EXPECT_EQ(printer::printerSetup().port, 1);
}

} // namespace
