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
#include "platform/CodePage437.h"
#include "platform/TextScreen.h"

namespace muravel::host::terminal {

namespace {
// How long a lone ESC waits for the rest of a key sequence.
constexpr int kEscapeWaitMs = 25;
} // namespace

TerminalFrontend::TerminalFrontend() = default;

TerminalFrontend::~TerminalFrontend() { stop(); }

void TerminalFrontend::start() {
    if (started_) return;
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
    graph_ = makeGraphPresenter();
}

void TerminalFrontend::stop() {
    if (!started_) return;
    started_ = false;
    if (graph_ && graphShown_) graph_->hide();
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
        presentTooSmall();
        needsRepaint_ = true;
        return;
    }
    if (!needsRepaint_ && pc.screenVersion() == shownVersion_) return;
    const bool changed = pc.screenVersion() != shownVersion_;
    if (needsRepaint_) clearok(stdscr, TRUE);
    if (pc.inGraphicsMode()) {
        curs_set(0);
        graph_->show(pc.graphics(), changed || needsRepaint_);
        graphShown_ = true;
    } else {
        if (graphShown_) {
            graph_->hide();
            graphShown_ = false;
        }
        presentText(pc);
    }
    refresh();
    needsRepaint_ = false;
    shownVersion_ = pc.screenVersion();
}

void TerminalFrontend::handleResize() {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) resizeterm(size.ws_row, size.ws_col);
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
    if (ready <= 0) {
        if (decoder_.pending()) decoder_.inputQuiet();
        return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char bytes[512];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) throw TerminatedBySignal{SIGHUP};
        if (n > 0) decoder_.feed(bytes, size_t(n));
    }
}

void TerminalFrontend::deliverKeys(platform::Pc& pc) {
    for (auto& event : decoder_.take())
        if (auto* key = std::get_if<platform::PcKey>(&event)) {
            // While the terminal is too small to show the screen, keys would
            // act on what the user cannot see.
            if (!tooSmall()) pc.pushKey(key->character, key->scan);
        }
}

void TerminalFrontend::pollKeys(platform::Pc& pc) {
    readInput(0);
    deliverKeys(pc);
}

void TerminalFrontend::waitForKey(platform::Pc& pc) {
    while (!pc.keyWaiting()) {
        present(pc);
        readInput(decoder_.pending() ? kEscapeWaitMs : -1);
        deliverKeys(pc);
    }
}

} // namespace muravel::host::terminal
