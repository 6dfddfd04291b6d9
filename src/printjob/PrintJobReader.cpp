/*
 * Interprets the bytes sent to a printer, in PCL or ESC/P, and rebuilds the pages as dot bitmaps,
 * with notes on what was not drawn. The reader makes one forward pass: plain bytes go to control,
 * ESC sequences to the handler of the page's language, which the first such command on the page
 * decides. Both handlers move one shared cursor and mark the page; endPage then moves the finished
 * page into the job and resets the per-page state. Command data must be consumed even when it is
 * not drawn, or its bytes would be read as text and commands.
 */
#include "printjob/PrintJobReader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>

namespace muravel::printjob {

// Rows are stored only as far as they hold ink, so anything beyond the stored rows and bytes reads
// as paper. The leftmost dot of a byte is its highest bit: x = 10 is byte 1, mask 0x20.
bool PrintedPage::dot(int x, int y) const {
    if (x < 0 || y < 0 || y >= int(rows.size())) return false;
    const auto& row = rows[size_t(y)];
    const size_t byte = size_t(x / 8);
    return byte < row.size() && (row[byte] & (0x80 >> (x % 8))) != 0;
}

void PrintedPage::setDot(int x, int y) {
    if (x < 0 || y < 0 || x >= kMaxPageDots || y >= kMaxPageDots) return;
    if (int(rows.size()) <= y) rows.resize(size_t(y) + 1);
    auto& row = rows[size_t(y)];
    if (int(row.size()) <= x / 8) row.resize(size_t(x / 8) + 1);
    row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
}

// Merges whole bytes, so x is rounded down to a multiple of 8. The bytes are ORed in, which keeps
// ink that is already there.
void PrintedPage::orRow(int y, int x, std::string_view bytes) {
    if (y < 0 || y >= kMaxPageDots || x < 0 || x >= kMaxPageDots) return;
    const size_t first = size_t(x / 8);
    const size_t count = std::min(bytes.size(), size_t(kMaxPageDots / 8) - first);
    // Trailing blank bytes are not stored, and a wholly blank row allocates nothing.
    size_t last = count;
    while (last > 0 && bytes[last - 1] == 0) --last;
    if (last == 0) return;
    if (int(rows.size()) <= y) rows.resize(size_t(y) + 1);
    auto& row = rows[size_t(y)];
    if (row.size() < first + last) row.resize(first + last);
    for (size_t i = 0; i < last; ++i) row[first + i] |= uint8_t(bytes[i]);
}

namespace {

constexpr uint8_t ESC = 0x1B;
// Positions are kept in 1/21600 inch, which every dot pitch of both
// languages divides: 1/60 to 1/600 inch, and the 1/216 inch line feed.
constexpr long kUnitsPerInch = 21600;
constexpr long kSixthOfAnInch = kUnitsPerInch / 6;

// Serves for one job, since read moves the result out. The input is a view, so the caller's bytes
// must stay alive until read returns.
class Reader {
public:
    Reader(std::string_view bytes, ReadOptions options) : in_(bytes), options_(options) {}

    PrintJob read() {
        while (at_ < in_.size() && job_.refused.empty()) {
            const uint8_t c = uint8_t(in_[at_++]);
            if (c == ESC) escape();
            else control(c);
        }
        // Content after the last form feed still makes a page. The test of refused keeps endPage
        // from being tried again once the page limit has stopped the loop.
        if (pageMarked_ && job_.refused.empty()) {
            note("the job ends without ending its last page (no form feed)");
            endPage();
        }
        // Notes come out sorted by their text, each once with its count, not in the order they
        // were met.
        for (const auto& [text, count] : notes_)
            job_.notes.push_back(count > 1 ? text + " (" + std::to_string(count) + " times)" : text);
        return std::move(job_);
    }

private:
    using Language = PrintedPage::Language;

    void note(const std::string& text) { ++notes_[text]; }
    // Pages count from 1 and the one being built is not yet in job_.pages, hence the + 1; an
    // onlyPage of 0 keeps the dots of every page.
    bool keepsDots() const { return options_.onlyPage == 0 || job_.pages.size() + 1 == options_.onlyPage; }
    static std::string hex(uint8_t c) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%02Xh", c);
        return buffer;
    }
    static std::string shown(uint8_t c) { return c >= 0x21 && c < 0x7F ? std::string(1, char(c)) : hex(c); }

    std::optional<uint8_t> next() {
        if (at_ >= in_.size()) return std::nullopt;
        return uint8_t(in_[at_++]);
    }
    // Returns what is left when the job is shorter than count, so callers must go by the size of
    // the result. A negative count takes nothing.
    std::string_view take(long count) {
        if (count < 0) count = 0;
        const size_t n = std::min(size_t(count), in_.size() - at_);
        if (n < size_t(count)) note("the job ends inside the data of a command");
        const std::string_view data = in_.substr(at_, n);
        at_ += n;
        return data;
    }

    // Control codes mean the same to both printers, but for the line feed:
    // an ESC/P printer also returns the carriage with it.
    void control(uint8_t c) {
        switch (c) {
        case 0x0C: endPage(); break;
        case 0x0D: x_ = 0; break;
        case 0x0A:
            y_ += lineSpacing_;
            if (language_ == Language::EscP) x_ = 0;
            // A line feed marks the page even without ink, so a job that ends after blank lines
            // still yields a last page.
            pageMarked_ = true;
            break;
        case 0x00: case 0x07: case 0x08: case 0x09: case 0x0B: case 0x0E: case 0x0F: case 0x11: case 0x12:
        case 0x13: case 0x14: case 0x18: case 0x7F:
            break;
        default:
            note("text is not drawn");
            pageMarked_ = true;
            break;
        }
    }

    // The limit is tested before the page is stored, and setting refused ends the loop in read. A
    // page is added even when nothing has marked it, so two form feeds in a row give a blank page.
    void endPage() {
        if (job_.pages.size() >= kMaxPages) {
            job_.refused = "the job holds more than " + std::to_string(kMaxPages) + " pages";
            return;
        }
        // A page that is not wanted keeps its size, not its dots.
        if (options_.onlyPage != 0 && job_.pages.size() + 1 != options_.onlyPage) page_.rows = {};
        job_.pages.push_back(std::move(page_));
        page_ = {};
        pageMarked_ = false;
        // The next page picks its language afresh, while line spacing, resolution and compression
        // carry over to it.
        language_ = Language::None;
        rasterActive_ = false;
        x_ = y_ = 0;
    }

    void escape() {
        if (at_ >= in_.size()) {
            note("the job ends inside a command");
            return;
        }
        const uint8_t c = uint8_t(in_[at_]);
        // ESC before a control code (the page end ESC FF): the printer takes
        // the control code on its own.
        if (c < 0x20) return;
        if (language_ == Language::None) language_ = languageOf(c);
        ++at_;
        if (language_ == Language::Pcl) pclEscape(c);
        else escpEscape(c);
    }

    // Called before the command byte is consumed, so at_ + 1 is the byte after it. ESC * exists in
    // both languages: PCL follows it with a group character such as r (72h), ESC/P with a mode
    // number such as 4.
    Language languageOf(uint8_t c) const {
        const uint8_t after = at_ + 1 < in_.size() ? uint8_t(in_[at_ + 1]) : 0;
        if (c == '*' && after >= 0x60 && after <= 0x7E) return Language::Pcl;
        if (c == 'E' || c == '&' || c == '(' || c == ')' || c == '%' || c == '9' || c == '=') return Language::Pcl;
        return Language::EscP;
    }

    // ---- PCL ----

    void pclEscape(uint8_t c) {
        if (c >= 0x21 && c <= 0x2F) {
            pclParameterized(c);
        } else if (c == 'E') {  // printer reset: a marked page comes out
            // Without this test, a reset that follows a form feed would add a blank page.
            if (pageMarked_) endPage();
            resolution_ = 75;
            compression_ = 0;
            rasterActive_ = false;
            lineSpacing_ = kSixthOfAnInch;
        } else {
            note("PCL command ESC " + shown(c) + " is ignored");
        }
    }

    // Splits a combined sequence into single commands. In ESC *b2m5W the lower-case m says that
    // another value follows, and is passed on as M with 2; the capital W ends the sequence with 5,
    // and at_ then stands on the first of its 5 data bytes.
    void pclParameterized(uint8_t family) {
        uint8_t group = 0;
        if (at_ < in_.size() && uint8_t(in_[at_]) >= 0x60 && uint8_t(in_[at_]) <= 0x7E) group = uint8_t(in_[at_++]);
        for (;;) {
            bool negative = false;
            long value = 0;
            if (at_ < in_.size() && (in_[at_] == '+' || in_[at_] == '-')) negative = in_[at_++] == '-';
            while (at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9') {
                // The cap keeps the next step, at most 999999999, within a 32-bit long.
                value = std::min(value * 10 + (in_[at_++] - '0'), 99999999L);
            }
            if (at_ < in_.size() && in_[at_] == '.') {
                ++at_;
                while (at_ < in_.size() && in_[at_] >= '0' && in_[at_] <= '9') ++at_;
            }
            if (negative) value = -value;
            const std::optional<uint8_t> parameter = next();
            if (!parameter) {
                note("the job ends inside a command");
                return;
            }
            const bool more = *parameter >= 0x60 && *parameter <= 0x7E;
            if (!more && !(*parameter >= 0x40 && *parameter <= 0x5E)) {
                note("a malformed PCL command is ignored");
                // The unexpected byte goes back to be read as ordinary input, since it may be the
                // ESC of the next command.
                --at_;
                return;
            }
            pclCommand(family, group, uint8_t(more ? *parameter - 0x20 : *parameter), value);
            if (!more) return;
        }
    }

    void pclCommand(uint8_t family, uint8_t group, uint8_t parameter, long value) {
        const std::string name = std::string("ESC ") + char(family) + (group ? std::string(1, char(group)) : "") + "#" +
                                 char(parameter);
        if (family == '*' && group == 't' && parameter == 'R') return setResolution(value);
        if (family == '*' && group == 'r' && parameter == 'A') return startRaster(value == 1);
        if (family == '*' && group == 'r' && (parameter == 'B' || parameter == 'C')) {
            rasterActive_ = false;
            if (parameter == 'C') compression_ = 0;
            return;
        }
        if (family == '*' && group == 'r' && (parameter == 'S' || parameter == 'T')) return;
        if (family == '*' && group == 'b' && parameter == 'M') {
            compression_ = int(value);
            return;
        }
        if (family == '*' && group == 'b' && parameter == 'Y') {
            if (!rasterActive_) startRaster(false);
            y_ += std::max(0L, value) * (kUnitsPerInch / resolution_);
            // After skipped rows, a delta row builds on a blank row.
            seed_.clear();
            return;
        }
        if (family == '*' && group == 'b' && parameter == 'W') return rasterRow(take(value));
        if (parameter == 'W' || (family == '&' && group == 'p' && parameter == 'X')) {
            take(value);
            note("PCL command " + name + " and its data are not drawn");
            return;
        }
        note("PCL command " + name + " is ignored");
    }

    void setResolution(long value) {
        static constexpr std::array<long, 6> kResolutions = {75, 100, 150, 200, 300, 600};
        if (rasterActive_) return;  // the printer keeps it until the raster graphic ends
        const auto found = std::find(kResolutions.begin(), kResolutions.end(), value);
        if (found != kResolutions.end()) {
            resolution_ = int(value);
            return;
        }
        // Takes the next supported density up, or 600 beyond the highest: 120 becomes 150, and
        // 1200 becomes 600.
        const auto higher = std::lower_bound(kResolutions.begin(), kResolutions.end(), std::max(value, 75L));
        resolution_ = higher == kResolutions.end() ? 600 : int(*higher);
        note("raster resolution " + std::to_string(value) + " is printed at " + std::to_string(resolution_) + " dpi");
    }

    // The first graphic on a page fixes the page's density, as its bitmap can have only one. A
    // later graphic at another resolution still moves the cursor down but leaves no dots.
    void startRaster(bool atCursor) {
        rasterActive_ = true;
        rasterX_ = atCursor ? x_ : 0;
        seed_.clear();
        pageMarked_ = true;
        if (page_.dotsPerInchX == 0) {
            page_.language = Language::Pcl;
            page_.dotsPerInchX = page_.dotsPerInchY = resolution_;
        }
        rasterDrawn_ = page_.dotsPerInchX == resolution_;
        if (!rasterDrawn_) note("a raster graphic at another resolution than the first on its page is not drawn");
    }

    void rasterRow(std::string_view data) {
        if (!rasterActive_) startRaster(false);
        // At 300 dpi a row is 72 units high; the dots are square, so the same number serves as the
        // dot width further down.
        const long rowHeight = kUnitsPerInch / resolution_;
        // Below the largest page nothing more is drawn on it (rows only go
        // down): the row is not even unpacked.
        if (y_ / rowHeight >= kMaxPageDots) {
            note("graphics beyond the largest page are cut off");
            y_ += rowHeight;
            return;
        }
        // A row is never longer than the largest page, however it unpacks.
        constexpr size_t kMaxRowBytes = kMaxPageDots / 8;
        std::string row;
        bool cut = false;
        auto put = [&](std::string_view bytes) {
            const size_t room = kMaxRowBytes - row.size();
            cut |= bytes.size() > room;
            row += bytes.substr(0, room);
        };
        auto repeat = [&](size_t count, char byte) {
            const size_t room = kMaxRowBytes - row.size();
            cut |= count > room;
            row.append(std::min(count, room), byte);
        };
        switch (compression_) {
        case 0: put(data); break;
        case 1:  // run-length: a count less one, then the byte
            // The pair 03h FFh gives four bytes of FFh; a lone last byte is ignored.
            for (size_t i = 0; i + 1 < data.size(); i += 2) repeat(size_t(uint8_t(data[i])) + 1, data[i + 1]);
            break;
        case 2:  // TIFF PackBits
            for (size_t i = 0; i < data.size();) {
                // Control 2 copies the next three bytes, -2 (FEh) repeats the next byte three
                // times, and -128 does nothing.
                const int control = int8_t(data[i++]);
                if (control >= 0) {
                    put(data.substr(i, size_t(control) + 1));
                    i += size_t(control) + 1;
                } else if (control != -128 && i < data.size()) {
                    repeat(size_t(1 - control), data[i++]);
                }
            }
            break;
        case 3: {  // delta row: replacements in the previous row
            row = seed_;
            size_t position = 0;
            for (size_t i = 0; i < data.size();) {
                // The top three bits hold the number of replaced bytes less one, the low five the
                // distance from the end of the last replacement: 22h skips two bytes and replaces
                // the next two.
                const uint8_t command = uint8_t(data[i++]);
                const size_t count = size_t(command >> 5) + 1;
                size_t offset = command & 0x1F;
                // A distance of 31 goes on in further bytes for as long as they are 255: 31, 255,
                // 10 gives 296.
                if (offset == 31)
                    while (i < data.size()) {
                        const uint8_t more = uint8_t(data[i++]);
                        offset += more;
                        if (more != 255) break;
                    }
                position += offset;
                for (size_t k = 0; k < count && i < data.size(); ++k, ++position, ++i) {
                    if (position >= kMaxRowBytes) {
                        // The loop keeps counting past the limit so that the remaining replacement
                        // bytes are consumed and the next command byte is found.
                        cut = true;
                        continue;
                    }
                    if (row.size() <= position) row.resize(position + 1, '\0');
                    row[position] = data[i];
                }
            }
            break;
        }
        default:
            note("PCL raster compression mode " + std::to_string(compression_) + " is not drawn");
            break;
        }
        if (cut) note("graphics beyond the largest page are cut off");
        // Kept whatever the mode, and for undrawn graphics too, since the next row may switch to
        // mode 3 and build on this one.
        seed_ = row;
        if (rasterDrawn_) {
            const long y = y_ / rowHeight;
            // Rounded down to a byte boundary, because orRow places whole bytes.
            const long x = rasterX_ / rowHeight / 8 * 8;
            if (y >= kMaxPageDots || x >= kMaxPageDots) {
                note("graphics beyond the largest page are cut off");
            } else {
                if (keepsDots()) page_.orRow(int(y), int(x), row);
                // The width counts the bytes of the unpacked row, blank ones included, and is kept
                // up even when the dots are not wanted.
                page_.width = std::max(page_.width, int(std::min<long>(kMaxPageDots, x + long(row.size()) * 8)));
                page_.height = std::max(page_.height, int(y) + 1);
            }
        }
        y_ += rowHeight;
    }

    // ---- ESC/P ----

    void escpEscape(uint8_t c) {
        auto argument = [&]() -> long {
            const std::optional<uint8_t> b = next();
            if (!b) note("the job ends inside a command");
            return b.value_or(0);
        };
        switch (c) {
        case '@': lineSpacing_ = kSixthOfAnInch; break;
        case '0': lineSpacing_ = kUnitsPerInch / 8; break;
        case '1': lineSpacing_ = kUnitsPerInch * 7 / 72; break;
        case '2': lineSpacing_ = kSixthOfAnInch; break;
        case '3': lineSpacing_ = argument() * (kUnitsPerInch / 216); break;
        case 'A': lineSpacing_ = argument() * (kUnitsPerInch / 72); break;
        case 'J':
            y_ += argument() * (kUnitsPerInch / 216);
            pageMarked_ = true;
            break;
        case '$': {
            // Read in a statement of its own: within one expression the order of the two argument
            // calls would not be fixed.
            const long low = argument();
            x_ = (low + 256 * argument()) * (kUnitsPerInch / 60);
            break;
        }
        case '\\': {
            const long low = argument();
            // The distance is a signed 16-bit number: F6h FFh is -10, which moves 10/120 inch to
            // the left, but not past the left edge.
            x_ = std::max(0L, x_ + int16_t(uint16_t(low + 256 * argument())) * (kUnitsPerInch / 120));
            break;
        }
        case 'K': bitImage(60); break;
        case 'L':
        case 'Y': bitImage(120); break;
        case 'Z': bitImage(240); break;
        case '*': {
            static const std::map<long, int> kDensities = {{0, 60}, {1, 120}, {2, 120}, {3, 240}, {4, 80}, {6, 90}};
            const long mode = argument();
            const auto density = kDensities.find(mode);
            if (density != kDensities.end()) {
                bitImage(density->second);
            } else {
                const long low = argument();
                const long columns = low + 256 * argument();
                // Modes from 32 up are taken as three bytes per column, the others as one: mode 33
                // with 10 columns skips 30 bytes.
                take(columns * (mode >= 32 ? 3 : 1));
                note("ESC/P bit-image mode " + std::to_string(mode) + " is not drawn");
            }
            break;
        }
        default: note("ESC/P command ESC " + shown(c) + " is ignored"); break;
        }
    }

    // Prints one pass of eight rows, a byte per column with its highest bit on top. The column
    // count comes low byte first: 2Ch 01h is 300 columns, 5 inches at 60 dpi.
    void bitImage(int density) {
        const long low = next().value_or(0);
        const std::optional<uint8_t> high = next();
        if (!high) {
            note("the job ends inside a command");
            return;
        }
        const std::string_view columns = take(low + 256 * *high);
        pageMarked_ = true;
        if (page_.dotsPerInchX == 0) {
            page_.language = Language::EscP;
            page_.dotsPerInchX = density;
            page_.dotsPerInchY = 72;
        }
        const long columnWidth = kUnitsPerInch / density;
        if (page_.dotsPerInchX != density || page_.language != Language::EscP) {
            note("bit-image graphics at another density than the first on its page are not drawn");
            x_ += long(columns.size()) * columnWidth;
            return;
        }
        // Rows are 1/72 inch, or 300 units, so a line feed of 8/72 inch (2400 units) puts the next
        // pass directly below this one.
        const long top = y_ / (kUnitsPerInch / 72);
        const long left = x_ / columnWidth;
        x_ += long(columns.size()) * columnWidth;
        const long right = left + long(columns.size());
        if (top + 8 > kMaxPageDots || right > kMaxPageDots) note("graphics beyond the largest page are cut off");
        if (top >= kMaxPageDots || left >= kMaxPageDots) return;
        for (size_t column = 0; keepsDots() && column < columns.size() && left + long(column) < kMaxPageDots; ++column)
            for (int needle = 0; needle < 8; ++needle)
                if (uint8_t(columns[column]) & (0x80 >> needle)) page_.setDot(int(left + long(column)), int(top) + needle);
        page_.width = std::max(page_.width, int(std::min<long>(kMaxPageDots, right)));
        page_.height = std::max(page_.height, int(std::min<long>(kMaxPageDots, top + 8)));
    }

    std::string_view in_;
    ReadOptions options_;
    size_t at_ = 0;
    PrintJob job_;
    std::map<std::string, int> notes_;

    PrintedPage page_;
    bool pageMarked_ = false;  // something was sent that a sheet comes out for
    Language language_ = Language::None;
    // The cursor, in 1/21600 inch from the top left corner of the page.
    long x_ = 0, y_ = 0;
    long lineSpacing_ = kSixthOfAnInch;

    int resolution_ = 75;
    int compression_ = 0;
    bool rasterActive_ = false;
    bool rasterDrawn_ = true;
    long rasterX_ = 0;
    // The last row unpacked, on which mode 3 builds; empty stands for a blank row.
    std::string seed_;
};

} // namespace

PrintJob readPrintJob(std::string_view bytes, ReadOptions options) { return Reader(bytes, options).read(); }

} // namespace muravel::printjob
