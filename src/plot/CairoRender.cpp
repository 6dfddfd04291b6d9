/*
 * Renders a Drawing into the bytes of a PNG, SVG or PDF. All formats share drawAll, which paints
 * the background and then the shapes in order; they differ in the surface, the scale and the way
 * the bytes are completed. Text is laid out by newLayout both for drawing and for measuring, so
 * measured widths match what is drawn. Every Cairo and Pango call goes through lib(), whose first
 * use loads the libraries and may throw.
 */
#include "plot/CairoRender.h"

#include "plot/CairoLibrary.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace muravel::plot {

namespace {

constexpr const char* kFontFamily = "DejaVu Sans";
// Points of an SVG or PDF per canvas unit.
constexpr double kPointsPerUnit = 0.5;

const CairoLibrary& lib() { return cairoLibrary(); }

// The deleters can use lib() without a new load: unique_ptr calls them only for a non-null
// pointer, and such an object came from the loaded library.
struct FreeSurface {
    void operator()(cairo_surface_t* p) const { lib().cairo_surface_destroy(p); }
};
struct FreeContext {
    void operator()(cairo_t* p) const { lib().cairo_destroy(p); }
};
struct FreeObject {
    void operator()(void* p) const { lib().g_object_unref(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, FreeSurface>;
using Context = std::unique_ptr<cairo_t, FreeContext>;
using Layout = std::unique_ptr<PangoLayout, FreeObject>;

// Cairo calls this for each piece of output, in order. The closure is the string that collects
// them, so it must outlive the surface writing to it.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void setColour(cairo_t* cr, const Colour& c) { lib().cairo_set_source_rgba(cr, c.r, c.g, c.b, c.alpha); }

void applyPen(cairo_t* cr, const Pen& pen) {
    setColour(cr, pen.colour);
    lib().cairo_set_line_width(cr, pen.width);
    // A count of zero turns dashing off, so a solid pen does not inherit the dashes of the shape
    // before it.
    lib().cairo_set_dash(cr, pen.dashes.empty() ? nullptr : pen.dashes.data(), int(pen.dashes.size()), 0.0);
}

// The caller owns the returned layout and must unreference it, as the Layout pointer does.
PangoLayout* newLayout(cairo_t* cr, const std::string& text, double size, bool bold) {
    PangoLayout* layout = lib().pango_cairo_create_layout(cr);
    PangoFontDescription* font = lib().pango_font_description_new();
    lib().pango_font_description_set_family(font, kFontFamily);
    lib().pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Pango counts in units of 1/PANGO_SCALE (1024), so size 12 becomes 12288. An absolute size is
    // in canvas units and is not converted by a font resolution.
    lib().pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    lib().pango_layout_set_font_description(layout, font);
    // The layout took its own copy of the description, so this one can go.
    lib().pango_font_description_free(font);
    lib().pango_layout_set_text(layout, text.c_str(), int(text.size()));
    return layout;
}

void drawText(cairo_t* cr, const TextShape& t) {
    Layout layout(newLayout(cr, t.text, t.size, t.bold));
    PangoRectangle ink, logical;
    lib().pango_layout_get_extents(layout.get(), &ink, &logical);
    const double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
    // Offsets from the anchor to the box's top left corner: a box 40 wide gets 0 for Left, -20 for
    // Centre and -40 for Right.
    const double dx = t.hAlign == HAlign::Left ? 0.0 : t.hAlign == HAlign::Centre ? -w / 2.0 : -w;
    const double dy = t.vAlign == VAlign::Top ? 0.0 : t.vAlign == VAlign::Middle ? -h / 2.0 : -h;
    lib().cairo_save(cr);
    lib().cairo_translate(cr, t.at.x, t.at.y);
    // With y downward a positive Cairo angle turns clockwise, hence the minus: 90 degrees makes
    // the text read upward. The offset below is applied in the turned axes, so the box keeps its
    // alignment about the anchor.
    lib().cairo_rotate(cr, -t.angle_deg * std::numbers::pi / 180.0);
    lib().cairo_move_to(cr, dx, dy);
    setColour(cr, t.colour);
    lib().pango_cairo_show_layout(cr, layout.get());
    lib().cairo_restore(cr);
}

void drawShape(cairo_t* cr, const Shape& s) {
    switch (s.kind) {
    case Shape::Kind::Path: {
        const PathShape& p = s.path;
        if (p.points.empty()) return;
        lib().cairo_new_path(cr);
        lib().cairo_move_to(cr, p.points[0].x, p.points[0].y);
        for (size_t i = 1; i < p.points.size(); ++i) lib().cairo_line_to(cr, p.points[i].x, p.points[i].y);
        if (p.closed) lib().cairo_close_path(cr);
        if (p.filled) {
            setColour(cr, p.fill);
            // A plain fill would consume the path and leave the stroke nothing to draw. The fill
            // comes first so that the outline lies on top of it whole.
            if (p.stroked) lib().cairo_fill_preserve(cr);
            else lib().cairo_fill(cr);
        }
        if (p.stroked) {
            applyPen(cr, p.pen);
            lib().cairo_stroke(cr);
        }
        // Drops a path that was neither filled nor stroked, so it cannot join the next shape.
        lib().cairo_new_path(cr);
        return;
    }
    case Shape::Kind::Circle: {
        const CircleShape& c = s.circle;
        lib().cairo_new_path(cr);
        lib().cairo_arc(cr, c.centre.x, c.centre.y, c.radius, 0.0, 2.0 * std::numbers::pi);
        if (c.filled) {
            setColour(cr, c.fill);
            if (c.stroked) lib().cairo_fill_preserve(cr);
            else lib().cairo_fill(cr);
        }
        if (c.stroked) {
            applyPen(cr, c.pen);
            lib().cairo_stroke(cr);
        }
        lib().cairo_new_path(cr);
        return;
    }
    case Shape::Kind::Text: drawText(cr, s.text); return;
    }
}

void drawAll(cairo_t* cr, const Drawing& d) {
    lib().cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    lib().cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setColour(cr, d.background);
    lib().cairo_paint(cr);
    for (const Shape& s : d.shapes) drawShape(cr, s);
}

// A Cairo object that has failed keeps its error and ignores further drawing, so one check after a
// run of calls catches a failure in any of them.
void check(cairo_status_t status) {
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("cannot draw the picture: ") + lib().cairo_status_to_string(status));
}

} // namespace

std::string renderDrawing(const Drawing& drawing, PictureFormat format) {
    // Declared before the surfaces, and so destroyed after them: a surface may still write here
    // while it is being destroyed.
    std::string bytes;
    if (format == PictureFormat::Png) {
        // Pixels are whole, so a width of 1600.4 gives 1600.
        const int w = int(std::lround(drawing.width)), h = int(std::lround(drawing.height));
        Surface surface(lib().cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
        check(lib().cairo_surface_status(surface.get()));
        {
            // The inner block ends the context before the surface is flushed and encoded.
            Context cr(lib().cairo_create(surface.get()));
            drawAll(cr.get(), drawing);
            check(lib().cairo_status(cr.get()));
        }
        lib().cairo_surface_flush(surface.get());
        check(lib().cairo_surface_write_to_png_stream(surface.get(), appendBytes, &bytes));
        return bytes;
    }
    const double w = drawing.width * kPointsPerUnit, h = drawing.height * kPointsPerUnit;
    Surface surface(format == PictureFormat::Svg ? lib().cairo_svg_surface_create_for_stream(appendBytes, &bytes, w, h)
                                                 : lib().cairo_pdf_surface_create_for_stream(appendBytes, &bytes, w, h));
    check(lib().cairo_surface_status(surface.get()));
    {
        Context cr(lib().cairo_create(surface.get()));
        // Shapes keep their canvas coordinates, line widths and font sizes; the scale maps a point
        // at (1600, 1000) to (800, 500) pt.
        lib().cairo_scale(cr.get(), kPointsPerUnit, kPointsPerUnit);
        drawAll(cr.get(), drawing);
        check(lib().cairo_status(cr.get()));
    }
    // Finishing writes out the rest of the document; before it the bytes may be incomplete. Errors
    // met on the way show in the surface's status, so it is checked again.
    lib().cairo_surface_finish(surface.get());
    check(lib().cairo_surface_status(surface.get()));
    return bytes;
}

double renderedTextWidth(const std::string& text, double size, bool bold) {
    // A one-pixel surface is enough to set type on.
    thread_local Surface surface(lib().cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    // Each thread keeps its own pair between calls. The context is declared second and therefore
    // destroyed before its surface.
    thread_local Context cr(lib().cairo_create(surface.get()));
    Layout layout(newLayout(cr.get(), text, size, bold));
    PangoRectangle logical;
    // The logical width, the one drawText aligns by, includes the spacing around the glyphs; the
    // ink box is not needed.
    lib().pango_layout_get_extents(layout.get(), nullptr, &logical);
    return double(logical.width) / PANGO_SCALE;
}

} // namespace muravel::plot
