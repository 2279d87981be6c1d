#include "Platform/Draw/TextLayout.h"

#include "Platform/Draw/LayoutPtr.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace Draw {

namespace {

using Private::LayoutPtr;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(g_ascii_tolower(c));
    return text;
}

const std::set<std::string>& InstalledFaces()
{
    static const std::set<std::string> faces = [] {
        std::set<std::string> names;
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoFontFamily** families = nullptr;
        int count = 0;
        pango_font_map_list_families(map, &families, &count);
        for (int i = 0; i < count; ++i)
            names.insert(Lower(pango_font_family_get_name(families[i])));
        g_free(families);
        return names;
    }();
    return faces;
}

// A font description per face and size, made once: layouts are built on every redraw.
PangoFontDescription* FontFor(const STextStyle& style)
{
    static std::map<std::pair<std::string, int>, PangoFontDescription*> cache;
    const int size = std::clamp(style.pixelSize, 1, 4096);
    const auto key = std::make_pair(style.face, size);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    PangoFontDescription* font = pango_font_description_new();
    const bool known = style.face != "DEFAULT" && IsFaceInstalled(style.face);
    pango_font_description_set_family(font, known ? style.face.c_str() : DefaultFace());
    pango_font_description_set_absolute_size(font, double(size) * PANGO_SCALE);
    cache.emplace(key, font);
    return font;
}

// The layout of one line: line breaks are the text's characters, never a new line.
LayoutPtr MakeLayout(cairo_t* context, const std::string& utf8, const STextStyle& style)
{
    LayoutPtr layout(pango_cairo_create_layout(context));
    pango_layout_set_font_description(layout.get(), FontFor(style));
    pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    // Pango takes valid UTF-8 only; anything else is shown as replacement characters.
    if (g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) {
        pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
    } else {
        gchar* valid = g_utf8_make_valid(utf8.data(), static_cast<gssize>(utf8.size()));
        pango_layout_set_text(layout.get(), valid, -1);
        g_free(valid);
    }
    return layout;
}

STextMetrics Metrics(PangoLayout* layout)
{
    STextMetrics metrics;
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    metrics.width = logical.width;
    PangoContext* context = pango_layout_get_context(layout);
    PangoFontMetrics* font = pango_context_get_metrics(context, pango_layout_get_font_description(layout), nullptr);
    metrics.ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(font));
    metrics.descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(font));
    pango_font_metrics_unref(font);
    return metrics;
}

// Shaped lines kept between redraws: a view that follows the play position draws the same
// labels many times a second, and shaping them (and asking the font for its metrics) again each
// time cost more than drawing them. A line is kept per text, style, direction and, when it is
// cut to a band, that band's width; the layout is brought up to the drawing context before use,
// so a context with other font options or another turn shapes it anew.
struct SLineKey {
    std::string text;
    std::string face;
    int pixelSize;
    bool upwards;
    int cutWidth; // -1 when the line is never cut
    // The font options of the surface drawn on: a text measured on the measuring surface and
    // drawn on a window's keeps a line for each, rather than being shaped anew at every switch.
    unsigned long fontOptions;

    bool operator<(const SLineKey& other) const
    {
        return std::tie(text, face, pixelSize, upwards, cutWidth, fontOptions)
            < std::tie(other.text, other.face, other.pixelSize, other.upwards, other.cutWidth, other.fontOptions);
    }
};

unsigned long FontOptionsOf(cairo_t* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(context), options);
    const unsigned long hash = cairo_font_options_hash(options);
    cairo_font_options_destroy(options);
    return hash;
}

struct SLine {
    LayoutPtr layout;
    STextMetrics metrics;
    double baseline = 0.0;
    guint serial = 0;
    cairo_matrix_t turn{}; // the context's matrix, less its offset, the layout was shaped for
};

// Enough for every text of the editor's screens at once; past it all are forgotten and shaped
// again as they are drawn.
constexpr std::size_t kKeptLines = 4096;

void Measure(SLine& line)
{
    line.metrics = Metrics(line.layout.get());
    line.baseline = double(pango_layout_get_baseline(line.layout.get())) / PANGO_SCALE;
    line.serial = pango_layout_get_serial(line.layout.get());
}

// The context's matrix without its offset: where on the surface a line is drawn changes nothing
// of its glyphs, while pango would take every other origin for another context and shape and
// measure the line anew each time it is drawn elsewhere.
cairo_matrix_t TurnOf(cairo_t* context)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(context, &matrix);
    matrix.x0 = 0.0;
    matrix.y0 = 0.0;
    return matrix;
}

bool SameTurn(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy;
}

SLine& LineFor(cairo_t* context, const std::string& utf8, const STextStyle& style, bool upwards, int cutWidth)
{
    static std::map<SLineKey, SLine> lines;
    const SLineKey key{utf8, style.face, std::clamp(style.pixelSize, 1, 4096), upwards, cutWidth, FontOptionsOf(context)};
    auto found = lines.find(key);
    if (found == lines.end()) {
        if (lines.size() >= kKeptLines)
            lines.clear();
        SLine line;
        line.layout = MakeLayout(context, utf8, style);
        if (cutWidth >= 0) {
            pango_layout_set_width(line.layout.get(), cutWidth * PANGO_SCALE);
            pango_layout_set_ellipsize(line.layout.get(), PANGO_ELLIPSIZE_END);
        }
        Measure(line);
        line.turn = TurnOf(context);
        return lines.emplace(key, std::move(line)).first->second;
    }
    SLine& line = found->second;
    // Shaped anew only for a context turned or scaled otherwise than the last; the surface's font
    // options are part of the key.
    const cairo_matrix_t turn = TurnOf(context);
    if (!SameTurn(turn, line.turn)) {
        line.turn = turn;
        pango_cairo_update_layout(context, line.layout.get());
        if (pango_layout_get_serial(line.layout.get()) != line.serial)
            Measure(line);
    }
    return line;
}

cairo_t* MeasuringContext()
{
    static cairo_t* context = [] {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* created = cairo_create(surface);
        cairo_surface_destroy(surface);
        return created;
    }();
    return context;
}

}  // namespace

const char* DefaultFace()
{
    return "Noto Sans CJK JP";
}

bool IsFaceInstalled(const std::string& face)
{
    return InstalledFaces().count(Lower(face)) != 0;
}

STextMetrics MeasureText(const std::string& utf8, const STextStyle& style)
{
    return LineFor(MeasuringContext(), utf8, style, false, -1).metrics;
}

int CountUnknownGlyphs(const std::string& utf8, const STextStyle& style)
{
    LayoutPtr layout = MakeLayout(MeasuringContext(), utf8, style);
    return pango_layout_get_unknown_glyphs_count(layout.get());
}

void DrawTextLine(CCanvas& canvas, const SRect& rect, const std::string& utf8, const STextStyle& style,
                  const STextPlacement& placement, const SRgb16& colour)
{
    cairo_t* context = canvas.Context();
    if (context == nullptr || rect.width <= 0 || rect.height <= 0)
        return;
    cairo_save(context);
    cairo_rectangle(context, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(context);
    // The band's own coordinates: (0, 0) at its top-left, bandWidth along the line.
    int bandWidth = rect.width;
    int bandHeight = rect.height;
    if (placement.upwards) {
        cairo_translate(context, rect.x, double(rect.y) + rect.height);
        cairo_rotate(context, -M_PI / 2);
        std::swap(bandWidth, bandHeight);
    } else {
        cairo_translate(context, rect.x, rect.y);
    }
    const SLine* line = &LineFor(context, utf8, style, placement.upwards, -1);
    if (placement.truncate && line->metrics.width > bandWidth)
        line = &LineFor(context, utf8, style, placement.upwards, bandWidth);
    const STextMetrics metrics = line->metrics;
    int x = 0;
    // Right and centre placement only when the line fits; a longer one starts at the left.
    if (metrics.width <= bandWidth) {
        if (placement.horizontal < 0)
            x = bandWidth - metrics.width;
        else if (placement.horizontal > 0)
            x = (bandWidth - metrics.width) / 2;
    }
    const int lineHeight = metrics.ascent + metrics.descent;
    int top = 0;
    if (placement.vertical < 0)
        top = bandHeight - lineHeight;
    else if (placement.vertical > 0)
        top = (bandHeight - lineHeight) / 2;
    // Baseline at the line's top plus the font's ascent.
    cairo_set_source_rgb(context, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
    cairo_move_to(context, x, top + metrics.ascent - line->baseline);
    pango_cairo_show_layout(context, line->layout.get());
    cairo_restore(context);
}

}  // namespace Draw
