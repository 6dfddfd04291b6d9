// The pictures of `muravel room` and `muravel place`, read back from the
// files written: the SVG's paths, the PDF's words (poppler's pdftotext), the
// PNG's pixels; and the seat map's scores against the placement search's.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "host/ProcessLimit.h"
#include "host/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// The expected texts below follow from these figures. The pair stands 0.9 m from the front wall
// and 2.4 m apart, centred in a width of 5.2 m, so the speakers are at x = 1.4 and 3.8. Changing a
// number here changes the labels, the modes and the curve lengths the tests look for.
const std::string kRoom = "room --size 5.2,6.4,2.7 --pair 0.9,2.4,0.95 --seat 2.6,3.9,1.1 --seat 2.6,5.0,1.1 "
                          "--order 8 --absorption floor=carpet,back=heavy-velour";

// A folder for one scope: made by the constructor and removed with its contents by the destructor,
// also when an ASSERT leaves the test early. The process id keeps test processes running side by
// side apart, the counter keeps apart the folders of one process.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("muravel-pictures-" + std::to_string(getpid()) + "-" +
                                            std::to_string(counter()++));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // Gives a string, and / binds tighter than +, so `kRoom + " --plot " + dir / "p.svg"` needs no
    // brackets. The name is not checked, which lets callers put further options behind it, as in
    // `dir / "p.pdf --modes"`.
    std::string operator/(const std::string& name) const { return (path / name).string(); }
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// Read in binary, as PNG and PDF bytes must arrive unchanged. A file that cannot be opened gives
// an empty string, so it is the caller's own expectation that fails.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Standard error is joined to the output, so a tool that is missing or complains shows its message
// in the text a failed expectation prints. The exit status is dropped: callers judge by the text
// alone.
std::string shell(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A box in points with y growing down the page: x0 and y0 are the left and top edges, x1 and y1
// the right and bottom ones.
struct Word {
    double x0, y0, x1, y1;
    std::string text;
};

// The words of a PDF with their boxes, as poppler reads them.
std::vector<Word> pdfWords(const std::string& path) {
    std::vector<Word> words;
    const std::string html = shell("pdftotext -bbox '" + path + "' -");
    // Groups 1 to 4 are the box and group 5 the text. The text may stop at the first "<" because a
    // literal one is written as an entity. The quotes and brackets of the pattern are why the raw
    // string has a delimiter of its own.
    const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    // The iterator refers to `html` and `word` without copying them, so both have to be named
    // variables that outlive the loop.
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[5];
        // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;", and undoing the
        // ampersand first would turn it into "<".
        for (const auto& [entity, c] : {std::pair{"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
                                        {"&amp;", "&"}})
            for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, strlen(entity), c);
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), text});
    }
    return words;
}

// A tick label's value: "+25", "−10" (the minus of print), "0", "300".
bool numberOf(const std::string& text, double& v) {
    std::string t = text;
    // U+2212 takes three bytes in UTF-8, hence substr(3). strtod knows only the ASCII hyphen as a
    // minus sign.
    if (t.rfind("\u2212", 0) == 0) t = "-" + t.substr(3);
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    // The number must use up the whole word: "2.6," from a seat's name stops at the comma and is
    // refused, and so is an empty word, for which strtod would report 0.
    return !t.empty() && end == t.c_str() + t.size();
}

// `points` holds each coordinate pair of the path data in order, without the drawing commands
// between them, so for straight segments it is the list of corners.
struct SvgPath {
    std::string stroke;
    bool closed = false;
    std::vector<std::pair<double, double>> points;
};

// The stroked paths of Cairo's SVG outside its glyph definitions, in canvas
// units (the transform Cairo writes with each is the half scale of points).
std::vector<SvgPath> svgPaths(const std::string& svg) {
    std::vector<SvgPath> paths;
    // Glyph outlines are paths too, and cutting the text at the end of the definitions keeps them
    // out. Without a definitions block the whole text is searched.
    const size_t body = svg.find("</defs>");
    const std::string text = svg.substr(body == std::string::npos ? 0 : body);
    const std::regex path(R"re(<path style="([^"]*)" d="([^"]*)")re");
    const std::regex stroke(R"re(stroke:(rgb\([^)]*\)))re");
    const std::regex pair(R"re(([-0-9.]+) ([-0-9.]+))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
        const std::string style = (*it)[1], d = (*it)[2];
        std::smatch m;
        // A path that is only filled has no rgb stroke in its style and is passed over.
        if (!std::regex_search(style, m, stroke)) continue;
        SvgPath p;
        p.stroke = m[1];
        p.closed = d.find('Z') != std::string::npos;
        for (auto q = std::sregex_iterator(d.begin(), d.end(), pair); q != std::sregex_iterator(); ++q)
            p.points.push_back({std::stod((*q)[1]), std::stod((*q)[2])});
        paths.push_back(p);
    }
    return paths;
}

// The lowest and highest level of each seat in the CSV of the same room.
std::pair<double, double> levelRange(const std::string& arguments) {
    // One range is taken over all rows, whichever seat they belong to. With no data rows the start
    // values come back, 1e300 and -1e300, which no sensible comparison in the callers passes.
    const CommandRun csv = runProgram(arguments + " --csv -");
    std::istringstream in(csv.output);
    std::string line;
    std::getline(in, line);
    double lo = 1e300, hi = -1e300;
    while (std::getline(in, line)) {
        // The level is the last column, so the text after the last comma is enough, whatever the
        // columns before it hold.
        const double v = std::strtod(line.substr(line.rfind(',') + 1).c_str(), nullptr);
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return {lo, hi};
}

// Three bytes a pixel, row after row without padding. Width and height stay 0 when decoding fails,
// so a caller's size check reports a broken picture.
struct Rgb {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGB
};

// Uses libpng's simplified interface, which needs a zeroed png_image with its version set.
// Beginning the read fills in the header, finishing it writes the pixels.
Rgb decodeRgb(const std::string& bytes) {
    Rgb out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    // Set between the two calls, so libpng converts whatever the file holds to RGB. It must
    // precede PNG_IMAGE_SIZE, which works out the buffer's size from the format.
    image.format = PNG_FORMAT_RGB;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) return {};
    out.width = int(image.width);
    out.height = int(image.height);
    return out;
}

} // namespace

// Nothing about the layout is assumed: the frame is found in the picture first, and the curves,
// legend samples and ticks are then told apart by where they lie relative to it.
TEST(RoomPictures, TheSvgsTicksSpanTheBandItsPointsLieInTheFrameAndItsLegendHasASampleForEverySeat) {
    TempDir dir;
    const CommandRun run = runProgram(kRoom + " --plot " + dir / "p.svg");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<SvgPath> paths = svgPaths(fileText(dir / "p.svg"));
    // The frame: the largest closed path in the ink's colour.
    double left = 0, right = 0, top = 0, bottom = 0, area = 0;
    // The choice rests on being closed and on the area of the bounding box, so the frame has to
    // enclose more than any other closed stroke.
    for (const SvgPath& p : paths) {
        if (!p.closed || p.points.size() < 4) continue;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (const auto& [x, y] : p.points) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if ((x1 - x0) * (y1 - y0) > area) area = (x1 - x0) * (y1 - y0), left = x0, right = x1, top = y0, bottom = y1;
    }
    // The default canvas is 1600 by 1000 units, and the frame must cover over 30 % of it, 480000
    // square units. This also stops the test when no frame was found and the area is still 0.
    ASSERT_GT(area, 1600.0 * 1000.0 * 0.3);
    // The seats' colours: Okabe and Ito's blue and vermillion.
    const std::string seatColours[] = {"rgb(0%,44.705882%,69.803922%)", "rgb(83.529412%,36.862745%,0%)"};
    for (const std::string& colour : seatColours) {
        size_t curvePoints = 0, samples = 0;
        for (const SvgPath& p : paths) {
            if (p.stroke != colour) continue;
            // A seat's curve and its legend sample share a colour. Two points starting right of
            // the frame make a sample, anything else in the colour counts as curve and must stay
            // inside the frame.
            if (p.points.size() == 2 && p.points[0].first > right) {
                ++samples;  // the legend's, right of the frame
                continue;
            }
            for (const auto& [x, y] : p.points) {
                ++curvePoints;
                EXPECT_GE(x, left - 0.01);
                EXPECT_LE(x, right + 0.01);
                EXPECT_GE(y, top - 0.01);
                EXPECT_LE(y, bottom + 0.01);
            }
        }
        // log2(300 / 20) is 3.907 octaves, times 24 is 93.8, so steps 0 to 93 fit in the band: 94
        // points. The count holds only while the curve is drawn as straight segments with one
        // coordinate pair a point.
        EXPECT_EQ(curvePoints, 94u) << colour;  // 20 to 300 Hz at 24 points an octave
        EXPECT_EQ(samples, 1u) << colour;
    }
    // The frequency ticks: short upright marks hanging from the frame's
    // bottom, read back as frequencies on a log axis from 20 to 300 Hz.
    std::vector<double> ticks;
    for (const SvgPath& p : paths) {
        if (p.points.size() != 2 || p.closed) continue;
        const auto [x0, y0] = p.points[0];
        const auto [x1, y1] = p.points[1];
        // The axis is inverted here: the share of the width, from 0 at the left to 1 at the right,
        // is the exponent of 300 / 20. A mark 0.594 of the way along reads 20 * 15^0.594 = 100 Hz.
        if (x0 == x1 && std::fabs(y0 - bottom) < 0.01 && y1 > bottom && y1 - bottom < 30.0)
            ticks.push_back(20.0 * std::pow(300.0 / 20.0, (x0 - left) / (right - left)));
    }
    std::sort(ticks.begin(), ticks.end());
    const std::vector<double> want{20, 50, 100, 200, 300};
    ASSERT_EQ(ticks.size(), want.size());
    // The tolerance is relative, 0.02 Hz at 20 and 0.3 Hz at 300, as an equal error in x is an
    // equal ratio on a log axis.
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(ticks[i], want[i], want[i] * 1e-3);
}

// Works from the words' positions: numbers sharing a top edge form a row, numbers sharing a right
// edge a column, and the axes are picked out of these.
TEST(RoomPictures, ThePdfsLabelsSpanTheBandAndTheLevelsAndNameEverySeatAndTheModes) {
    TempDir dir;
    const CommandRun run = runProgram(kRoom + " --plot " + dir / "p.pdf --modes");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string info = shell("pdfinfo '" + dir / "p.pdf" + "'");
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // Half the default canvas of 1600 x 1000, a unit being half a point.
    EXPECT_NE(info.find("Page size:       800 x 500 pts"), std::string::npos) << info;
    const std::vector<Word> words = pdfWords(dir / "p.pdf");
    ASSERT_FALSE(words.empty());
    // The frequency labels: one row below the frame, 20 at its left end and
    // 300 at its right; the level labels a column left of it.
    std::map<double, std::vector<double>> rows, columns;
    for (const Word& w : words) {
        double v;
        if (!numberOf(w.text, v)) continue;
        // Rounding to whole points puts labels of one line under one key despite small differences
        // in their boxes. Levels are grouped by the right edge because labels of different widths,
        // such as "0" and "+25", do not share a left one.
        rows[std::round(w.y0)].push_back(v);
        columns[std::round(w.x1)].push_back(v);
    }
    std::vector<double> frequencies;
    // Numbers from the legend or the caption form rows as well, so a row counts only if it holds
    // both ends of the band. The comparison below also checks the order the words come in.
    for (const auto& [y, values] : rows)
        if (std::find(values.begin(), values.end(), 20.0) != values.end() &&
            std::find(values.begin(), values.end(), 300.0) != values.end())
            frequencies = values;
    EXPECT_EQ(frequencies, (std::vector<double>{20, 50, 100, 200, 300}));
    std::vector<double> levels;
    // The column with the most numbers is taken for the level axis. On a tie the leftmost stays,
    // as the map runs by rising x and the comparison is strict.
    for (const auto& [x, values] : columns)
        if (values.size() > levels.size()) levels = values;
    const auto [lowest, highest] = levelRange(kRoom);
    ASSERT_GE(levels.size(), 4u);
    const double lo = *std::min_element(levels.begin(), levels.end()), hi = *std::max_element(levels.begin(), levels.end());
    // The axis must end at the nearest multiples of 5 that enclose the data: a lowest level of
    // -12.3 needs a bottom label of -15, since -10 would cut it off and -20 would waste a step.
    EXPECT_LE(lo, lowest);
    EXPECT_GT(lo, lowest - 5.0);
    EXPECT_GE(hi, highest);
    EXPECT_LT(hi, highest + 5.0);
    for (double v : levels) EXPECT_EQ(std::fmod(v, 5.0), 0.0) << v;
    std::string all;
    for (const Word& w : words) all += w.text + " ";
    // The mode labels can be worked out by hand as c / 2L at 343 m/s: 343 / 12.8 = 26.8 Hz along
    // the length, 343 / 10.4 = 33.0 across the width and 343 / 5.4 = 63.5 over the height.
    for (const char* want : {"seat 1 at 2.6, 3.9, 1.1 m", "seat 2 at 2.6, 5, 1.1 m", "Frequency (Hz)",
                             "0 dB is one speaker's free field at 1 m", "Room 5.2 x 6.4 x 2.7 m, image order 8",
                             "L1 26.8", "W1 33.0", "H1 63.5"})
        EXPECT_NE(all.find(want), std::string::npos) << want << " in " << all;
}

TEST(RoomPictures, APngIsTheSizeAskedAndEverySeatsColourIsInIt) {
    TempDir dir;
    // The empty option asks for the default size. The last case is an odd width with a tall shape,
    // so a row stride or a scale that suits only round sizes would show.
    for (const auto& [size, w, h] : {std::tuple{"", 1600, 1000}, {" --plot-size 800x500", 800, 500},
                                    {" --plot-size 333x1201", 333, 1201}}) {
        const CommandRun run = runProgram(kRoom + " --plot " + dir / "p.png" + size);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Rgb image = decodeRgb(fileText(dir / "p.png"));
        EXPECT_EQ(image.width, w);
        EXPECT_EQ(image.height, h);
        std::set<uint32_t> colours;
        for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            colours.insert(uint32_t(image.pixels[i]) << 16 | uint32_t(image.pixels[i + 1]) << 8 | image.pixels[i + 2]);
        // The SVG's seat colours as bytes: 0x72 is 114, and 114 / 255 is the 44.705882 % of its
        // green. The match is exact, so blended edge pixels do not count and some pixel must carry
        // the full colour.
        EXPECT_TRUE(colours.count(0x0072B2)) << size;
        EXPECT_TRUE(colours.count(0xD55E00)) << size;
    }
}

TEST(RoomPictures, ThePlanAndTheMapOpenInEveryFormat) {
    TempDir dir;
    const CommandRun run = runProgram(kRoom + " --plan " + dir / "plan.pdf" + " --seat-map " + dir / "map.pdf" +
                                      " --map-step 0.4 --plot-size 1200x800");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string all;
    for (const Word& w : pdfWords(dir / "plan.pdf")) all += w.text + " ";
    // Some of these are derived, not given: 1.4 m is the left speaker's distance from its side
    // wall, 2.6 - 1.2, and 43.6° the angle of the pair seen from the first seat in plan, 2 *
    // atan(1.2 / 3.0).
    for (const char* want : {"FRONT WALL: absorbs 0.1", "back wall: heavy-velour", "floor: carpet", "5.2 m", "6.4 m",
                             "2.7 m", "0.9 m", "1.4 m", "0.95 m", "43.6\u00B0"})
        EXPECT_NE(all.find(want), std::string::npos) << want << " in " << all;
    all.clear();
    for (const Word& w : pdfWords(dir / "map.pdf")) all += w.text + " ";
    EXPECT_NE(all.find("Best: "), std::string::npos) << all;
    EXPECT_NE(all.find("dB, lower is better"), std::string::npos) << all;
    // 1200 x 800 asked for is 600 x 400 points, the same half scale as the plot's.
    for (const char* name : {"plan.pdf", "map.pdf"})
        EXPECT_NE(shell("pdfinfo '" + dir / name + "'").find("600 x 400 pts"), std::string::npos) << name;
    const CommandRun png = runProgram(kRoom + " --plan " + dir / "plan.png --plot-size 640x480");
    ASSERT_EQ(png.exitCode, 0) << png.output;
    const Rgb image = decodeRgb(fileText(dir / "plan.png"));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
    const CommandRun svg = runProgram(kRoom + " --seat-map " + dir / "map.svg --map-step 0.5");
    ASSERT_EQ(svg.exitCode, 0) << svg.output;
    EXPECT_EQ(fileText(dir / "map.svg").rfind("<?xml", 0), 0u);
}

// The map scores a pair of the search by the search's own levels, so its
// scores on the centre line are place's to the last bit, whichever sum place
// takes (in this room, whose side walls absorb alike, the left speaker's at
// the mirrored seats for the right's); with unlike side walls as well.
TEST(RoomPictures, TheSeatMapsScoresAreThoseOfPlaceBitForBit) {
    // The first room has like side walls, the second an unlike left one, so both ways of summing
    // are compared with the map.
    for (const std::string absorption : {"floor=carpet", "floor=carpet,left=0.3"}) {
        TempDir dir;
        // The pair and seat height of a search, fixed; the map's centre line is
        // the search's seats.
        const std::string room = " --size 4,5.5,2.5 --absorption " + absorption + " --order 5 --points-per-octave 12";
        const CommandRun map = runProgram("room" + room + " --pair 0.3,2.6,1.2 --seat 2,2.4,1 --seat-map " +
                                          dir / "map.csv");
        ASSERT_EQ(map.exitCode, 0) << map.output;
        // Front, apart and height are single values, so only the seat moves, and an angle of 0 to
        // 180 degrees shuts out no seat.
        const CommandRun place = runProgram("place" + room + " --front 0.3 --apart 2.6 --height 1.2 --seat-front "
                                            "0.2..5.3 --step 0.1 --seat-height 1 --angle 0..180 --csv -");
        ASSERT_EQ(place.exitCode, 0) << place.output;
        // Both sides are kept as printed text: scores are compared digit for digit, and a seat is
        // found only if both commands print its position alike.
        std::map<std::string, std::string> placeScore;  // seat_front -> score
        {
            std::istringstream in(place.output);
            std::string line;
            std::getline(in, line);
            // The cells are taken by index below, so the order of the columns is checked first.
            ASSERT_EQ(line.rfind("front,apart,height,seat_front,score", 0), 0u) << line;
            while (std::getline(in, line)) {
                std::vector<std::string> cells;
                std::istringstream row(line);
                for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
                placeScore[cells[3]] = cells[4];
            }
        }
        std::istringstream in(fileText(dir / "map.csv"));
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "x,y,score");
        size_t compared = 0, rows = 0;
        while (std::getline(in, line)) {
            ++rows;
            std::vector<std::string> cells;
            std::istringstream row(line);
            for (std::string c; std::getline(row, c, ',');) cells.push_back(c);
            ASSERT_EQ(cells.size(), 3u) << line;
            // x = 2 is the middle of the 4 m width, the one line on which the search places its
            // seats.
            if (cells[0] != "2") continue;
            const auto it = placeScore.find(cells[1]);
            if (it == placeScore.end()) continue;
            EXPECT_EQ(cells[2], it->second) << absorption << ": seat at y = " << cells[1];
            ++compared;
        }
        // Unmatched positions are skipped above, so without this floor the test would pass having
        // compared nothing. The line has 52 positions, 0.2 to 5.3 m in steps of 0.1.
        EXPECT_GE(compared, 40u);
        // Every position 0.2 m clear of the walls, but those within 0.5 m of a speaker.
        size_t kept = 0;
        // Counted in tenths of a metre, with the speakers at x = 2 - 1.3 = 0.7 and 2 + 1.3 = 3.3,
        // both at y = 0.3. The 1e-9 keeps positions exactly 0.5 m away, such as (1.0, 0.7), whose
        // distance may round to just below 0.5.
        for (int i = 2; i <= 38; ++i)
            for (int j = 2; j <= 53; ++j)
                kept += std::hypot(i / 10.0 - 0.7, j / 10.0 - 0.3) >= 0.5 - 1e-9 &&
                        std::hypot(i / 10.0 - 3.3, j / 10.0 - 0.3) >= 0.5 - 1e-9;
        EXPECT_EQ(rows, kept);
    }
}

TEST(RoomPictures, BadPictureOptionsExitWith2AndWriteNothing) {
    // FILE stands for a path in the case's own folder. 0x100 is a width of 0, not a hexadecimal
    // number; 20000x20000 has sides within range but 400 million pixels; and 2.7 m from both side
    // walls leaves nothing of a 5.2 m width.
    const struct {
        std::string options, says;
    } cases[] = {
        {"--plot FILE.gif", "name the picture .svg, .pdf or .png"},
        {"--plot FILE", "name the picture .svg, .pdf or .png"},
        {"--plan FILE.jpeg", "--plan"},
        {"--seat-map FILE.txt", "--seat-map"},
        {"--plot FILE.png --plot-size 0x100", "1 to 20000"},
        {"--plot FILE.png --plot-size 20001x100", "1 to 20000"},
        {"--plot FILE.png --plot-size 100", "WxH"},
        {"--plot FILE.png --plot-size 20000x20000", "million pixels"},
        {"--plot FILE.png --smooth 1/5", "1/3, 1/6, 1/12 or 1/24"},
        {"--seat-map FILE.csv --map-step 0", "--map-step"},
        {"--seat-map FILE.csv --map-step -1", "--map-step"},
        {"--seat-map FILE.csv --min-wall 2.7", "no seat is left"},
        {"--seat-map FILE.csv --metric spread", "spread"},
        {"--seat-map FILE.csv --metric loud", "--metric"},
        {"--map-step 0.2", "--seat-map"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string options = c.options;
        if (const size_t at = options.find("FILE"); at != std::string::npos) options.replace(at, 4, dir / "out");
        // The CSV asked for beside the bad option is valid by itself. That the folder stays empty
        // shows the options are checked before any output is written.
        const CommandRun run = runProgram(kRoom + " --csv " + dir / "levels.csv " + options);
        EXPECT_EQ(run.exitCode, 2) << options << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << options << "\n" << run.output;
        EXPECT_TRUE(fs::is_empty(dir.path)) << options;
    }
}

TEST(RoomPictures, SmoothingChangesThePlotTheCsvAndItsHeadingAlike) {
    const CommandRun plain = runProgram(kRoom + " --csv -");
    const CommandRun smooth = runProgram(kRoom + " --smooth 1/3 --csv -");
    ASSERT_EQ(smooth.exitCode, 0) << smooth.output;
    EXPECT_EQ(plain.output.substr(0, plain.output.find('\n')), "frequency_hz,seat,level_db");
    EXPECT_EQ(smooth.output.substr(0, smooth.output.find('\n')), "frequency_hz,seat,level_db_smoothed_1/3_octave");
    EXPECT_NE(plain.output, smooth.output);
    // The smoothed curve spans less than the raw one.
    const auto [lo, hi] = levelRange(kRoom);
    // An average lies between the smallest and largest value it is taken over, so smoothing can
    // only draw the ends of the range inwards.
    const auto [slo, shi] = levelRange(kRoom + " --smooth 1/3");
    EXPECT_GT(slo, lo);
    EXPECT_LT(shi, hi);
    TempDir dir;
    ASSERT_EQ(runProgram(kRoom + " --smooth 1/6 --plot " + dir / "p.pdf").exitCode, 0);
    std::string all;
    for (const Word& w : pdfWords(dir / "p.pdf")) all += w.text + " ";
    EXPECT_NE(all.find("smoothed to 1/6 octave (power average)"), std::string::npos) << all;
    const CommandRun table = runProgram(kRoom + " --smooth 1/12");
    EXPECT_NE(table.output.find("smoothed to 1/12 octave"), std::string::npos) << table.output;
}

TEST(RoomPictures, PlaceDrawsTheBestBesideTheStartAndRefusesABadStart) {
    TempDir dir;
    const std::string place = "place --size 4,5.5,2.5 --absorption floor=carpet --order 4 --front 0.2..1 --apart "
                              "1.6..2.8 --height 0.8..1.4 --seat-front 2..4.5 --step 0.4 --top 1";
    const CommandRun run = runProgram(place + " --plot " + dir / "p.pdf --start 0.5,2,1,3.3");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The best as the table names it: "   1    0.2    2.8 ..." after the units row.
    std::istringstream table(run.output);
    std::string line;
    // Skips the headings up to the row whose rank is 1; the search stops at the row itself, which
    // `line` then holds.
    while (std::getline(table, line) && line.find("   1 ") != 0) {
    }
    std::istringstream cells(line);
    std::string rank, front, apart, height, seat;
    cells >> rank >> front >> apart >> height >> seat;
    std::string all;
    // The numbers go into the expected sentence as the table printed them, so the picture has to
    // name the same position in the same digits.
    for (const Word& w : pdfWords(dir / "p.pdf")) all += w.text + " ";
    const std::string best = "best: the pair " + front + " m from the front wall, " + apart + " m apart, " + height +
                             " m high, the seat at 2, " + seat + ", 1 m";
    EXPECT_NE(all.find(best), std::string::npos) << best << " in " << all;
    EXPECT_NE(all.find("start: the pair 0.5 m from the front wall, 2 m apart, 1 m high, the seat at 2, 3.3, 1 m"),
              std::string::npos)
        << all;

    // Each fault is about the start or the picture: a start without a plot, three lengths for
    // four, a seat at 6 m in a room 5.5 m long, a stray letter after a number. As the search
    // itself is valid, an empty folder shows that nothing was written before the refusal.
    const struct {
        std::string options, says;
    } refused[] = {
        {" --start 0.5,2,1,3.3", "--plot"},
        {" --plot FILE.png --start 0.5,2,1", "four lengths"},
        {" --plot FILE.png --start 0.5,2,1,6", "outside the room"},
        {" --plot FILE.png --start 0.5,2,1,3.3x", "--start"},
        {" --plot FILE.bmp", ".svg, .pdf or .png"},
        {" --plot FILE.png --plot-size 640x0", "1 to 20000"},
    };
    for (const auto& c : refused) {
        TempDir bad;
        std::string options = c.options;
        if (const size_t at = options.find("FILE"); at != std::string::npos) options.replace(at, 4, bad / "out");
        const CommandRun r = runProgram(place + " --csv " + bad / "p.csv" + options);
        EXPECT_EQ(r.exitCode, 2) << options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << options << "\n" << r.output;
        EXPECT_TRUE(fs::is_empty(bad.path)) << options;
    }
}

// The system's limit of a user's threads lets only some of the map's threads
// start, or none: the others' rows fall to those that do, down to the
// calling thread alone, and the map is the one of an unlimited run.
TEST(RoomPictures, TheSeatMapsThreadsThatCannotStartLeaveTheirRowsToTheOthers) {
    if (geteuid() != 0) GTEST_SKIP() << "a user of its own, for a limit of threads, needs the superuser";
    // A pair of the search's kind, and speakers of no such pair.
    for (const char* speakers : {"--pair 0.5,2,1", "--speaker 1,0.5,1 --speaker 3.2,0.8,1"}) {
        // The reference run gets a full path, the limited runs the bare name "m.csv", which lands
        // in the folder handed to runWithProcessLimit.
        const auto map = [&](const std::string& file) {
            return "room --size 4,5.5,2.5 --order 4 --points-per-octave 12 " + std::string(speakers) +
                   " --seat 2,3,1 --map-step 0.3 --seat-map " + file;
        };
        TempDir unlimited;
        ASSERT_EQ(runProgram(map(unlimited / "m.csv") + " --jobs 1").exitCode, 0);
        const std::string want = fileText(unlimited / "m.csv");
        // An empty or nearly empty reference would make the comparisons below meaningless.
        ASSERT_GT(want.size(), 1000u);
        // Both limits lie far below the 15 jobs asked for. The file must still equal the
        // single-job one byte for byte, so neither the number of threads nor which of them took a
        // row may show in it.
        for (rlim_t processes : {1, 3}) {
            TempDir dir;
            const muravel::test::LimitedRun limited =
                muravel::test::runWithProcessLimit(dir.path, map("m.csv") + " --jobs 15", processes);
            EXPECT_EQ(limited.code, 0) << speakers << ", " << processes << ": " << limited.err;
            EXPECT_EQ(fileText(dir / "m.csv"), want) << speakers << ", " << processes;
        }
    }
}
