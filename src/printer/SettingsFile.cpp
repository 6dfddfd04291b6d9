/*
 * Turns the two-item printer settings file into a port and a printer text, and builds the one line
 * that is written back. Reading takes the start of the file, cuts it at Ctrl-Z and walks it once
 * with a forward-only cursor; the text found is copied out only at the end. Writing builds the
 * whole line first and replaces the file with it in one call. An empty printer text is written as
 * "NULL" and reads back as that word.
 */
#include "printer/SettingsFile.h"

#include <limits>

#include "platform/Pc.h"
#include "platform/TextFiles.h"

namespace muravel::printer {

namespace {

constexpr size_t kMaxPrinterText = 255;
// More than any settings file holds; a longer file is read up to here.
constexpr size_t kReadLimit = 64 * 1024;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// A cursor over text it does not own: the views it returns point into the caller's buffer. peek
// and skip do not check for the end, so atEnd must be false before either is called.
class ItemReader {
public:
    explicit ItemReader(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    void skipBlanks() {
        while (!atEnd() && text_[at_] == ' ') ++at_;
    }
    // A line end is CR LF, or either alone.
    void consumeLineEnd() {
        if (!atEnd() && text_[at_] == '\r') ++at_;
        if (!atEnd() && text_[at_] == '\n') ++at_;
    }
    // The stopping character is left unread, so the caller decides whether to consume it.
    std::string_view takeUntil(auto stop) {
        const size_t start = at_;
        while (!atEnd() && !stop(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }
    char peek() const { return text_[at_]; }
    void skip() { ++at_; }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// The port item as a decimal number: an optional sign and the digits that
// follow; anything that is not such a number, or does not fit in 16 bits,
// reads as 0, a port that prints nothing.
int16_t portValue(std::string_view item) {
    size_t at = 0;
    bool negative = false;
    if (at < item.size() && (item[at] == '+' || item[at] == '-')) negative = item[at++] == '-';
    long value = 0;
    bool digits = false;
    for (; at < item.size() && item[at] >= '0' && item[at] <= '9'; ++at) {
        digits = true;
        value = value * 10 + (item[at] - '0');
        // Tested at each digit so that a long run of digits cannot overflow. 32768 itself passes
        // here because -32768 fits; without the minus sign the test after the loop turns it into
        // 0.
        if (value > 32768) return 0;
    }
    if (!digits) return 0;
    if (negative) value = -value;
    if (value > std::numeric_limits<int16_t>::max()) return 0;
    return int16_t(value);
}

} // namespace

std::optional<SettingsItems> readSettingsItems(std::string_view contents) {
    if (const size_t eof = contents.find('\x1A'); eof != std::string_view::npos) contents = contents.substr(0, eof);
    ItemReader in(contents);
    SettingsItems items;

    in.skipBlanks();
    if (in.atEnd()) return std::nullopt;
    items.port = portValue(in.takeUntil([](char c) { return c == ' ' || c == ',' || isLineEnd(c); }));
    in.skipBlanks();
    // At most one separator is consumed. In "2,," the second comma therefore ends an empty printer
    // text, which still counts as an item.
    if (!in.atEnd() && in.peek() == ',') in.skip();
    else if (!in.atEnd() && isLineEnd(in.peek())) in.consumeLineEnd();

    in.skipBlanks();
    if (in.atEnd()) return std::nullopt;
    std::string_view text;
    if (in.peek() == '"') {
        in.skip();
        // Commas and line ends are kept inside the quotes; without a closing quote the text runs
        // to the end of the contents.
        text = in.takeUntil([](char c) { return c == '"'; });
    } else {
        text = in.takeUntil([](char c) { return c == ',' || isLineEnd(c); });
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    }
    items.printerText = std::string(text.substr(0, kMaxPrinterText));
    return items;
}

std::string settingsLine(int16_t port, std::string_view dpiText) {
    std::string line = port < 0 ? "-" : " ";
    // Widened to int before negating, since 32768 does not fit in int16_t.
    line += std::to_string(port < 0 ? -int(port) : int(port));
    // Port 2 has given three characters by here, blank, 2, blank, which are then padded to 14.
    line += ' ';
    while (line.size() % 14 != 0) line += ' ';
    line += dpiText.empty() ? std::string_view("NULL") : dpiText;
    line += "\r\n";
    return line;
}

SettingsItems readSettingsFile(std::string_view name) {
    std::string contents;
    bool more = false;
    const platform::FileOutcome read = platform::readFileStart(name, kReadLimit, contents, more);
    if (!read.ok) throw platform::FatalError("Cannot read " + std::string(name) + ": " + read.reason);
    const std::optional<SettingsItems> items = readSettingsItems(contents);
    // The length matters only when an item is missing: a longer file whose two items lie within
    // the limit is accepted.
    if (!items) {
        // A Ctrl-Z ends the file's text; past it, the length does not count.
        if (more && contents.find('\x1A') == std::string::npos) throw platform::FatalError(std::string(name) + " is too long to be a printer settings file");
        throw platform::FatalError("Input past end of file in " + std::string(name));
    }
    return *items;
}

std::optional<std::string> writeSettingsFile(std::string_view name, int16_t port, std::string_view dpiText) {
    const platform::FileOutcome written = platform::replaceWholeFile(name, settingsLine(port, dpiText));
    if (written.ok) return std::nullopt;
    return "Cannot write " + std::string(name) + ": " + written.reason;
}

} // namespace muravel::printer
