#pragma once
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>

namespace muravel::plot {

// The Cairo and Pango functions the renderer calls. The program does not
// link them: they and what they pull in (fontconfig, FreeType, HarfBuzz,
// GLib, some thirty libraries) are loaded at run time, and only when a
// picture is drawn, so every other command starts without them and within a
// small limit of memory.
#define MURAVEL_CAIRO_FUNCTIONS(F) \
    F(cairo_arc) \
    F(cairo_close_path) \
    F(cairo_create) \
    F(cairo_destroy) \
    F(cairo_fill) \
    F(cairo_fill_preserve) \
    F(cairo_image_surface_create) \
    F(cairo_line_to) \
    F(cairo_move_to) \
    F(cairo_new_path) \
    F(cairo_paint) \
    F(cairo_pdf_surface_create_for_stream) \
    F(cairo_restore) \
    F(cairo_rotate) \
    F(cairo_save) \
    F(cairo_scale) \
    F(cairo_set_dash) \
    F(cairo_set_line_cap) \
    F(cairo_set_line_join) \
    F(cairo_set_line_width) \
    F(cairo_set_source_rgba) \
    F(cairo_status) \
    F(cairo_status_to_string) \
    F(cairo_stroke) \
    F(cairo_surface_destroy) \
    F(cairo_surface_finish) \
    F(cairo_surface_flush) \
    F(cairo_surface_status) \
    F(cairo_surface_write_to_png_stream) \
    F(cairo_svg_surface_create_for_stream) \
    F(cairo_translate) \
    F(pango_cairo_create_layout) \
    F(pango_cairo_show_layout) \
    F(pango_font_description_free) \
    F(pango_font_description_new) \
    F(pango_font_description_set_absolute_size) \
    F(pango_font_description_set_family) \
    F(pango_font_description_set_weight) \
    F(pango_layout_get_extents) \
    F(pango_layout_set_font_description) \
    F(pango_layout_set_text) \
    F(g_object_unref)

struct CairoLibrary {
// The argument is a function's name, which parentheses would not leave one.
#define MURAVEL_CAIRO_POINTER(name) decltype(&::name) name = nullptr; // NOLINT(bugprone-macro-parentheses)
    MURAVEL_CAIRO_FUNCTIONS(MURAVEL_CAIRO_POINTER)
#undef MURAVEL_CAIRO_POINTER
};

// Loads Pango's Cairo binding (libpangocairo-1.0.so.0, which brings Cairo,
// Pango and GObject) at the first call and finds every function above in
// it; throws std::runtime_error with the loader's reason where it cannot.
const CairoLibrary& cairoLibrary();

} // namespace muravel::plot
