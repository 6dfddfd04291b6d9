/*
 * Turns a drawing and a plan view into JSON by appending strings, with no JSON library or document
 * tree in between. drawingJson walks the shapes in their stored order and builds each object from
 * small helpers that return either a complete value (colour, point, number) or a run of members
 * without the enclosing braces. Commas and braces therefore belong to the callers, and a change to
 * one helper's punctuation must be matched where it is used. Nothing is kept between calls.
 */
#include "host/web/room/DrawingJson.h"

#include <cmath>
#include <cstdio>

#include "numbers/RealText.h"

namespace muravel::host::web {

namespace {

const char* roleName(plot::Role role) {
    using plot::Role;
    // Without a default case, a compiler that warns of unhandled enumerators can point at a role
    // added later; a value that matches no case is written as Decoration.
    switch (role) {
    case Role::Decoration: return "Decoration";
    case Role::Frame: return "Frame";
    case Role::Grid: return "Grid";
    case Role::Curve: return "Curve";
    case Role::TickLabel: return "TickLabel";
    case Role::AxisTitle: return "AxisTitle";
    case Role::Title: return "Title";
    case Role::Legend: return "Legend";
    case Role::Mode: return "Mode";
    case Role::Wall: return "Wall";
    case Role::Source: return "Source";
    case Role::Seat: return "Seat";
    case Role::Dimension: return "Dimension";
    case Role::MapCell: return "MapCell";
    case Role::ColourScale: return "ColourScale";
    }
    return "Decoration";
}

std::string colourJson(const plot::Colour& c) {
    // The clamp keeps a channel within two hexadecimal digits, and fmax turns a NaN into 0. Halves
    // round away from zero: 0.5 gives 127.5, then 128, written 80.
    const auto channel = [](double v) { return int(std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0)); };
    char text[64];
    if (c.alpha >= 1.0)
        std::snprintf(text, sizeof text, "\"#%02x%02x%02x\"", channel(c.r), channel(c.g), channel(c.b));
    else
        std::snprintf(text, sizeof text, "\"rgba(%d,%d,%d,%s)\"", channel(c.r), channel(c.g), channel(c.b),
                      numbers::shortest(c.alpha).c_str());
    // The quotes are already part of the text, so callers append it as a finished JSON value.
    return text;
}

// A length of the drawing: to a ten-thousandth of a unit (of a pixel, in a
// PNG), trailing zeros dropped. Far finer than anything drawn, and written
// by one printf where the shortest text would take several.
std::string unitsJson(double value) {
    // JSON has no infinity or NaN, which printf would write as words.
    if (!std::isfinite(value)) return "null";
    char text[40];
    std::snprintf(text, sizeof text, "%.4f", value);
    std::string s = text;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The zeros stop at the point, so 100.0000 becomes 100. and then 100, keeping its own zeros;
    // 12.5000 becomes 12.5.
    if (!s.empty() && s.back() == '.') s.pop_back();
    // A tiny negative such as -0.00001 prints as -0.0000 and is trimmed to -0.
    return s == "-0" ? "0" : s;
}

std::string pointJson(const plot::Vec& v) { return "[" + unitsJson(v.x) + "," + unitsJson(v.y) + "]"; }

// The stroke and fill of a path or circle, as the drawing has them.
std::string inkJson(bool stroked, const plot::Pen& pen, bool filled, const plot::Colour& fill) {
    // Pen and fill are written even when the flags say they are unused, so both kinds of shape
    // have the same members.
    std::string text = std::string("\"stroked\":") + (stroked ? "true" : "false") + ",\"pen\":{\"colour\":" +
                       colourJson(pen.colour) + ",\"width\":" + unitsJson(pen.width) + ",\"dashes\":[";
    for (size_t i = 0; i < pen.dashes.size(); ++i) text += (i ? "," : "") + unitsJson(pen.dashes[i]);
    return text + "]},\"filled\":" + (filled ? "true" : "false") + ",\"fill\":" + colourJson(fill);
}

const char* hAlignName(plot::HAlign a) {
    return a == plot::HAlign::Left ? "left" : a == plot::HAlign::Centre ? "centre" : "right";
}
const char* vAlignName(plot::VAlign a) {
    return a == plot::VAlign::Top ? "top" : a == plot::VAlign::Middle ? "middle" : "bottom";
}

} // namespace

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) { return std::isfinite(value) ? numbers::shortest(value) : "null"; }

std::string drawingJson(const plot::Drawing& drawing) {
    std::string out = "{\"width\":" + jsonNumber(drawing.width) + ",\"height\":" + jsonNumber(drawing.height) +
                      ",\"background\":" + colourJson(drawing.background) + ",\"shapes\":[";
    bool first = true;
    for (const plot::Shape& shape : drawing.shapes) {
        out += first ? "{" : ",{";
        first = false;
        // Ends with a comma because each kind below starts with its own first member.
        out += std::string("\"role\":\"") + roleName(shape.role) + "\",";
        switch (shape.kind) {
        case plot::Shape::Kind::Path: {
            const plot::PathShape& p = shape.path;
            out += "\"kind\":\"path\",\"points\":[";
            for (size_t i = 0; i < p.points.size(); ++i) out += (i ? "," : "") + pointJson(p.points[i]);
            out += std::string("],\"closed\":") + (p.closed ? "true" : "false") + "," +
                   inkJson(p.stroked, p.pen, p.filled, p.fill);
            break;
        }
        case plot::Shape::Kind::Circle: {
            const plot::CircleShape& c = shape.circle;
            out += "\"kind\":\"circle\",\"centre\":" + pointJson(c.centre) + ",\"radius\":" + unitsJson(c.radius) +
                   "," + inkJson(c.stroked, c.pen, c.filled, c.fill);
            break;
        }
        case plot::Shape::Kind::Text: {
            const plot::TextShape& t = shape.text;
            out += "\"kind\":\"text\",\"at\":" + pointJson(t.at) + ",\"text\":" + jsonString(t.text) +
                   ",\"size\":" + unitsJson(t.size) + ",\"bold\":" + (t.bold ? "true" : "false") +
                   ",\"colour\":" + colourJson(t.colour) + ",\"hAlign\":\"" + hAlignName(t.hAlign) +
                   "\",\"vAlign\":\"" + vAlignName(t.vAlign) + "\",\"angle_deg\":" + unitsJson(t.angle_deg);
            break;
        }
        }
        out += "}";
    }
    return out + "]}";
}

std::string planViewJson(const plot::PlanView& view) {
    // The scale multiplies metres, so rounding it as unitsJson does would grow with the distance;
    // jsonNumber keeps the full value.
    return "{\"left\":" + jsonNumber(view.left) + ",\"top\":" + jsonNumber(view.top) +
           ",\"scale\":" + jsonNumber(view.scale) + "}";
}

} // namespace muravel::host::web
