// Whatever a terminal answers to the start-up queries, the program comes to
// a way of showing the graph and, where that is a picture, a picture of a
// bounded size: a terminal that claims a huge cell or text area must not
// make the program allocate and encode a picture the size of a wall. What
// must hold: no fault; the cell size unknown or plausible; a picture at most
// 80 by 25 cells of kMaxCellWidth by kMaxCellHeight and within the sixel limit the
// terminal gave; the picture's bytes made and covering at most the 25 rows.
//
// Input: one byte choosing the terminal (TERM, TERM_PROGRAM and the other
// variables), two little-endian 16-bit words, the window's width and height
// in pixels as the kernel reports them, then the bytes the terminal sends.
#include <array>
#include <variant>

#include "graph/Canvas.h"
#include "hardening/fuzzing/FuzzInputs.h"
#include "host/script/ScriptFrontend.h"
#include "host/terminal/GraphPicture.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/SixelImage.h"
#include "host/terminal/TerminalCapabilities.h"
#include "platform/Pc.h"
#include "shell/ProgramRun.h"

namespace muravel::hardening {

namespace {
using namespace host::terminal;

TerminalEnvironment environmentOf(uint8_t choice) {
    static const std::array<const char*, 8> terms = {"xterm-256color", "xterm-kitty", "xterm", "vt340",
                                                     "tmux-256color", "screen", "foot", "mlterm"};
    static const std::array<const char*, 4> programs = {"", "tmux", "WezTerm", "vscode"};
    TerminalEnvironment env;
    env.term = terms[choice % 8];
    env.termProgram = programs[(choice >> 3) % 4];
    if (choice & 0x20) env.kittyWindowId = "1";
    if (choice & 0x40) env.tmux = "/tmp/tmux-0/default,1,0";
    if (choice & 0x80) env.screenSession = "1.pts-0.host";
    return env;
}
} // namespace

std::string terminalRepliesInput(FuzzInput input) {
    if (input.size() < 5) return {};
    const TerminalEnvironment env = environmentOf(input[0]);
    WindowSize window{25, 80, input[1] | input[2] << 8, input[3] | input[4] << 8};
    KeyDecoder decoder;
    decoder.feed(reinterpret_cast<const char*>(input.data() + 5), input.size() - 5);
    decoder.inputQuiet();
    TerminalReplies replies;
    for (const auto& event : decoder.take())
        if (const auto* reply = std::get_if<TerminalReply>(&event)) noteReply(replies, *reply);
    const TerminalCapabilities caps = detectCapabilities(env, replies, window, sixelAvailable());
    if (caps.cell.known() && (caps.cell.width > 256 || caps.cell.height > 512))
        return "a cell of " + std::to_string(caps.cell.width) + " by " + std::to_string(caps.cell.height);
    if (caps.method == GraphicsMethod::Text) return {};

    // A run of its own: the machine powered on and the run's state (the
    // canvas among it) made new, as for the program's graph screen.
    host::ScriptFrontend keyboard;
    const shell::ProgramRun run(platform::defaultAdapterProfile(), keyboard);
    graph::setScreenMode(platform::GraphMode::Ega640x350);
    graph::drawBox(0, 6, 635, 285, 12);
    graph::drawLine(0, 285, 635, 6, 15);
    const TerminalView view{25, 80, caps.cell, caps.sixelMaxWidth, caps.sixelMaxHeight};
    const bool sixel = caps.method == GraphicsMethod::Sixel;
    const IndexedImage image =
        pictureImage(platform::pc().graphics(), view, sixel ? view.sixelMaxWidth : 0, sixel ? view.sixelMaxHeight : 0);
    const std::string size = std::to_string(image.width) + " by " + std::to_string(image.height);
    if (image.width < 1 || image.height < 1 || image.width > 80 * kMaxCellWidth || image.height > 25 * kMaxCellHeight)
        return "a picture of " + size + " for a cell of " + std::to_string(caps.cell.width) + " by " +
               std::to_string(caps.cell.height);
    if (sixel && ((view.sixelMaxWidth > 0 && image.width > view.sixelMaxWidth) ||
                  (view.sixelMaxHeight > 0 && image.height > view.sixelMaxHeight)))
        return "a picture of " + size + " beyond the terminal's sixel limit";
    if (image.pixels.size() != size_t(image.width) * size_t(image.height)) return "a picture of " + size + " with other pixels";
    const PictureOutput out = sixel ? sixelPicture(platform::pc().graphics(), view) : kittyPicture(platform::pc().graphics(), view);
    if (out.bytes.empty() || out.coveredRows < 0 || out.coveredRows > 25)
        return "the picture's bytes cover " + std::to_string(out.coveredRows) + " rows";
    return {};
}

} // namespace muravel::hardening
