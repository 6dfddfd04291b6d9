// The program in a web page. The PC and the program run in WebAssembly; the
// page's script (page/frontend.js) shows the screen on a canvas and hands in
// the keys. The program's own blocking key wait stays as it is: Asyncify
// unwinds the call stack there and rewinds it when the page has a key.
//
// What crosses to the page is a handful of calls: the screen (cells, glyphs
// and palette, or the graph's pixels), the cursor, a key press, a print job,
// and the settings file in and out.
#include <emscripten.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "host/web/KeyTable.h"
#include "host/window/ScreenImage.h"
#include "platform/AdapterProfile.h"
#include "platform/Font.h"
#include "platform/Pc.h"
#include "platform/TextFiles.h"
#include "platform/TextScreen.h"
#include "platform/PrinterStatus.h"
#include "printer/SettingsFile.h"
#include "printjob/PageImage.h"
#include "printjob/PrintJobReader.h"
#include "shell/MainMenu.h"
#include "shell/ProgramRun.h"

// The page's side, in frontend.js.
EM_ASYNC_JS(void, muravel_js_wait_for_key, (), { await Module.muravelPage.keyArrived(); });
EM_JS(void, muravel_js_present, (), { Module.muravelPage.present(); });
EM_JS(void, muravel_js_print_job, (int port, const uint8_t* bytes, int length, int pageWidth, int pageHeight,
                                   const uint8_t* pagePixels, int pages),
      { Module.muravelPage.printJob(port, bytes, length, pageWidth, pageHeight, pagePixels, pages); });
EM_JS(void, muravel_js_settings_saved, (const uint8_t* bytes, int length),
      { Module.muravelPage.settingsSaved(bytes, length); });
EM_JS(void, muravel_js_status, (const char* text), { Module.muravelPage.status(UTF8ToString(text)); });
EM_JS(void, muravel_js_ended, (int code, const char* message), { Module.muravelPage.ended(code, UTF8ToString(message)); });

namespace muravel::host::web {

namespace {

// What the page's script reads of the screen, every field 32 bits wide.
struct WebScreen {
    int32_t version = 0;
    int32_t graphics = 0;     // 0 the text mode, 1 a graphics mode
    int32_t width = 0;        // the picture's pixels: 80x25 cells, or the mode's size
    int32_t height = 0;
    int32_t cellWidth = 0;    // the text mode's glyph cell
    int32_t cellHeight = 0;
    int32_t cursorVisible = 0;
    int32_t cursorRow = 0;    // 0-based
    int32_t cursorColumn = 0;
    int32_t cursorFirst = 0;  // scan lines of the cell the cursor covers
    int32_t cursorLast = 0;
    int32_t colourCount = 0;  // graphics: the palette's size (16 or 2)
    uint32_t palette[16] = {};  // 0xRRGGBB by colour number
    int32_t cells = 0;        // text: 2000 (character, attribute) byte pairs
    int32_t glyphs = 0;       // text: 256 x cellHeight scan lines of 16 bits, leftmost pixel highest
    int32_t pixels = 0;       // graphics: width x height colour numbers
};

// The printer ports of the page: each takes every byte as a ready printer
// would, and what a port got by the next key wait is one print job.
class PagePrinters final : public platform::PrinterService {
public:
    uint8_t printByte(uint8_t printer, uint8_t byte) override {
        if (printer > 2) return platform::PrinterStatus::noPrinter().bits;
        jobs_[printer].push_back(char(byte));
        return platform::PrinterStatus::ready().bits;
    }
    // Hands every finished job to the page: its bytes for the download, and
    // the first sheet it prints as a picture.
    void endJobs() {
        for (int port = 0; port < 3; ++port) {
            std::string& job = jobs_[size_t(port)];
            if (job.empty()) continue;
            const printjob::PrintJob read = printjob::readPrintJob(job);
            printjob::PageImage page;
            // A picture past this many pixels (a page that claims to be
            // metres long) is not drawn; the download still has every byte.
            constexpr uint64_t kMaxPagePixels = 64ull << 20;
            if (!read.pages.empty() && printjob::pageImagePixels(read.pages.front()) <= kMaxPagePixels)
                page = printjob::pageImage(read.pages.front());
            muravel_js_print_job(port + 1, reinterpret_cast<const uint8_t*>(job.data()), int(job.size()), page.width,
                                 page.height, page.pixels.data(), int(read.pages.size()));
            job.clear();
        }
    }

private:
    std::array<std::string, 3> jobs_;
};

// The settings file lives in the page's memory file system; the page keeps
// it in the browser's storage. Every key wait looks whether the program has
// written it anew.
class SettingsWatch {
public:
    void remember() { current(known_); }
    void check() {
        std::string now;
        if (!current(now) || now == known_) return;
        known_ = now;
        muravel_js_settings_saved(reinterpret_cast<const uint8_t*>(now.data()), int(now.size()));
    }

private:
    static bool current(std::string& contents) {
        bool more = false;
        contents.clear();
        return platform::readFileStart(printer::kSettingsFileName, 1 << 16, contents, more).ok;
    }
    std::string known_;
};

class PageFrontend final : public platform::Frontend {
public:
    void waitForKey(platform::Pc& pc) override {
        printers.endJobs();
        settings.check();
        deliver(pc);
        while (!pc.keyWaiting()) {
            muravel_js_present();
            muravel_js_wait_for_key();
            deliver(pc);
        }
        tellNoPrinter(pc);
    }
    void pollKeys(platform::Pc& pc) override { deliver(pc); }

    void type(const std::vector<platform::PcKey>& keys) { queued_.insert(queued_.end(), keys.begin(), keys.end()); }

    PagePrinters printers;
    SettingsWatch settings;

private:
    // P on the graph with no printer set up, which the PC ignores, is told
    // on the page, outside the PC's screen.
    static void tellNoPrinter(platform::Pc& pc) {
        if (!pc.inGraphicsMode() || shell::runState().printer.configured) return;
        const uint8_t character = uint8_t(pc.peekWord(0x40, pc.peekWord(0x40, 0x1A)));
        if (character == 'P' || character == 'p') muravel_js_status("No printer set up: M, then 8 sets one up.");
    }

    void deliver(platform::Pc& pc) {
        // A full buffer drops the key, as the PC's did.
        while (!queued_.empty()) {
            pc.pushKey(queued_.front().character, queued_.front().scan);
            queued_.pop_front();
        }
    }
    std::deque<platform::PcKey> queued_;
};

// The page's file system starts with a file mode mask that takes every
// permission away, so a file written could not be read back; it gets the
// mask a Linux user has.
void useUsualFileMask() { umask(022); }

PageFrontend& frontend() {
    static PageFrontend instance;
    return instance;
}

WebScreen gScreen;
std::vector<platform::TextCell> gCells;
std::vector<uint16_t> gGlyphs;
const platform::CharacterSet* gGlyphSet = nullptr;

void fillText(const platform::Pc& pc) {
    const platform::CharacterSet& set = pc.profile().monochromeController() ? platform::font9x16() : platform::font8x16();
    if (gGlyphSet != &set) {
        gGlyphs.resize(size_t(256) * size_t(set.cellHeight));
        for (int code = 0; code < 256; ++code)
            for (int y = 0; y < set.cellHeight; ++y) gGlyphs[size_t(code * set.cellHeight + y)] = set.row(uint8_t(code), y);
        gGlyphSet = &set;
    }
    gCells = platform::visibleTextCells(pc);
    gScreen.cellWidth = set.cellWidth;
    gScreen.cellHeight = set.cellHeight;
    gScreen.width = window::kTextColumns * set.cellWidth;
    gScreen.height = window::kTextRows * set.cellHeight;
    // The BIOS shapes are set for the adapter's own cell: 14 lines on the
    // monochrome adapters, 8 on the colour ones.
    const int adapterCell = pc.profile().monochromeController() ? 14 : 8;
    const window::CursorLines lines =
        window::cursorLines(pc.cursorStartLine(), pc.cursorEndLine(), adapterCell, set.cellHeight);
    gScreen.cursorVisible = lines.visible && pc.cursorRow() < window::kTextRows && pc.cursorColumn() < window::kTextColumns;
    gScreen.cursorRow = pc.cursorRow();
    gScreen.cursorColumn = pc.cursorColumn();
    gScreen.cursorFirst = lines.first;
    gScreen.cursorLast = lines.last;
    for (int n = 0; n < 16; ++n) gScreen.palette[n] = platform::kPcPalette[size_t(n)];
    gScreen.cells = int32_t(reinterpret_cast<uintptr_t>(gCells.data()));
    gScreen.glyphs = int32_t(reinterpret_cast<uintptr_t>(gGlyphs.data()));
    gScreen.pixels = 0;
}

void fillGraphics(const platform::Pc& pc) {
    const platform::PixelScreen& screen = pc.graphics();
    gScreen.width = screen.width;
    gScreen.height = screen.height;
    gScreen.cursorVisible = 0;
    gScreen.colourCount = screen.colourCount == 2 ? 2 : 16;
    for (int n = 0; n < 16; ++n) gScreen.palette[n] = platform::displayedColour(screen, uint8_t(n));
    gScreen.pixels = int32_t(reinterpret_cast<uintptr_t>(screen.pixels.data()));
    gScreen.cells = gScreen.glyphs = 0;
}

} // namespace

} // namespace muravel::host::web

using namespace muravel;
using namespace muravel::host::web;

extern "C" {

// Runs the program from power-on with an adapter (a name of --adapter; an
// unknown one is the default). Returns when the program has ended; the page
// is told how, and may start it again.
EMSCRIPTEN_KEEPALIVE void muravel_web_run(const char* adapter) {
    useUsualFileMask();
    const auto found = platform::findAdapterProfile(adapter ? adapter : "vga");
    const platform::AdapterProfile profile = found ? *found : platform::defaultAdapterProfile();
    PageFrontend& page = frontend();
    page.settings.remember();
    shell::RunEnd end;
    {
        shell::ProgramRun run(profile, page, &page.printers);
        try {
            end = run.run(shell::runProgram);
        } catch (const std::exception& error) {
            end = {shell::RunEnd::Kind::Fatal, 0, error.what(), 0};
        }
        page.printers.endJobs();
        page.settings.check();
    }
    const bool fatal = end.kind == shell::RunEnd::Kind::Fatal;
    const int code = end.kind == shell::RunEnd::Kind::Exited ? end.exitCode : fatal ? 1 : 0;
    const std::string message = fatal ? end.message : std::string();
    muravel_js_present();
    muravel_js_ended(code, message.c_str());
}

// The screen as it is now; the pointers stay good until the program runs on.
EMSCRIPTEN_KEEPALIVE const WebScreen* muravel_web_screen() {
    const platform::Pc& machine = platform::pc();
    gScreen.version = int32_t(machine.screenVersion());
    gScreen.graphics = machine.inGraphicsMode() ? 1 : 0;
    if (gScreen.graphics) fillGraphics(machine);
    else fillText(machine);
    return &gScreen;
}

// A key press: the browser's code of the physical key, what the layout
// makes of it, and the modifiers (bit 0 Shift, 1 Ctrl, 2 Alt, 3 AltGr, 4 Num
// Lock). Answers whether the PC got a key, so that the page keeps the browser
// from acting on it too.
EMSCRIPTEN_KEEPALIVE int muravel_web_key(const char* code, const char* key, int modifiers) {
    const Modifiers held{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0, (modifiers & 8) != 0,
                         (modifiers & 16) != 0};
    const auto keys = keysOfPress(code, key, held);
    frontend().type(keys);
    return keys.empty() ? 0 : 1;
}

// The screen's text as 25 lines of UTF-8 and its attributes as 25 lines of
// hexadecimal bytes, for copying out and for tests.
EMSCRIPTEN_KEEPALIVE const char* muravel_web_screen_text() {
    static std::string text;
    text = platform::screenText(platform::pc()) + "\n" + platform::screenAttributes(platform::pc());
    return text.c_str();
}

// The settings file as the browser kept it, written before the program
// starts. Answers 0 when it cannot be written.
EMSCRIPTEN_KEEPALIVE int muravel_web_put_settings(const uint8_t* bytes, int length) {
    useUsualFileMask();
    const std::string contents(reinterpret_cast<const char*>(bytes), size_t(length));
    return platform::replaceWholeFile(printer::kSettingsFileName, contents).ok ? 1 : 0;
}

// Forgets the settings file: the page has removed it from the browser's
// storage, and the next run starts without it.
EMSCRIPTEN_KEEPALIVE void muravel_web_forget_settings() { std::remove(std::string(printer::kSettingsFileName).c_str()); }

} // extern "C"
