/*
 * Draws vector shapes onto a premultiplied ARGB32 cairo image surface that the painter owns along
 * with a context on it. The constructor leaves both null when the size is out of range or cairo
 * fails, and every method checks first, so an invalid painter draws nothing. Shape methods add to
 * the current path, which the fills, Stroke and Clip use up; CopyTo and WritePng flush the surface
 * and read it out.
 */
#include "Platform/Draw/Painter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace Draw {

SColour SColour::Hex(unsigned rgb, double alpha)
{
    // 0xFF8000 gives red 1, green 128 / 255, about 0.502, and blue 0.
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

SColour SColour::Mix(const SColour& other, double t) const
{
    // Linear in each component, alpha included: t = 0.25 from 0 to 1 gives 0.25.
    auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return {mix(red, other.red), mix(green, other.green), mix(blue, other.blue), mix(alpha, other.alpha)};
}

CPainter::CPainter(int width, int height)
{
    // CImage::Create's limits, so any size accepted here is one CopyTo can make an image of.
    if (width <= 0 || height <= 0 || width > CImage::kMaxSide || height > CImage::kMaxSide ||
        std::int64_t{width} * height > CImage::kMaxPixels)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Failure gives an error surface rather than null, and it still must be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* context = cairo_create(surface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
        return;
    }
    mWidth = width;
    mHeight = height;
    mSurface = surface;
    mContext = context;
}

CPainter::~CPainter()
{
    if (mContext != nullptr)
        cairo_destroy(mContext);
    if (mSurface != nullptr)
        cairo_surface_destroy(mSurface);
}

void CPainter::RoundRect(double x, double y, double w, double h, double radius)
{
    if (mContext == nullptr)
        return;
    // A 10 by 4 box with radius 5 gets r = 2, so its ends are half circles.
    const double r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    if (r <= 0) {
        Rect(x, y, w, h);
        return;
    }
    constexpr double kQuarter = M_PI / 2;
    // The new sub-path keeps a line from joining the previous point; each arc brings in the
    // straight edge before it, going clockwise from the top-right corner.
    cairo_new_sub_path(mContext);
    cairo_arc(mContext, x + w - r, y + r, r, -kQuarter, 0);
    cairo_arc(mContext, x + w - r, y + h - r, r, 0, kQuarter);
    cairo_arc(mContext, x + r, y + h - r, r, kQuarter, 2 * kQuarter);
    cairo_arc(mContext, x + r, y + r, r, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(mContext);
}

void CPainter::Rect(double x, double y, double w, double h)
{
    if (mContext != nullptr)
        cairo_rectangle(mContext, x, y, w, h);
}

void CPainter::Circle(double cx, double cy, double radius)
{
    if (mContext == nullptr)
        return;
    cairo_new_sub_path(mContext);
    cairo_arc(mContext, cx, cy, radius, 0, 2 * M_PI);
    cairo_close_path(mContext);
}

void CPainter::MoveTo(double x, double y)
{
    if (mContext != nullptr)
        cairo_move_to(mContext, x, y);
}

void CPainter::LineTo(double x, double y)
{
    if (mContext != nullptr)
        cairo_line_to(mContext, x, y);
}

void CPainter::ClosePath()
{
    if (mContext != nullptr)
        cairo_close_path(mContext);
}

void CPainter::Fill(const SColour& colour)
{
    if (mContext == nullptr)
        return;
    cairo_set_source_rgba(mContext, colour.red, colour.green, colour.blue, colour.alpha);
    cairo_fill(mContext);
}

void CPainter::FillVertical(double top, double bottom, const SColour& topColour, const SColour& bottomColour)
{
    if (mContext == nullptr)
        return;
    // The gradient varies along y only; cairo pads gradients, so beyond top and bottom the end
    // colours continue.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgba(gradient, 0, topColour.red, topColour.green, topColour.blue, topColour.alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottomColour.red, bottomColour.green, bottomColour.blue,
                                      bottomColour.alpha);
    cairo_set_source(mContext, gradient);
    cairo_fill(mContext);
    // The context keeps its own reference while the pattern is its source, so ours can go.
    cairo_pattern_destroy(gradient);
}

void CPainter::FillRadial(double cx, double cy, double radius, const SColour& inner, const SColour& outer)
{
    if (mContext == nullptr)
        return;
    cairo_pattern_t* gradient = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(gradient, 0, inner.red, inner.green, inner.blue, inner.alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, outer.red, outer.green, outer.blue, outer.alpha);
    cairo_set_source(mContext, gradient);
    cairo_fill(mContext);
    cairo_pattern_destroy(gradient);
}

void CPainter::Stroke(const SColour& colour, double width)
{
    if (mContext == nullptr)
        return;
    cairo_set_source_rgba(mContext, colour.red, colour.green, colour.blue, colour.alpha);
    // The width stays in the context for later strokes until a Restore undoes it.
    cairo_set_line_width(mContext, width);
    cairo_stroke(mContext);
}

void CPainter::Save()
{
    if (mContext != nullptr)
        cairo_save(mContext);
}

void CPainter::Restore()
{
    if (mContext != nullptr)
        cairo_restore(mContext);
}

void CPainter::Translate(double dx, double dy)
{
    if (mContext != nullptr)
        cairo_translate(mContext, dx, dy);
}

void CPainter::Rotate(double radians)
{
    if (mContext != nullptr)
        cairo_rotate(mContext, radians);
}

void CPainter::Clip()
{
    if (mContext != nullptr)
        cairo_clip(mContext);
}

bool CPainter::CopyTo(CImage& image, EPixelFormat format) const
{
    if (mSurface == nullptr || format == EPixelFormat::Indexed8 || !image.Create(format, mWidth, mHeight))
        return false;
    // Makes pending drawing reach the memory read below, whose rows are stride bytes apart rather
    // than width * 4.
    cairo_surface_flush(mSurface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface);
    const int stride = cairo_image_surface_get_stride(mSurface);
    for (int y = 0; y < mHeight; ++y) {
        const auto* source = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
        std::uint32_t* target = image.Row32(y);
        for (int x = 0; x < mWidth; ++x) {
            const std::uint32_t pixel = source[x];
            const std::uint32_t a = pixel >> 24;
            // Rgb32 just drops the alpha byte, so transparent parts come out black and
            // half-transparent ones darker; premultiplied pixels with alpha 0 or 0xFF already
            // equal their straight form.
            if (format == EPixelFormat::Rgb32 || a == 0 || a == 0xFF) {
                target[x] = format == EPixelFormat::Rgb32 ? (pixel & 0xFFFFFF) : pixel;
                continue;
            }
            // Cairo keeps colours premultiplied by alpha; images keep them straight.
            auto unscale = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
            // Each component is divided by alpha with rounding: a = 128 and c = 64 give (16320 +
            // 64) / 128 = 128; the cap keeps rounding from passing 255.
            target[x] = a << 24 | unscale(pixel >> 16 & 0xFF) << 16 | unscale(pixel >> 8 & 0xFF) << 8 |
                        unscale(pixel & 0xFF);
        }
    }
    return true;
}

bool CPainter::WritePng(const std::string& path) const
{
    if (mSurface == nullptr)
        return false;
    cairo_surface_flush(mSurface);
    // The file keeps the alpha; any failure to open or write it shows only as false.
    return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace Draw
