#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace muravel::plot {

// A picture as plain values: what a renderer draws, in the order given, on a
// canvas width x height units (pixels of a PNG), y downward. Every layout of
// this folder ends in one, so that any 2-D library (Cairo here, a browser's
// canvas elsewhere) draws the same picture from it.

struct Colour {
    double r = 0.0, g = 0.0, b = 0.0;  // 0 to 1
    double alpha = 1.0;

    static Colour hex(uint32_t rgb, double alpha = 1.0) {
        return {double((rgb >> 16) & 0xFF) / 255.0, double((rgb >> 8) & 0xFF) / 255.0, double(rgb & 0xFF) / 255.0,
                alpha};
    }
    friend bool operator==(const Colour&, const Colour&) = default;
};

struct Vec {
    double x = 0.0, y = 0.0;
};

// A stroke: its colour and width, and a dash pattern of on and off lengths
// (none for a solid line).
struct Pen {
    Colour colour;
    double width = 1.0;
    std::vector<double> dashes;
};

// Lines through the points in turn; closed and filled when fill is given.
struct PathShape {
    std::vector<Vec> points;
    bool closed = false;
    bool stroked = true;
    Pen pen;
    bool filled = false;
    Colour fill;
};

struct CircleShape {
    Vec centre;
    double radius = 1.0;
    bool stroked = true;
    Pen pen;
    bool filled = false;
    Colour fill;
};

enum class HAlign : uint8_t { Left, Centre, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

// One line of text whose box is aligned on `at`: Left puts its left edge
// there, Top its top. Turned by the angle (degrees, counterclockwise as seen)
// about `at`.
struct TextShape {
    Vec at;
    std::string text;  // UTF-8
    double size = 12.0;  // the font's size, canvas units
    bool bold = false;
    Colour colour;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    double angle_deg = 0.0;
};

// What a shape stands for, so that a test can find the curves, the frame or
// the labels of a picture by their role instead of by their looks.
enum class Role : uint8_t {
    Decoration,
    Frame,      // the plot area's border
    Grid,
    Curve,      // data, which must lie inside the frame
    TickLabel,
    AxisTitle,
    Title,
    Legend,
    Mode,       // a room mode's mark and label
    Wall,
    Source,     // a speaker's symbol
    Seat,
    Dimension,  // a distance written along a line
    MapCell,    // a heat map's cell
    ColourScale,
};

struct Shape {
    enum class Kind : uint8_t { Path, Circle, Text } kind = Kind::Path;
    Role role = Role::Decoration;
    PathShape path;
    CircleShape circle;
    TextShape text;
};

struct Drawing {
    double width = 0.0, height = 0.0;
    Colour background = Colour::hex(0xFFFFFF);
    std::vector<Shape> shapes;

    void add(Role role, PathShape path) {
        Shape s;
        s.kind = Shape::Kind::Path;
        s.role = role;
        s.path = std::move(path);
        shapes.push_back(std::move(s));
    }
    void add(Role role, CircleShape circle) {
        Shape s;
        s.kind = Shape::Kind::Circle;
        s.role = role;
        s.circle = circle;
        shapes.push_back(std::move(s));
    }
    void add(Role role, TextShape text) {
        Shape s;
        s.kind = Shape::Kind::Text;
        s.role = role;
        s.text = std::move(text);
        shapes.push_back(std::move(s));
    }
    // A straight line.
    void line(Role role, Vec a, Vec b, const Pen& pen) {
        PathShape p;
        p.points = {a, b};
        p.pen = pen;
        add(role, std::move(p));
    }
    // A rectangle, stroked and or filled.
    void rect(Role role, double x, double y, double w, double h, const Pen* pen, const Colour* fill) {
        PathShape p;
        p.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        p.closed = true;
        p.stroked = pen != nullptr;
        if (pen) p.pen = *pen;
        p.filled = fill != nullptr;
        if (fill) p.fill = *fill;
        add(role, std::move(p));
    }
};

// How wide a line of text is, in canvas units, at a font size: the renderer's
// own measure, or textWidthEstimate where none is at hand.
using TextWidth = double (*)(const std::string& text, double size, bool bold);

// A generous estimate for the sans-serif font the pictures use: the layout
// leaves room by it when no renderer measures.
double textWidthEstimate(const std::string& text, double size, bool bold);

} // namespace muravel::plot
