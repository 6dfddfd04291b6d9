#include "host/terminal/TerminalFrontend.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <string>

#include "host/Signals.h"
#include "host/terminal/GraphPresenter.h"
#include "host/terminal/SixelImage.h"
#include "host/terminal/TerminalOutput.h"
#include "host/terminal/TerminalProbe.h"
#include "platform/CodePage437.h"
#include "platform/TextScreen.h"

namespace muravel::host::terminal {

namespace {
// How long a lone ESC (or ESC [, ESC O) waits for the rest of a key
// sequence before it is a key of its own.
constexpr int kEscapeWaitMs = 25;
// How long a longer unfinished sequence, the terminal's own (a reply split
// between reads, say), may take to arrive whole before it is dropped.
constexpr int kSequenceWaitMs = 500;

WindowSize windowSize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
    return {size.ws_row, size.ws_col, size.ws_xpixel, size.ws_ypixel};
}
} // namespace

TerminalFrontend::TerminalFrontend() = default;

TerminalFrontend::~TerminalFrontend() { stop(); }

void TerminalFrontend::start() {
    if (started_) return;
    const TerminalEnvironment env = environmentFromProcess();
    try {
        graphicsOverride(env);  // a bad MURAVEL_GRAPHICS stops the start before the screen is taken
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(error.what());
    }
    std::setlocale(LC_ALL, "");
    installSignalHandlers();
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) throw std::runtime_error("cannot drive this terminal (TERM is not set or unknown)");
    started_ = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keys are decoded from the raw bytes here
    if (has_colors()) start_color();
    colours_.setup();
    cursorShapeCap_ = tigetstr(const_cast<char*>("Ss"));
    if (cursorShapeCap_ == reinterpret_cast<const char*>(-1)) cursorShapeCap_ = nullptr;
    detectGraphics(env);
}

void TerminalFrontend::detectGraphics(const TerminalEnvironment& env) {
    window_ = windowSize();
    const auto forced = graphicsOverride(env);
    // The terminal is asked after curses has turned echo and line buffering
    // off, so the replies are neither shown nor held back for a newline.
    const CapabilityRule& rule = ruleFor(env);
    if (rule.query && forced != GraphicsMethod::Text) {
        ProbeResult probe = probeTerminal(STDIN_FILENO, STDOUT_FILENO, decoder_, capabilityQueries(rule));
        replies_ = probe.replies;
        heldKeys_ = std::move(probe.keys);
        // A reply cut short by the time limit is finished by the key waits.
        lastInput_ = pendingSince_ = Clock::now();
    }
    try {
        caps_ = detectCapabilities(env, replies_, window_, sixelAvailable());
    } catch (const std::invalid_argument& error) {
        throw std::runtime_error(error.what());
    }
    graph_ = makeGraphPresenter(caps_.method, colours_, STDOUT_FILENO);
}

TerminalView TerminalFrontend::view() const {
    return {LINES, COLS, caps_.cell, caps_.sixelMaxWidth, caps_.sixelMaxHeight};
}

void TerminalFrontend::leaveGraph() {
    if (!graphShown_) return;
    graph_->hide();
    graphShown_ = false;
    // A sixel image lies in the terminal's cells, unknown to curses: only a
    // clear of the whole screen takes it away.
    clearok(stdscr, TRUE);
}

// A reply after the start: a cell size asked for on a resize.
void TerminalFrontend::noteLateReply(const TerminalReply& reply) {
    noteReply(replies_, reply);
    const CellSize cell = cellSizeOf(replies_, window_);
    if (cell.known() && !(cell == caps_.cell)) {
        caps_.cell = cell;
        needsRepaint_ = true;
    }
}

void TerminalFrontend::stop() {
    if (!started_) return;
    started_ = false;
    if (graph_ && graphShown_) {
        graph_->hide();
        graphShown_ = false;
        clearok(stdscr, TRUE);
        erase();
        refresh();
    }
    graph_.reset();
    if (cursorStyle_ >= 0) {
        const char* reset = tigetstr(const_cast<char*>("Se"));
        if (reset && reset != reinterpret_cast<const char*>(-1)) putp(reset);
    }
    curs_set(1);
    std::fflush(stdout);  // the shape reset goes out through stdio, curses writes past it
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
}

bool TerminalFrontend::tooSmall() const { return LINES < 25 || COLS < 80; }

void TerminalFrontend::presentTooSmall() {
    erase();
    const std::string message[] = {
        "MURAVEL needs a terminal of 80 columns by 25 rows.",
        "This one has " + std::to_string(COLS) + " by " + std::to_string(LINES) + ".",
        "Please enlarge the window; the program goes on when it fits.",
    };
    int row = LINES / 2 - 1;
    for (const auto& line : message) {
        const int col = COLS > int(line.size()) ? (COLS - int(line.size())) / 2 : 0;
        mvaddnstr(row++, col, line.c_str(), COLS);
    }
    curs_set(0);
    refresh();
}

void TerminalFrontend::presentText(const platform::Pc& pc) {
    const auto cells = platform::visibleTextCells(pc);
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
            const auto& cell = cells[size_t(row * 80 + col)];
            int pair = 0;
            unsigned attrs = 0;
            colours_.pairFor(cell.attribute, pair, attrs);
            wchar_t text[2] = {wchar_t(platform::cp437ToUnicode(cell.character)), 0};
            cchar_t cc;
            setcchar(&cc, text, attrs, 0, &pair);
            mvadd_wch(row, col, &cc);
        }
    applyCursorShape(pc);
    move(pc.cursorRow(), pc.cursorColumn());
}

void TerminalFrontend::applyCursorShape(const platform::Pc& pc) {
    if (pc.cursorHidden()) {
        curs_set(0);
        return;
    }
    curs_set(1);
    // A tall cursor (the insert shape) shows as a block, a short one as an
    // underline; both blink as the PC's did.
    const int height = int(pc.cursorEndLine()) - int(pc.cursorStartLine() & 0x1F);
    const int style = height >= 4 ? 1 : 3;
    if (style == cursorStyle_ || !cursorShapeCap_) return;
    cursorStyle_ = style;
    // putp writes through stdio, while ncurses sends the screen straight to
    // the descriptor: flush, or the shape would wait in the buffer until exit.
    putp(tparm(const_cast<char*>(cursorShapeCap_), style));
    std::fflush(stdout);
}

void TerminalFrontend::present(platform::Pc& pc) {
    if (tooSmall()) {
        leaveGraph();
        presentTooSmall();
        needsRepaint_ = true;
        return;
    }
    if (!needsRepaint_ && pc.screenVersion() == shownVersion_) return;
    if (needsRepaint_) clearok(stdscr, TRUE);
    if (pc.inGraphicsMode()) {
        curs_set(0);
        const TerminalView here = view();
        graph_->drawCells(pc.graphics(), here);
        refresh();
        // After curses has written its cells, so they cannot land on the picture.
        graph_->writePicture();
        graphShown_ = true;
    } else {
        leaveGraph();
        presentText(pc);
        refresh();
    }
    needsRepaint_ = false;
    shownVersion_ = pc.screenVersion();
}

void TerminalFrontend::handleResize() {
    window_ = windowSize();
    if (window_.rows > 0 && window_.cols > 0) resizeterm(window_.rows, window_.cols);
    // A new font size shows in the window's pixel size at once, and in the
    // answer to the cell size query, asked again where the terminal gave one
    // at start; that answer settles it when it comes (noteLateReply).
    const CellSize fromWindow = cellSizeOf(TerminalReplies{}, window_);
    if (fromWindow.known()) caps_.cell = fromWindow;
    if (replies_.cellWidth > 0 && caps_.method != GraphicsMethod::Text) writeAll(STDOUT_FILENO, "\x1b[16t");
    needsRepaint_ = true;
}

void TerminalFrontend::readInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("cannot read the terminal");
    while (int sig = takeSignal()) {
        if (isTerminating(sig)) throw TerminatedBySignal{sig};
        handleResize();
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char bytes[512];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw TerminatedBySignal{SIGHUP};
        if (n > 0) {
            const bool wasPending = decoder_.pending();
            decoder_.feed(bytes, size_t(n));
            lastInput_ = Clock::now();
            if (!wasPending) pendingSince_ = lastInput_;
        }
    }
    if (decoder_.pending() && pendingWaitMs() == 0) decoder_.inputQuiet();
}

int TerminalFrontend::pendingWaitMs() const {
    if (!decoder_.pending()) return -1;
    using std::chrono::milliseconds;
    const auto now = Clock::now();
    const auto left = decoder_.pendingMayBeKey() ? lastInput_ + milliseconds(kEscapeWaitMs) - now
                                                 : pendingSince_ + milliseconds(kSequenceWaitMs) - now;
    const auto ms = std::chrono::ceil<milliseconds>(left).count();
    return ms > 0 ? int(ms) : 0;
}

void TerminalFrontend::deliverKeys(platform::Pc& pc) {
    // While the terminal is too small to show the screen, keys would act on
    // what the user cannot see.
    for (const auto& key : heldKeys_)
        if (!tooSmall()) pc.pushKey(key.character, key.scan);
    heldKeys_.clear();
    for (auto& event : decoder_.take()) {
        if (auto* key = std::get_if<platform::PcKey>(&event)) {
            if (!tooSmall()) pc.pushKey(key->character, key->scan);
        } else {
            noteLateReply(std::get<TerminalReply>(event));
        }
    }
}

void TerminalFrontend::pollKeys(platform::Pc& pc) {
    readInput(0);
    deliverKeys(pc);
}

void TerminalFrontend::waitForKey(platform::Pc& pc) {
    while (!pc.keyWaiting()) {
        present(pc);
        readInput(pendingWaitMs());
        deliverKeys(pc);
    }
}

} // namespace muravel::host::terminal
