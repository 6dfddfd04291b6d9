#include "host/cli/CurveCompare.h"

#include <cstdlib>
#include <sstream>

#include "graph/Canvas.h"
#include "graph/GraphScreen.h"
#include "model/CurveLayout.h"
#include "numbers/Rounding.h"
#include "platform/Pc.h"

namespace muravel::host {

namespace {

constexpr int kYellow = 14;
// Four pixels drawn, four left, carried on from one line of the curve to the
// next so the dashes run evenly along it.
constexpr uint16_t kDashes = 0xF0F0;
constexpr int kCaptionRow = 23;
constexpr size_t kCaptionWidth = 79;  // column 80 would move the cursor on to the next row

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string withoutTrailingBlanks(const std::string& text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

uint16_t rotatedLeft(uint16_t mask, int by) {
    by &= 15;
    return by == 0 ? mask : uint16_t(mask << by | mask >> (16 - by));
}

} // namespace

RoomOptionTexts comparedRoomOptions(const RoomOptionTexts& first, std::string_view compare) {
    RoomOptionTexts texts = first;
    const struct {
        std::string_view name;
        std::optional<std::string> RoomOptionTexts::*text;
    } settings[] = {
        {"room-height", &RoomOptionTexts::roomHeight}, {"listen", &RoomOptionTexts::listenDistance},
        {"floor", &RoomOptionTexts::floor},            {"side", &RoomOptionTexts::side},
        {"rear", &RoomOptionTexts::rear},              {"resolution", &RoomOptionTexts::resolution},
    };
    const std::string usage = "give NAME=VALUE pairs separated by commas, NAME one of room-height, listen, floor, "
                              "side, rear, resolution (floor=39C,side=70,rear=83D)";
    if (compare.empty()) throw SettingError("--compare " + quoted(compare) + ": " + usage);
    bool given[std::size(settings)] = {};
    size_t start = 0;
    for (;;) {
        const size_t comma = compare.find(',', start);
        const std::string_view pair = compare.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            throw SettingError("--compare " + quoted(compare) + ": " + quoted(pair) + " has no '='; " + usage);
        const std::string_view name = pair.substr(0, equals);
        size_t i = 0;
        while (i < std::size(settings) && settings[i].name != name) ++i;
        if (i == std::size(settings))
            throw SettingError("--compare " + quoted(compare) + ": no setting is named " + quoted(name) + "; " + usage);
        if (given[i]) throw SettingError("--compare " + quoted(compare) + ": " + quoted(name) + " is given twice");
        given[i] = true;
        texts.*settings[i].text = std::string(pair.substr(equals + 1));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return texts;
}

ComputedCurve computeComparedCurve(const RoomOptionTexts& first, std::string_view compare) {
    const RoomOptionTexts texts = comparedRoomOptions(first, compare);
    try {
        return computeCurve(roomSettingsFrom(texts));
    } catch (const SettingError& error) {
        throw SettingError("--compare " + quoted(compare) + ": " + error.what());
    }
}

void writeComparedCsv(std::ostream& out, const ComputedCurve& main, const ComputedCurve& compared) {
    // The single curve's rows, each behind the name of its curve, so the two
    // tables cannot drift apart in their columns.
    bool header = true;
    for (const auto& [name, curve] : {std::pair{"main", &main}, {"compare", &compared}}) {
        std::ostringstream rows;
        writeCurveCsv(rows, *curve);
        std::istringstream in(rows.str());
        std::string line;
        std::getline(in, line);
        if (header) out << "curve," << line << '\n';
        header = false;
        while (std::getline(in, line)) out << name << ',' << line << '\n';
    }
}

std::string comparedCurveCaption(const shell::RoomSettings& compared, const shell::RoomSettings& main, bool colour) {
    std::string caption = colour ? "yellow:" : "dashed:";
    size_t differences = 0;
    // Only what fits on the row: a setting that would not is left out whole.
    const auto add = [&](bool differs, const std::string& text) {
        const std::string piece = (differences == 0 ? " " : ", ") + text;
        if (!differs || caption.size() + piece.size() > kCaptionWidth) return;
        caption += piece;
        ++differences;
    };
    add(compared.roomHeight != main.roomHeight, "height " + std::to_string(compared.roomHeight));
    add(compared.listenDistance != main.listenDistance, "listener " + std::to_string(compared.listenDistance));
    add(compared.floorEntry != main.floorEntry, "floor " + withoutTrailingBlanks(compared.floorEntry));
    add(compared.sideEntry != main.sideEntry, "side " + withoutTrailingBlanks(compared.sideEntry));
    add(compared.rearEntry != main.rearEntry, "rear " + withoutTrailingBlanks(compared.rearEntry));
    add(compared.resolutionName != main.resolutionName, withoutTrailingBlanks(compared.resolutionName));
    if (differences == 0) caption += " the same settings";
    return caption;
}

void drawComparedCurve(const ComputedCurve& compared, const shell::RoomSettings& main) {
    const graph::GraphScale& scale = graph::graphScale();
    const bool colour = platform::pc().graphics().mode == platform::GraphMode::Ega640x350;
    // The colour modes' curve is solid yellow; in the others any colour but 0
    // is the foreground, so the dashes tell the curves apart.
    const int pen = colour ? kYellow : 1;
    uint16_t style = colour ? graph::kSolid : kDashes;
    bool havePrevious = false;
    int previousX = 0, previousY = 0;
    for (const model::SweepPoint& p : compared.points) {
        // Where plotCurvePoint puts the point of this level and frequency.
        const int x = numbers::roundHalfEven(float(model::curveLayoutX(p.logFrequency)) * scale.xScale);
        const int y = numbers::roundHalfEven(float(model::curveLayoutRow(p.level_db)) * scale.yScale);
        if (!havePrevious) {
            if (colour) graph::setPixel(float(x), float(y), pen);
        } else {
            // The lines run left to right, from the previous point, so the
            // pattern goes on where the last line left it.
            graph::drawLine(float(previousX), float(previousY), float(x), float(y), pen, style);
            style = rotatedLeft(style, std::max(std::abs(x - previousX), std::abs(y - previousY)));
        }
        previousX = x;
        previousY = y;
        havePrevious = true;
    }
    if (colour) graph::setTextColour(kYellow);
    graph::locate(kCaptionRow, 1);
    graph::printText(comparedCurveCaption(compared.settings, main, colour), false);
}

} // namespace muravel::host
