#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/terminal/KeyDecoder.h"

namespace muravel::host::terminal {

// How the graph screen reaches the terminal.
enum class GraphicsMethod { Kitty, Sixel, Text };
const char* methodName(GraphicsMethod method);

// The environment hints the detection reads, taken as values so a test can
// describe any terminal.
struct TerminalEnvironment {
    std::string term;            // TERM
    std::string termProgram;     // TERM_PROGRAM (tmux 3.2 and later set it to "tmux")
    std::string kittyWindowId;   // KITTY_WINDOW_ID
    std::string tmux;            // TMUX
    std::string screenSession;   // STY
    std::string graphics;        // MURAVEL_GRAPHICS
};
TerminalEnvironment environmentFromProcess();

// How the terminal sends Alt. xterm as it starts sends Alt as the eighth bit
// of the character unless asked for ESC first (mode 1036); the terminals
// that call themselves xterm take the request too, or ignore it. Where xterm
// itself still sends the eighth bit (a resource forbids the request), such
// characters are Alt.
struct AltKeyHandling {
    bool askForEscape = false;  // CSI ? 1036 h at start, the old setting back at exit
    bool eightBitIsAlt = false;
};
// `xtermVersion` is XTERM_VERSION, set by xterm itself.
AltKeyHandling altKeyHandling(const TerminalEnvironment& env, const std::string& xtermVersion);

// What the terminal answered to the start-up queries; absent fields were not
// answered in time.
struct TerminalReplies {
    bool primaryAttributesSeen = false;  // DA1, the sentinel: all replies before it are in
    std::vector<int> primaryAttributes;
    bool kittyGraphicsSeen = false;
    bool kittyGraphicsOk = false;
    int cellWidth = 0, cellHeight = 0;      // CSI 16 t
    int textAreaWidth = 0, textAreaHeight = 0;  // CSI 14 t, in pixels
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // XTSMGRAPHICS
};

// Takes one reply into `replies`; replies that are not ours are ignored.
void noteReply(TerminalReplies& replies, const TerminalReply& reply);

// The window size as the kernel reports it (TIOCGWINSZ).
struct WindowSize {
    int rows = 0, cols = 0;  // not "columns": term.h has a macro of that name
    int pixelWidth = 0, pixelHeight = 0;  // 0 where the terminal does not fill them in
};

// The pixel size of one character cell; 0 by 0 when unknown.
struct CellSize {
    int width = 0, height = 0;
    bool known() const { return width > 0 && height > 0; }
    friend bool operator==(const CellSize&, const CellSize&) = default;
};
CellSize cellSizeOf(const TerminalReplies& replies, const WindowSize& window);

// Whether one graphics method may be used with a terminal a rule matches.
enum class Permit {
    Never,       // the terminal cannot show it, whatever it answers
    IfAnswered,  // only when the terminal's reply says it can
    Assumed,     // the environment vouches for it even without a reply
};

// One environment condition of a rule.
struct EnvCondition {
    enum class Test { IsSet, Equals, StartsWith, IsEmpty };
    std::string TerminalEnvironment::*variable;
    Test test;
    std::string_view value;
};

// A row of the rule table: the first row one of whose conditions holds
// decides what the replies may unlock. `query` says whether the terminal is
// asked at all (a console that shows unknown sequences as text is not).
struct CapabilityRule {
    std::string_view name;
    std::vector<EnvCondition> when;  // empty: every terminal
    bool query;
    Permit kitty;
    Permit sixel;
};
const std::vector<CapabilityRule>& capabilityRules();
const CapabilityRule& ruleFor(const TerminalEnvironment& env);

// The method the user forced with MURAVEL_GRAPHICS; nullopt for "" and
// "auto". Throws std::invalid_argument for any other value.
std::optional<GraphicsMethod> graphicsOverride(const TerminalEnvironment& env);

struct TerminalCapabilities {
    GraphicsMethod method = GraphicsMethod::Text;
    CellSize cell;
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // 0: no limit known
    std::string reason;                         // which rule or override chose the method
};

// The whole decision: override, rule table, replies. `sixelBuilt` is false
// in a build without libsixel, where sixel cannot be written.
TerminalCapabilities detectCapabilities(const TerminalEnvironment& env, const TerminalReplies& replies,
                                        const WindowSize& window, bool sixelBuilt);

// The bytes that ask the terminal: the kitty graphics query, the cell and
// text area sizes, the sixel size limit, then DA1, which every terminal
// answers, as the sentinel. The kitty query is an APC, which tmux and GNU
// screen take as a new pane title or status line, so it is only sent where
// the rule lets kitty images be shown at all; the sixel size only where
// sixel may be shown.
std::string capabilityQueries(const CapabilityRule& rule);

} // namespace muravel::host::terminal
