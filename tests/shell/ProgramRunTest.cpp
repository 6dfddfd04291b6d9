#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"
#include "textui/VideoAdapter.h"

using namespace muravel;
using Kind = shell::RunEnd::Kind;

namespace {

class NoPrinter : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t, uint8_t) override { return 0; }
};

TEST(ProgramRun, EveryWayOutOfARunIsItsEnd) {
    struct Case {
        const char* what;
        std::function<void()> body;
        Kind kind;
        int exitCode;
        std::string message;
        int signal;
    };
    const Case cases[] = {
        {"returns", [] {}, Kind::Returned, 0, "", 0},
        {"DOS exit", [] { throw platform::ProgramExit{3}; }, Kind::Exited, 3, "", 0},
        {"run-time error", [] { throw platform::FatalError("Overflow"); }, Kind::Fatal, 0, "Overflow", 0},
        {"keys ran out", [] { throw platform::ScriptEnded{}; }, Kind::ScriptEnded, 0, "", 0},
        {"signal", [] { throw platform::TerminatedBySignal{15}; }, Kind::Signal, 0, "", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::ScriptFrontend frontend;
        shell::ProgramRun run(platform::defaultAdapterProfile(), frontend);
        const shell::RunEnd end = run.run(c.body);
        EXPECT_EQ(end.kind, c.kind);
        EXPECT_EQ(end.exitCode, c.exitCode);
        EXPECT_EQ(end.message, c.message);
        EXPECT_EQ(end.signal, c.signal);
    }
}

TEST(ProgramRun, TheFrontendAndPrinterGoBackAtTheEndEvenWhenSomethingElseIsThrown) {
    host::ScriptFrontend before, during;
    NoPrinter printerBefore, printerDuring;
    platform::Pc& machine = platform::pc();
    machine.attach(&before);
    machine.attachPrinter(&printerBefore);
    {
        shell::ProgramRun run(platform::defaultAdapterProfile(), during, &printerDuring);
        EXPECT_EQ(machine.frontend(), &during);
        EXPECT_EQ(machine.printer(), &printerDuring);
        EXPECT_THROW(run.run([] { throw std::logic_error("not an end of the program"); }), std::logic_error);
    }
    EXPECT_EQ(machine.frontend(), &before);
    EXPECT_EQ(machine.printer(), &printerBefore);
    {
        // Without a printer of its own the run keeps the one attached.
        shell::ProgramRun run(platform::defaultAdapterProfile(), during);
        EXPECT_EQ(machine.printer(), &printerBefore);
    }
    machine.attach(nullptr);
    machine.attachPrinter(nullptr);
}

TEST(ProgramRun, ARunStartsFromANewStateAndLeavesItReadableAfterwards) {
    host::ScriptFrontend frontend;
    {
        shell::ProgramRun run(platform::defaultAdapterProfile(), frontend);
        run.run([] {
            shell::roomSettings().roomHeight = 7;
            printer::printerSetup().configured = true;
            textui::videoState().kind = platform::AdapterKind::EgaMono;
        });
    }
    EXPECT_EQ(shell::roomSettings().roomHeight, 7);
    EXPECT_TRUE(shell::runState().printer.configured);
    EXPECT_EQ(shell::runState().video.kind, platform::AdapterKind::EgaMono);

    shell::ProgramRun next(platform::defaultAdapterProfile(), frontend);
    const shell::RoomSettings starting;
    EXPECT_EQ(next.state().settings.roomHeight, starting.roomHeight);
    EXPECT_FALSE(printer::printerSetup().configured);
    EXPECT_EQ(textui::videoState().kind, platform::AdapterKind::None);
    // The layers' accessors answer from the new record.
    EXPECT_EQ(&printer::printerSetup(), &next.state().printer);
    EXPECT_EQ(&textui::videoState(), &next.state().video);
    EXPECT_EQ(&shell::roomSettings(), &next.state().settings);
    platform::pc().attach(nullptr);
}

} // namespace
