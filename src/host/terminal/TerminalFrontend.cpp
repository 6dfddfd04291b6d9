#include "host/terminal/TerminalFrontend.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <csignal>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/Signals.h"
#include "host/terminal/EnlargeRequest.h"
#include "host/terminal/GraphPresenter.h"
#include "host/terminal/SixelImage.h"
#include "host/terminal/StringCapability.h"
#include "host/terminal/TerminalOutput.h"
#include "host/terminal/TerminalProbe.h"
#include "platform/CodePage437.h"
#include "platform/TextScreen.h"

namespace muravel::host::terminal {

namespace {

std::string cannotShowScreenMessage(const std::string& term, const std::string& why) {
    return "this terminal (TERM=" + (term.empty() ? std::string("not set") : term) +
           ") cannot show the program's screen: " + why +
           ".\nRun 'muravel --window' for a window of its own, or 'muravel curve' for the curve without a screen.";
}

// The screen needs a terminal that places the cursor anywhere; a dumb one
// (or one this machine has no description of) would show a scroll of
// fragments.
void checkCanShowScreen(const std::string& term) {
    if (term.empty() || term == "dumb") throw std::runtime_error(cannotShowScreenMessage(term, "it has no cursor addressing"));
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) {
        throw std::runtime_error(cannotShowScreenMessage(term, "it is unknown here"));
    }
    const char* address = tigetstr(const_cast<char*>("cup"));
    const bool canAddress = address && address != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    set_curterm(previous);
    if (!canAddress) throw std::runtime_error(cannotShowScreenMessage(term, "it has no cursor addressing"));
}

// The most of the terminal curses is told of: the 80x25 screen and one cell
// beyond on each side, so curses never writes the last column or row of a
// larger terminal (which would wrap or scroll it).
constexpr int kCursesRows = 26, kCursesColumns = 81;

// How long a lone ESC (or ESC [, ESC O) waits for the rest of a key
// sequence before it is a key of its own.
constexpr int kEscapeWait_ms = 25;
// How long a longer unfinished sequence, the terminal's own (a reply split
// between reads, say), may take to arrive whole before it is dropped.
constexpr int kSequenceWait_ms = 500;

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
    // Before anything is sent: a terminal that cannot place the cursor
    // cannot show the screen, and gets no queries either.
    checkCanShowScreen(env.term);
    std::setlocale(LC_ALL, "");
    installSignalHandlers();
    termios shellMode{};
    const bool haveShellMode = tcgetattr(STDIN_FILENO, &shellMode) == 0;
    // curses keeps a copy of every cell it is told of: tell it no more than
    // the part of a huge terminal the program draws on.
    window_ = windowSize();
    if (window_.rows > kCursesRows || window_.cols > kCursesColumns) {
        setenv("LINES", std::to_string(std::min(window_.rows, kCursesRows)).c_str(), 1);
        setenv("COLUMNS", std::to_string(std::min(window_.cols, kCursesColumns)).c_str(), 1);
    }
    screen_ = newterm(nullptr, stdout, stdin);
    unsetenv("LINES");  // printer commands see the terminal as it is
    unsetenv("COLUMNS");
    if (!screen_) throw std::runtime_error(cannotShowScreenMessage(env.term, "it is unknown here"));
    started_ = true;
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);  // the keys are decoded from the raw bytes here
    enterRawMode();
    if (has_colors()) start_color();
    colours_.setup();
    cursorShapeCap_ = tigetstr(const_cast<char*>("Ss"));
    if (cursorShapeCap_ == reinterpret_cast<const char*>(-1)) cursorShapeCap_ = nullptr;
    const char* xtermVersion = std::getenv("XTERM_VERSION");
    alt_ = altKeyHandling(env, xtermVersion ? xtermVersion : "");
    decoder_.setOptions(KeyDecoder::Options{alt_.eightBitIsAlt});
    enterTerminalModes();
    if (haveShellMode) setEmergencyRestore(STDOUT_FILENO, shellMode, emergencyBytes());
    detectGraphics(env);
}

// The terminal's own line discipline is left only the signal keys: Ctrl+C
// ends the program, Ctrl+Z suspends it, Ctrl+backslash quits. Flow control
// is off, so Ctrl+S and Ctrl+Q are keys (and output is never held up by a
// stray Ctrl+S); so are Ctrl+V and Ctrl+O.
void TerminalFrontend::enterRawMode() {
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    mode.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | ICRNL | PARMRK);
    mode.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    mode.c_lflag |= ISIG;
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    def_prog_mode();  // curses sets this mode again after a suspension
}

// The title is kept on the terminal's title stack and given back at exit;
// xterm's Alt is asked to send ESC, and its old setting saved; the palette
// entries of the PC's colours are set, and the terminal's own palette given
// back on leaving. Written straight to the terminal, whole: curses holds its
// own output in a buffer and may have sent only a part of what it holds.
void TerminalFrontend::enterTerminalModes() {
    std::string modes = "\x1b[22;0t";
    if (alt_.askForEscape) modes += "\x1b[?1036s\x1b[?1036h";
    modes += colours_.paletteBytes();
    modes += titleSequence(title_);
    TerminalOutputScope output;
    writeAll(STDOUT_FILENO, modes);
}

void TerminalFrontend::leaveTerminalModes() {
    std::string modes = colours_.paletteResetBytes();
    if (alt_.askForEscape) modes += "\x1b[?1036r";
    modes += "\x1b[23;0t";
    TerminalOutputScope output;
    writeAll(STDOUT_FILENO, modes);
}

std::string TerminalFrontend::titleSequence(const std::string& title) {
    std::string clean;
    for (char c : title)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    return "\x1b]2;" + clean + "\x07";
}

void TerminalFrontend::setTitle(const std::string& title) {
    title_ = title;
    if (!started_) return;
    TerminalOutputScope output;
    writeAll(STDOUT_FILENO, titleSequence(title_));
}

// What stop() sends, for the signal handler that must do without it.
std::string TerminalFrontend::emergencyBytes() const {
    // CAN first: it ends any sequence the terminal was in the middle of.
    std::string bytes = "\x18";
    bytes += stringCapability("sgr0");
    bytes += stringCapability("oc");
    bytes += stringCapability("Se");
    bytes += stringCapability("cnorm");
    bytes += stringCapability("rmcup");
    if (alt_.askForEscape) bytes += "\x1b[?1036r";
    bytes += "\x1b[23;0t";
    return bytes;
}

void TerminalFrontend::suspend() {
    leaveGraph();
    leaveTerminalModes();
    if (cursorShapeSent_) resetCursorShape();
    {
        TerminalOutputScope output;
        endwin();
    }
    stopProcess();
    resume();
}

// Back from a suspension (or a stop by another's signal): the terminal may
// have been used meanwhile, so its mode and the whole screen are set again.
void TerminalFrontend::resume() {
    reset_prog_mode();
    enterTerminalModes();
    cursorStyle_ = -1;
    handleResize();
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
    return {terminalRows(), terminalColumns(), caps_.cell, caps_.sixelMaxWidth, caps_.sixelMaxHeight};
}

// The terminal's own size; curses is told at most 26 by 81 of it, all the
// program ever draws on, so a huge terminal costs no more than a fitting one.
int TerminalFrontend::terminalRows() const { return window_.rows > 0 ? window_.rows : LINES; }
int TerminalFrontend::terminalColumns() const { return window_.cols > 0 ? window_.cols : COLS; }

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
    TerminalOutputScope output;
    if (cursorShapeSent_) resetCursorShape();
    curs_set(1);
    std::fflush(stdout);  // the shape reset goes out through stdio, curses writes past it
    endwin();
    leaveTerminalModes();
    delscreen(screen_);
    screen_ = nullptr;
    clearEmergencyRestore();
}

void TerminalFrontend::resetCursorShape() {
    const char* reset = tigetstr(const_cast<char*>("Se"));
    if (reset && reset != reinterpret_cast<const char*>(-1)) putp(reset);
    std::fflush(stdout);
    cursorShapeSent_ = false;
}

bool TerminalFrontend::tooSmall() const { return terminalRows() < 24 || terminalColumns() < 80; }

void TerminalFrontend::presentTooSmall() {
    erase();
    const std::vector<std::string> request = enlargeRequest(terminalColumns(), terminalRows(), COLS);
    int row = std::max(0, (LINES - int(request.size())) / 2);
    for (const auto& line : request) {
        const int col = COLS > int(line.size()) ? (COLS - int(line.size())) / 2 : 0;
        mvaddnstr(row++, col, line.c_str(), COLS);
    }
    curs_set(0);
    refresh();
}

void TerminalFrontend::presentText(const platform::Pc& pc) {
    const auto cells = platform::visibleTextCells(pc);
    const int rows = view().shownRows();
    for (int row = 0; row < rows; ++row)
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
    if (pc.cursorRow() >= rows) curs_set(0);  // in the row not shown
    move(std::min(pc.cursorRow(), rows - 1), pc.cursorColumn());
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
    cursorShapeSent_ = true;
    // putp writes through stdio, while ncurses sends the screen straight to
    // the descriptor: flush, or the shape would wait in the buffer until exit.
    putp(tparm(const_cast<char*>(cursorShapeCap_), style));
    std::fflush(stdout);
}

void TerminalFrontend::present(platform::Pc& pc) {
    TerminalOutputScope output;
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
    if (window_.rows > 0 && window_.cols > 0) resizeterm(std::min(window_.rows, kCursesRows), std::min(window_.cols, kCursesColumns));
    // A new font size shows in the window's pixel size at once, and in the
    // answer to the cell size query, asked again where the terminal gave one
    // at start; that answer settles it when it comes (noteLateReply).
    const CellSize fromWindow = cellSizeOf(TerminalReplies{}, window_);
    if (fromWindow.known()) caps_.cell = fromWindow;
    if (replies_.cellWidth > 0 && caps_.method != GraphicsMethod::Text) writeAll(STDOUT_FILENO, "\x1b[16t");
    needsRepaint_ = true;
}

void TerminalFrontend::readInput(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalPipe(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout_ms);
    if (ready < 0 && errno != EINTR) throw std::runtime_error("cannot read the terminal");
    while (int sig = takeSignal()) {
        if (isTerminating(sig)) throw TerminatedBySignal{sig};
        if (sig == SIGTSTP) suspend();
        else if (sig == SIGCONT) resume();
        else handleResize();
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
    if (decoder_.pending() && pendingWait_ms() == 0) decoder_.inputQuiet();
}

int TerminalFrontend::pendingWait_ms() const {
    if (!decoder_.pending()) return -1;
    using std::chrono::milliseconds;
    const auto now = Clock::now();
    const auto left = decoder_.pendingMayBeKey() ? lastInput_ + milliseconds(kEscapeWait_ms) - now
                                                 : pendingSince_ + milliseconds(kSequenceWait_ms) - now;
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
        readInput(pendingWait_ms());
        deliverKeys(pc);
    }
}

} // namespace muravel::host::terminal
