/*
 * Checks how a program run begins, nests and ends. A ProgramRun brings its own machine and state,
 * and the global accessors such as platform::pc() and shell::roomSettings() must answer from them
 * while it is the current one. The tests therefore compare addresses as well as values. They also
 * check what is left after the run object is gone: the earlier frontend and printer are attached
 * again, an enclosing run is current again, and a finished run's state can still be read.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "graph/GraphState.h"
#include "host/script/ScriptFrontend.h"
#include "platform/Pc.h"
#include "printer/PrinterSetup.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"
#include "textui/VideoAdapter.h"

using namespace muravel;
using Kind = shell::RunEnd::Kind;

namespace {

// Stands in where only the identity of the attached printer matters; the tests compare its address
// and print nothing through it.
class NoPrinter : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t, uint8_t) override { return 0; }
};

// Each body leaves in a different way, by returning or by throwing, and run() must turn that into
// a RunEnd. The fields that do not belong to the kind keep their neutral values: exit code 3 comes
// with an empty message and signal 0, and signal 15 with exit code 0.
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
        // A new run for each case, so that no case starts from what the one before it left.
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
    platform::pc().attach(&before);
    platform::pc().attachPrinter(&printerBefore);
    {
        // The inner block matters: the run gives the frontend and printer back when it goes out of
        // scope, so the checks for that have to follow the closing brace.
        shell::ProgramRun run(platform::defaultAdapterProfile(), during, &printerDuring);
        EXPECT_EQ(&platform::pc(), &run.machine()) << "the run's own machine is the current one";
        EXPECT_EQ(run.machine().frontend(), &during);
        EXPECT_EQ(run.machine().printer(), &printerDuring);
        // A logic_error is none of the ends that run() translates, so it passes through to the
        // caller, and the run must still restore what was attached.
        EXPECT_THROW(run.run([] { throw std::logic_error("not an end of the program"); }), std::logic_error);
    }
    EXPECT_EQ(platform::pc().frontend(), &before);
    EXPECT_EQ(platform::pc().printer(), &printerBefore);
    {
        // Without a printer of its own the run takes the one attached.
        shell::ProgramRun run(platform::defaultAdapterProfile(), during);
        EXPECT_EQ(run.machine().printer(), &printerBefore);
    }
    // The attached frontend and printer are locals of this test, so they are detached before they
    // are destroyed.
    platform::pc().attach(nullptr);
    platform::pc().attachPrinter(nullptr);
}

// The letter poked into segment B000 marks the first machine. It must still be there after the
// first run has ended, and must read 0 once the second run has started with a machine of its own.
TEST(ProgramRun, EachRunHasAMachineOfItsOwnPoweredOnWithItsAdapter) {
    {
        shell::ProgramRun first(*platform::findAdapterProfile("hercules"));
        first.machine().poke(0xB000, 0, 'A');
        EXPECT_EQ(platform::pc().peek(0xB000, 0), 'A');
    }
    EXPECT_EQ(platform::pc().profile().name, "hercules") << "the machine stays readable after its run";
    shell::ProgramRun next(*platform::findAdapterProfile("cga"));
    EXPECT_EQ(platform::pc().profile().name, "cga");
    EXPECT_EQ(platform::pc().peek(0xB800, 0), ' ');
    EXPECT_EQ(platform::pc().peek(0xB000, 0), 0) << "nothing of the first run's screen";
}

TEST(ProgramRun, ARunInsideAnotherGivesTheCurrentPlaceBackWhenItEnds) {
    shell::ProgramRun outer(*platform::findAdapterProfile("cga"));
    // A value other than the starting one, so that the inner run's check would fail if
    // roomSettings() still answered from the outer state.
    outer.state().settings.roomHeight = 5;
    {
        shell::ProgramRun inner(platform::defaultAdapterProfile());
        EXPECT_EQ(&platform::pc(), &inner.machine());
        EXPECT_EQ(shell::roomSettings().roomHeight, shell::RoomSettings{}.roomHeight);
    }
    // With the inner run gone, all the accessors must point into the outer run again, not only the
    // one for the machine.
    EXPECT_EQ(&platform::pc(), &outer.machine());
    EXPECT_EQ(&shell::roomSettings(), &outer.state().settings);
    EXPECT_EQ(&graph::graphState(), &outer.state().graph);
    EXPECT_EQ(&textui::videoState(), &outer.state().video);
}

TEST(ProgramRun, ARunStartsFromANewStateAndLeavesItReadableAfterwards) {
    host::ScriptFrontend frontend;
    {
        shell::ProgramRun run(platform::defaultAdapterProfile(), frontend);
        // The changes go through the global accessors, as the program's own layers make them, and
        // are read back only after the run object is gone.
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
    // A default-constructed record supplies the starting values, so the test need not repeat them
    // as numbers.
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
