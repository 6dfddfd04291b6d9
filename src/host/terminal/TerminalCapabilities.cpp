#include "host/terminal/TerminalCapabilities.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace muravel::host::terminal {

namespace {

using Env = TerminalEnvironment;
using Test = EnvCondition::Test;

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool holds(const EnvCondition& condition, const Env& env) {
    const std::string& value = env.*condition.variable;
    switch (condition.test) {
    case Test::IsSet: return !value.empty();
    case Test::IsEmpty: return value.empty();
    case Test::Equals: return value == condition.value;
    case Test::StartsWith: return std::string_view(value).starts_with(condition.value);
    }
    return false;
}

bool plausibleCell(int width, int height) { return width >= 2 && width <= 256 && height >= 4 && height <= 512; }

// DA1 attribute 4 means sixel only in the replies of the VT200 family and
// later (class 62 and up); in a VT100-class reply ("?1;4c") the second
// number is an option bit mask where 4 is the graphics processor option.
bool reportsSixel(const std::vector<int>& attributes) {
    if (attributes.empty() || attributes[0] < 62) return false;
    return std::find(attributes.begin() + 1, attributes.end(), 4) != attributes.end();
}

} // namespace

const char* methodName(GraphicsMethod method) {
    switch (method) {
    case GraphicsMethod::Kitty: return "kitty";
    case GraphicsMethod::Sixel: return "sixel";
    case GraphicsMethod::Text: return "text";
    }
    return "text";
}

TerminalEnvironment environmentFromProcess() {
    return {variable("TERM"), variable("TERM_PROGRAM"), variable("KITTY_WINDOW_ID"),
            variable("TMUX"), variable("STY"), variable("MURAVEL_GRAPHICS")};
}

AltKeyHandling altKeyHandling(const TerminalEnvironment& env, const std::string& xtermVersion) {
    AltKeyHandling alt;
    alt.askForEscape = env.term.rfind("xterm", 0) == 0;
    alt.eightBitIsAlt = !xtermVersion.empty() && env.tmux.empty() && env.screenSession.empty();
    return alt;
}

void noteReply(TerminalReplies& replies, const TerminalReply& reply) {
    const auto& p = reply.params;
    switch (reply.kind) {
    case TerminalReply::Kind::PrimaryAttributes:
        replies.primaryAttributesSeen = true;
        replies.primaryAttributes = p;
        break;
    case TerminalReply::Kind::WindowReport:
        // CSI 6 ; height ; width t is the cell size, CSI 4 ; height ; width t the text area.
        if (p.size() == 3 && p[0] == 6) {
            replies.cellHeight = p[1];
            replies.cellWidth = p[2];
        } else if (p.size() == 3 && p[0] == 4) {
            replies.textAreaHeight = p[1];
            replies.textAreaWidth = p[2];
        }
        break;
    case TerminalReply::Kind::GraphicsAttributes:
        // CSI ? 2 ; 0 ; width ; height S: the largest sixel image the terminal shows.
        if (p.size() == 4 && p[0] == 2 && p[1] == 0) {
            replies.sixelMaxWidth = p[2];
            replies.sixelMaxHeight = p[3];
        }
        break;
    case TerminalReply::Kind::KittyGraphics: {
        // "i=31;OK" for our query; an error reply carries a message instead.
        const auto semicolon = reply.payload.find(';');
        const std::string keys = reply.payload.substr(0, semicolon);
        bool ours = false;
        size_t start = 0;
        while (start <= keys.size()) {
            const size_t comma = std::min(keys.find(',', start), keys.size());
            if (keys.compare(start, comma - start, "i=31") == 0) ours = true;
            start = comma + 1;
        }
        if (!ours) break;
        replies.kittyGraphicsSeen = true;
        replies.kittyGraphicsOk = semicolon != std::string::npos && reply.payload.substr(semicolon + 1) == "OK";
        break;
    }
    case TerminalReply::Kind::Other: break;
    }
}

CellSize cellSizeOf(const TerminalReplies& replies, const WindowSize& window) {
    if (plausibleCell(replies.cellWidth, replies.cellHeight)) return {replies.cellWidth, replies.cellHeight};
    if (window.rows > 0 && window.cols > 0) {
        const int w = window.pixelWidth / window.cols, h = window.pixelHeight / window.rows;
        if (plausibleCell(w, h)) return {w, h};
        const int tw = replies.textAreaWidth / window.cols, th = replies.textAreaHeight / window.rows;
        if (plausibleCell(tw, th)) return {tw, th};
    }
    return {};
}

// The rule table. Multiplexers come first: they answer the queries for
// themselves (tmux 3.3 says "?1;2c", no sixel) and do not pass the kitty
// protocol through, so an outer terminal's KITTY_WINDOW_ID inherited by a
// shell in tmux must not count. Terminals that may print unknown escape
// sequences as text are not asked at all.
const std::vector<CapabilityRule>& capabilityRules() {
    static const std::vector<CapabilityRule> rules = {
        //  name             when                                                              query  kitty              sixel
        {"tmux",           {{&Env::tmux, Test::IsSet, {}}, {&Env::termProgram, Test::Equals, "tmux"}, {&Env::term, Test::StartsWith, "tmux"}}, true, Permit::Never, Permit::IfAnswered},
        {"GNU screen",     {{&Env::screenSession, Test::IsSet, {}}, {&Env::term, Test::StartsWith, "screen"}}, true, Permit::Never, Permit::Never},
        {"no TERM",        {{&Env::term, Test::IsEmpty, {}}},                                           false, Permit::Never,      Permit::Never},
        {"dumb terminal",  {{&Env::term, Test::Equals, "dumb"}},                                        false, Permit::Never,      Permit::Never},
        {"Linux console",  {{&Env::term, Test::Equals, "linux"}},                                       false, Permit::Never,      Permit::Never},
        // TERM=xterm-kitty is set by kitty alone and survives ssh, where the
        // replies may come too late; kitty has no sixel.
        {"kitty",          {{&Env::term, Test::Equals, "xterm-kitty"}, {&Env::kittyWindowId, Test::IsSet, {}}}, true, Permit::Assumed, Permit::Never},
        {"terminal",       {},                                                                          true,  Permit::IfAnswered, Permit::IfAnswered},
    };
    return rules;
}

const CapabilityRule& ruleFor(const TerminalEnvironment& env) {
    for (const auto& rule : capabilityRules()) {
        if (rule.when.empty()) return rule;
        for (const auto& condition : rule.when)
            if (holds(condition, env)) return rule;
    }
    return capabilityRules().back();
}

std::optional<GraphicsMethod> graphicsOverride(const TerminalEnvironment& env) {
    const std::string& value = env.graphics;
    if (value.empty() || value == "auto") return std::nullopt;
    if (value == "kitty") return GraphicsMethod::Kitty;
    if (value == "sixel") return GraphicsMethod::Sixel;
    if (value == "text") return GraphicsMethod::Text;
    throw std::invalid_argument("MURAVEL_GRAPHICS is '" + value + "'; it must be kitty, sixel, text or auto");
}

TerminalCapabilities detectCapabilities(const TerminalEnvironment& env, const TerminalReplies& replies,
                                        const WindowSize& window, bool sixelBuilt) {
    TerminalCapabilities caps;
    caps.cell = cellSizeOf(replies, window);
    caps.sixelMaxWidth = replies.sixelMaxWidth;
    caps.sixelMaxHeight = replies.sixelMaxHeight;
    if (const auto forced = graphicsOverride(env)) {
        if (*forced == GraphicsMethod::Sixel && !sixelBuilt)
            throw std::invalid_argument("MURAVEL_GRAPHICS is 'sixel' but this build has no sixel output (libsixel was not found)");
        caps.method = *forced;
        caps.reason = "MURAVEL_GRAPHICS";
        return caps;
    }
    const CapabilityRule& rule = ruleFor(env);
    const bool kitty = rule.kitty == Permit::Assumed ? !(replies.kittyGraphicsSeen && !replies.kittyGraphicsOk)
                                                     : rule.kitty == Permit::IfAnswered && replies.kittyGraphicsOk;
    const bool sixel = sixelBuilt && (rule.sixel == Permit::Assumed ||
                                      (rule.sixel == Permit::IfAnswered && reportsSixel(replies.primaryAttributes)));
    caps.method = kitty ? GraphicsMethod::Kitty : sixel ? GraphicsMethod::Sixel : GraphicsMethod::Text;
    caps.reason = std::string(rule.name);
    if (rule.query && !replies.primaryAttributesSeen && !kitty) caps.reason += ", no answer in time";
    return caps;
}

std::string capabilityQueries(const CapabilityRule& rule) {
    std::string queries;
    if (rule.kitty != Permit::Never) queries = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";  // may it show images?
    queries += "\x1b[16t"   // cell size in pixels
               "\x1b[14t";  // text area size in pixels
    if (rule.sixel != Permit::Never) queries += "\x1b[?2;1S";  // largest sixel image
    return queries + "\x1b[c";  // DA1, answered by every terminal
}

} // namespace muravel::host::terminal
