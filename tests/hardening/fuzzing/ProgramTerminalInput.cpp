// The whole program on the terminal frontend, fed an arbitrary byte stream
// as if it came from the terminal: the frontend's own key decoder takes the
// bytes, its screen writer (curses, and the graph's pictures) draws every
// screen, and the program runs in this process. The run's standard input
// and output are put on a pseudo-terminal for its length; a thread at the
// other end types the bytes as the program takes them and reads back
// everything it writes.
//
// What must hold: at every key wait the program is in a known screen with
// its records within their types and the settings file whole (the checks of
// the key storm); the run ends only by the exit key, by the bytes running
// out, or by one of the program's own run-time errors; everything written to
// the terminal is well-formed, never sends the cursor outside the terminal,
// and leaves the terminal as it was (support/TerminalStream.h).
//
// Input: one header byte, then the bytes the terminal sends.
//   header bits 0-1  the terminal: an xterm with the graph in characters, as
//                    kitty pictures, or as the replies to the start-up
//                    queries decide (the replies may be in the bytes), or
//                    kitty itself (TERM=xterm-kitty)
//          bits 2-3  its size: 80x25, 80x24, 100x30 or 132x43
//          bit 4     a printer that is ready, else none
//          bit 5     events: the byte after the header is their count (up to
//                    16), each three bytes: the number of bytes typed before
//                    it (two bytes) and what it is: the terminal resized to
//                    one of a list of sizes (80x24 and larger, and smaller
//                    ones down to 1x1, where the program asks to be made
//                    larger and takes no key), or Ctrl+Z's suspension and the
//                    resumption after it. The terminal is given its first
//                    size back before the last byte is typed, so that the
//                    bytes can end the run.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hardening/ProgramChecks.h"
#include "hardening/fuzzing/FuzzInputs.h"
#include "host/terminal/TerminalFrontend.h"
#include "platform/Pc.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"
#include "shell/RoomSettings.h"
#include "support/TerminalStream.h"

namespace muravel::hardening {

namespace {

// Carries a broken rule out of the program's key waits.
struct Broken {
    std::string what;
};

class ReadyPrinter : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t printer, uint8_t) override {
        if (printer > 2) throw Broken{"printer number " + std::to_string(printer) + " reached the printer BIOS"};
        return 0x90;  // ready, selected
    }
};

// The environment the frontend reads, set for one run and put back after.
class TerminalEnvironment {
public:
    TerminalEnvironment(const char* term, const char* graphics) {
        set("TERM", term);
        set("MURAVEL_GRAPHICS", graphics);
        for (const char* name : {"TMUX", "STY", "TERM_PROGRAM", "KITTY_WINDOW_ID", "XTERM_VERSION", "LINES", "COLUMNS"})
            set(name, nullptr);
    }
    ~TerminalEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    TerminalEnvironment(const TerminalEnvironment&) = delete;
    TerminalEnvironment& operator=(const TerminalEnvironment&) = delete;

private:
    void set(const char* name, const char* value) {
        const char* was = std::getenv(name);
        saved_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A pseudo-terminal of the size given, with this process's standard input
// and output on its terminal side while it lives.
class PseudoTerminalSides {
public:
    PseudoTerminalSides(unsigned short rows, unsigned short columns) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        size.ws_xpixel = uint16_t(columns * 8);
        size.ws_ypixel = uint16_t(rows * 16);
        // Raw from the start, as a terminal whose program is already running
        // would be: bytes typed before the program sets its own mode are
        // neither echoed nor held back for a newline.
        termios mode{};
        cfmakeraw(&mode);
        mode.c_lflag |= ISIG;
        if (openpty(&master_, &slave_, nullptr, &mode, &size) != 0) return;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        std::fflush(stdout);
        savedIn_ = dup(STDIN_FILENO);
        savedOut_ = dup(STDOUT_FILENO);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
    }
    ~PseudoTerminalSides() {
        std::fflush(stdout);
        if (savedIn_ >= 0) dup2(savedIn_, STDIN_FILENO);
        if (savedOut_ >= 0) dup2(savedOut_, STDOUT_FILENO);
        for (const int fd : {savedIn_, savedOut_, slave_, master_})
            if (fd >= 0) close(fd);
    }
    PseudoTerminalSides(const PseudoTerminalSides&) = delete;
    PseudoTerminalSides& operator=(const PseudoTerminalSides&) = delete;

    bool opened() const { return master_ >= 0 && savedIn_ >= 0 && savedOut_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }

private:
    int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
};

// Where the program is, for the terminal's side of the run.
enum class Phase { Before, Starting, Working, WaitingForKey };

// Something the terminal does besides sending bytes, once so many bytes are
// typed.
struct TerminalEvent {
    size_t afterBytes;
    enum class Kind { Resize, Suspend } kind;
    unsigned short rows = 0, columns = 0;
};

constexpr unsigned short kEventSizes[][2] = {{25, 80}, {24, 80}, {50, 200}, {23, 80}, {24, 79},
                                             {12, 40}, {5, 20},  {1, 1},    {30, 100}, {60, 250}};

// Suspends the process as Ctrl+Z does: the program's handler takes the
// signal, gives the terminal back and stops the process; a helper process
// continues it once it has stopped (or after a while, where the stop is not
// kept, as in a process group without a shell).
// The helpers of a run, ended with it so that none continues a later one.
std::vector<pid_t>& suspensionHelpers() {
    static std::vector<pid_t> helpers;
    return helpers;
}

void endSuspensionHelpers() {
    for (const pid_t helper : suspensionHelpers()) {
        kill(helper, SIGKILL);
        waitpid(helper, nullptr, 0);
    }
    suspensionHelpers().clear();
}

void suspendAndResume() {
    const pid_t self = getpid();
    const std::string stat = "/proc/" + std::to_string(self) + "/stat";
    // Only what is safe in the child of a process of many threads there.
    const pid_t helper = fork();
    if (helper == 0) {
        for (int tries = 0; tries < 500; ++tries) {
            char buffer[512] = {};
            const int fd = open(stat.c_str(), O_RDONLY);
            const ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer - 1) : -1;
            if (fd >= 0) close(fd);
            const char* end = n > 0 ? strrchr(buffer, ')') : nullptr;
            if (end && end[1] == ' ' && end[2] == 'T') break;
            usleep(10000);
        }
        kill(self, SIGCONT);
        _exit(0);
    }
    if (helper < 0) return;
    suspensionHelpers().push_back(helper);
    kill(self, SIGTSTP);
}

// The terminal's side of the run, on a thread of its own: reads all the
// program writes into the stream checker, and types the bytes one at a time,
// each once the program has read the one before and only while it starts
// (the replies to its queries) or waits for a key. The program empties the
// keyboard buffer before it reads a key, as the PC program did, so a key
// typed while it works would be lost. Once every byte is typed, a CAN now
// and then wakes a key wait still waiting for the rest of an unfinished
// sequence; when the program comes back to a key wait after the last byte,
// the bytes have run out, and the run ends at the wait after that.
class Typist {
public:
    // Made on the thread that runs the program.
    Typist(const PseudoTerminalSides& pty, std::string bytes, int rows, int columns, std::vector<TerminalEvent> events)
        : pty_(pty), bytes_(std::move(bytes)), stream_(rows, columns), events_(std::move(events)),
          rows_(rows), columns_(columns), firstRows_(rows), firstColumns_(columns),
          programReads_("/proc/self/task/" + std::to_string(gettid()) + "/io"), thread_([this] { run(); }) {}
    ~Typist() { finish(); }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    bool allTaken() const { return allTaken_; }
    void enter(Phase phase) {
        if (phase == Phase::WaitingForKey) ++waits_;
        phase_ = phase;
    }
    // Reads what is left and stops; the stream is complete after it.
    const TerminalStream& finish() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
        }
        return stream_;
    }

private:
    void run() {
        using Clock = std::chrono::steady_clock;
        size_t typed = 0;
        uint64_t waitsAtLastByte = 0;
        uint64_t readBeforeWrite = 0;
        bool written = false;  // a byte typed, and the program not seen reading since
        auto lastWrite = Clock::now();
        for (;;) {
            const bool stopping = stop_;
            char buffer[65536];
            ssize_t n;
            bool readSome = false;
            while ((n = read(pty_.master(), buffer, sizeof buffer)) > 0) {
                stream_.feed(std::string_view(buffer, size_t(n)));
                readSome = true;
            }
            if (stopping) {
                if (!readSome) return;
                continue;
            }
            // A byte on its way to the input queue is in neither the queue
            // nor the program's reads yet: the next waits until the program
            // has read.
            if (written && bytesRead() > readBeforeWrite) written = false;
            int unread = -1;
            if (ioctl(pty_.slave(), FIONREAD, &unread) != 0) unread = -1;
            const Phase phase = phase_;
            const uint64_t waits = waits_;
            const bool mayType =
                !written && unread == 0 && (phase == Phase::Starting || phase == Phase::WaitingForKey);
            if (mayType && nextEvent_ < events_.size() && events_[nextEvent_].afterBytes <= typed &&
                typed + 1 < bytes_.size()) {
                happen(events_[nextEvent_++]);
                continue;
            }
            // The first size back before the last byte (and before the
            // wake-ups once all are typed): a terminal too small for the
            // screen takes no key.
            if (mayType && typed + 1 >= bytes_.size() && (rows_ != firstRows_ || columns_ != firstColumns_)) {
                happen({typed, TerminalEvent::Kind::Resize, firstRows_, firstColumns_});
                continue;
            }
            if (mayType && typed < bytes_.size()) {
                waitsAtLastByte = waits;
                readBeforeWrite = bytesRead();
                if (write(pty_.master(), bytes_.data() + typed, 1) == 1) {
                    ++typed;
                    written = true;
                }
                lastWrite = Clock::now();
                continue;
            }
            if (typed == bytes_.size() && mayType && phase == Phase::WaitingForKey) {
                // Back in a key wait after the last byte: they have run out.
                if (waits > waitsAtLastByte) allTaken_ = true;
                if (Clock::now() - lastWrite > std::chrono::milliseconds(20)) {
                    [[maybe_unused]] const ssize_t woken = write(pty_.master(), "\x18", 1);
                    lastWrite = Clock::now();
                }
            }
            pollfd fd{pty_.master(), POLLIN, 0};
            poll(&fd, 1, 1);
        }
    }

    void happen(const TerminalEvent& event) {
        if (event.kind == TerminalEvent::Kind::Suspend) {
            suspendAndResume();
            return;
        }
        winsize size{};
        size.ws_row = event.rows;
        size.ws_col = event.columns;
        size.ws_xpixel = uint16_t(event.columns * 8);
        size.ws_ypixel = uint16_t(event.rows * 16);
        ioctl(pty_.master(), TIOCSWINSZ, &size);
        rows_ = event.rows;
        columns_ = event.columns;
        stream_.resized(rows_, columns_);
        kill(getpid(), SIGWINCH);
    }

    // What the program's thread has read so far (rchar of its io counters).
    uint64_t bytesRead() const {
        std::ifstream io(programReads_);
        std::string name;
        uint64_t value = 0;
        while (io >> name >> value)
            if (name == "rchar:") return value;
        return 0;
    }

    const PseudoTerminalSides& pty_;
    std::string bytes_;
    TerminalStream stream_;
    std::vector<TerminalEvent> events_;
    size_t nextEvent_ = 0;
    unsigned short rows_, columns_, firstRows_, firstColumns_;
    std::string programReads_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> allTaken_{false};
    std::atomic<Phase> phase_{Phase::Before};
    std::atomic<uint64_t> waits_{0};
    std::thread thread_;
};

// The terminal frontend with the key storm's checks at every key wait,
// telling the terminal's side where the program is. The program's signal
// handlers are put back to what they were once it has set them, so a fault
// here still reaches the fuzzer's own handlers.
class CheckedTerminal : public host::terminal::TerminalFrontend {
public:
    CheckedTerminal(Typist& typist, WaitChecker& checker, shell::RoomSettings& lastSeen)
        : typist_(typist), checker_(checker), lastSeen_(lastSeen) {}

    void start() override {
        struct sigaction saved[NSIG];
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &saved[sig]);
        typist_.enter(Phase::Starting);
        TerminalFrontend::start();
        typist_.enter(Phase::Working);
        // The size and the suspension keep the program's handlers: the
        // events of the run send them.
        for (int sig = 1; sig < NSIG; ++sig)
            if (sig != SIGKILL && sig != SIGSTOP && sig != SIGWINCH && sig != SIGTSTP && sig != SIGCONT)
                sigaction(sig, &saved[sig], nullptr);
    }
    void waitForKey(platform::Pc& pc) override {
        if (std::string problem = checker_.check(pc); !problem.empty()) throw Broken{std::move(problem)};
        lastSeen_ = shell::roomSettings();
        if (typist_.allTaken()) throw platform::ScriptEnded{};
        struct Waiting {
            Typist& typist;
            ~Waiting() { typist.enter(Phase::Working); }
        } waiting{typist_};
        typist_.enter(Phase::WaitingForKey);
        TerminalFrontend::waitForKey(pc);
    }

private:
    Typist& typist_;
    WaitChecker& checker_;
    shell::RoomSettings& lastSeen_;
};

struct TerminalKind {
    const char* term;
    const char* graphics;
};
constexpr TerminalKind kTerminals[] = {
    {"xterm-256color", "text"}, {"xterm-256color", "kitty"}, {"xterm-256color", "auto"}, {"xterm-kitty", "auto"}};
struct TerminalSize {
    unsigned short rows, columns;
};
// Not one too small for the screen: there the program drops every key (they
// would act on what cannot be seen) until the terminal is made larger, and
// the bytes could never end the run.
constexpr TerminalSize kSizes[] = {{25, 80}, {24, 80}, {30, 100}, {43, 132}};

std::string terminalProblem(const TerminalStream& stream) {
    if (std::string problem = stream.finish(); !problem.empty()) return "the terminal output: " + problem;
    return leftBehind(stream.state());
}

} // namespace

std::string programTerminalInput(FuzzInput input) {
    if (input.empty()) return {};
    const uint8_t header = input[0];
    const TerminalKind& kind = kTerminals[header & 3];
    const TerminalSize& size = kSizes[(header >> 2) & 3];

    removeSettingsFiles();
    TerminalEnvironment environment(kind.term, kind.graphics);
    PseudoTerminalSides pty(size.rows, size.columns);
    if (!pty.opened()) return {};  // no pseudo-terminal to be had here: nothing to check
    FuzzInput bytes = input.subspan(1);
    std::vector<TerminalEvent> events;
    if ((header & 0x20) && !bytes.empty()) {
        const size_t count = std::min<size_t>(bytes[0] % 17, (bytes.size() - 1) / 3);
        for (size_t n = 0; n < count; ++n) {
            const uint8_t* e = bytes.data() + 1 + 3 * n;
            TerminalEvent event{size_t(e[0] | e[1] << 8), TerminalEvent::Kind::Resize};
            if (e[2] % 11 == 10) {
                event.kind = TerminalEvent::Kind::Suspend;
            } else {
                event.rows = kEventSizes[e[2] % 11][0];
                event.columns = kEventSizes[e[2] % 11][1];
            }
            events.push_back(event);
        }
        bytes = bytes.subspan(1 + 3 * count);
        std::stable_sort(events.begin(), events.end(),
                         [](const TerminalEvent& a, const TerminalEvent& b) { return a.afterBytes < b.afterBytes; });
    }
    Typist typist(pty, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), size.rows, size.columns,
                  std::move(events));

    WaitChecker checker(RunStart{});
    shell::RoomSettings lastSeen;
    CheckedTerminal frontend(typist, checker, lastSeen);
    ReadyPrinter printer;
    std::string broken;
    host::ScriptRunResult result;
    {
        shell::ProgramRun run(platform::defaultAdapterProfile(), frontend, (header & 0x10) ? &printer : nullptr);
        try {
            const shell::RunEnd end = run.run([&frontend] {
                frontend.start();
                shell::runProgram();
            });
            using Kind = shell::RunEnd::Kind;
            result.exited = end.kind == Kind::Exited;
            result.exitCode = end.exitCode;
            result.fatal = end.kind == Kind::Fatal;
            result.fatalMessage = end.message;
            result.scriptEnded = end.kind == Kind::ScriptEnded;
        } catch (const Broken& problem) {
            broken = problem.what;
        } catch (const std::exception& error) {
            broken = std::string("the run ended by an exception: ") + error.what();
        }
        frontend.stop();
    }
    std::fflush(stdout);
    const TerminalStream& stream = typist.finish();
    endSuspensionHelpers();
    if (!broken.empty()) return broken;
    if (std::string problem = endProblem(result, lastSeen); !problem.empty()) return problem;
    return terminalProblem(stream);
}

} // namespace muravel::hardening
