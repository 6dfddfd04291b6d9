#pragma once
#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct screen;

#include "host/HostFrontend.h"
#include "host/terminal/GraphPicture.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalCapabilities.h"
#include "host/terminal/TerminalColours.h"

namespace muravel::host::terminal {

class GraphPresenter;

// The PC's screen and keyboard in a terminal, through ncurses: the 80x25
// text cells in the PC's colours with code page 437 shown as Unicode, the
// cursor where the BIOS has it, and the keys decoded from the terminal's
// byte stream into (character, scan code) pairs. The graph screen shows as
// pixels where the terminal can (kitty graphics or sixel, found by asking it
// at start), as characters elsewhere.
class TerminalFrontend : public HostFrontend {
public:
    TerminalFrontend();
    ~TerminalFrontend() override;

    // How the graph is shown, decided at start.
    const TerminalCapabilities& capabilities() const { return caps_; }

    void start() override;
    void stop() override;
    void waitForKey(platform::Pc& pc) override;
    void pollKeys(platform::Pc& pc) override;
    // The terminal's title while the program runs.
    void setTitle(const std::string& title);
    void showStatus(const std::string& message) override { setTitle("MURAVEL: " + message); }

private:
    void enterRawMode();
    void enterTerminalModes();
    void leaveTerminalModes();
    void resetCursorShape();
    void suspend();
    void resume();
    std::string emergencyBytes() const;
    static std::string titleSequence(const std::string& title);
    void present(platform::Pc& pc);
    void presentText(const platform::Pc& pc);
    void presentTooSmall();
    void applyCursorShape(const platform::Pc& pc);
    // Reads what the terminal sent within `timeout_ms` (-1: wait) and handles
    // signals; returns after the first batch of input or signal.
    void readInput(int timeout_ms);
    void deliverKeys(platform::Pc& pc);
    // How long the wait may last for the rest of a pending sequence: 0 when
    // it is to be given up now, -1 when nothing is pending.
    int pendingWait_ms() const;
    void handleResize();
    void detectGraphics(const TerminalEnvironment& env);
    void noteLateReply(const TerminalReply& reply);
    void leaveGraph();
    TerminalView view() const;
    bool tooSmall() const;
    int terminalRows() const;
    int terminalColumns() const;

    using Clock = std::chrono::steady_clock;
    KeyDecoder decoder_;
    Clock::time_point lastInput_{}, pendingSince_{};
    TerminalColours colours_;
    std::unique_ptr<GraphPresenter> graph_;
    TerminalCapabilities caps_;
    AltKeyHandling alt_;
    std::string title_ = "MURAVEL";
    TerminalReplies replies_;
    WindowSize window_;
    std::vector<platform::PcKey> heldKeys_;  // typed while the terminal was asked
    bool started_ = false;
    bool graphShown_ = false;
    bool needsRepaint_ = true;
    uint64_t shownVersion_ = ~uint64_t{0};
    int cursorStyle_ = -1;       // the shape last sent, -1 to send it again
    bool cursorShapeSent_ = false;  // a shape sent and not reset since: reset it on the way out
    const char* cursorShapeCap_ = nullptr;
    ::screen* screen_ = nullptr;
};

} // namespace muravel::host::terminal
