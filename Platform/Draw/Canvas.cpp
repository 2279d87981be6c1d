/*
 * Draws onto a cairo context. A CCanvas either takes its own reference to a caller's context or
 * builds one over a non-empty Rgb32 CImage, whose pixels it then writes in place. Each drawing
 * call turns its rectangles, points and image blocks into cairo paths and temporary surfaces, and
 * brackets its work in save and restore so that operator, clip, dash and source never outlive the
 * call. Save, Restore and ClipToRect are the exceptions: they change state the caller manages. A
 * canvas whose context could not be made draws nothing and reports an empty clip.
 */
#include "Platform/Draw/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <memory>

namespace Draw {

namespace {

// Lets unique_ptr drop the surface through cairo's own reference count.
struct SSurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SSurfaceDeleter>;

// cairo's ARGB32 stores colour premultiplied by alpha, rounded to nearest: a channel of 200 at
// alpha 128 becomes (25600 + 127) / 255 = 100. Opaque pixels are returned unchanged to skip the
// work.
std::uint32_t Premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 0xFF)
        return argb;
    auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | scale(argb >> 16 & 0xFF) << 16 | scale(argb >> 8 & 0xFF) << 8 | scale(argb & 0xFF);
}

// A cairo surface over the block (x, y, w, h), which lies inside the image. 32-bit opaque
// pixels are already in cairo's layout and are used in place; the others are converted.
SurfacePtr MakeSourceSurface(const CImage& image, int x, int y, int w, int h)
{
    // The data pointer starts at pixel (x, y) and the stride is the image's whole row, so the
    // surface views just the block without copying and must not outlive the image; cairo's API
    // wants non-const data even though a source is only read.
    if (image.Format() == EPixelFormat::Rgb32) {
        auto* data = const_cast<std::uint8_t*>(image.Row(y)) + std::ptrdiff_t{x} * 4;
        return SurfacePtr(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, w, h,
                                                              static_cast<int>(image.RowBytes())));
    }
    // Any format other than Rgb32 is copied pixel by pixel through PixelArgb; only Argb32 keeps
    // its alpha, the rest go into RGB24 where the top byte is ignored.
    const bool alpha = image.Format() == EPixelFormat::Argb32;
    SurfacePtr surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h));
    // A failed surface is handed back as it is; SurfaceOk turns it away before use.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return surface;
    // Writing pixels directly needs a flush before and a mark_dirty after, or cairo may keep stale
    // data cached.
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int j = 0; j < h; ++j) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t{j} * stride);
        for (int i = 0; i < w; ++i) {
            const std::uint32_t argb = image.PixelArgb(x + i, y + j);
            row[i] = alpha ? Premultiply(argb) : argb;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// An alpha mask over the block (x, y, w, h) of the image: opaque where the image is black.
SurfacePtr MakeMaskSurface(const CImage& image, int x, int y, int w, int h)
{
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return surface;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int j = 0; j < h; ++j) {
        unsigned char* row = data + std::ptrdiff_t{j} * stride;
        for (int i = 0; i < w; ++i) {
            const std::uint32_t argb = image.PixelArgb(x + i, y + j);
            // The rounded average of the three channels: black gives level 0 and alpha 255, white
            // gives (765 + 1) / 3 = 255 and alpha 0, mid grey 128 gives alpha 127.
            const std::uint32_t level = ((argb >> 16 & 0xFF) + (argb >> 8 & 0xFF) + (argb & 0xFF) + 1) / 3;
            row[i] = static_cast<unsigned char>(255 - level);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Also refuses a null pointer, which the constructors of SurfacePtr never produce but a default
// one would.
bool SurfaceOk(const SurfacePtr& surface)
{
    return surface && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Taking a reference lets the caller destroy its own; a null or failed context leaves mContext
// null, which makes every method return at once.
CCanvas::CCanvas(cairo_t* context)
{
    if (context != nullptr && cairo_status(context) == CAIRO_STATUS_SUCCESS)
        mContext = cairo_reference(context);
}

// The surface shares the image's pixels, so the image must outlive the canvas; if the context
// fails, mTargetSurface is kept and freed by the destructor.
CCanvas::CCanvas(CImage& target)
{
    if (target.IsEmpty() || target.Format() != EPixelFormat::Rgb32)
        return;
    mTargetSurface = cairo_image_surface_create_for_data(target.Row(0), CAIRO_FORMAT_RGB24, target.Width(),
                                                         target.Height(), static_cast<int>(target.RowBytes()));
    if (cairo_surface_status(mTargetSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mTargetSurface);
        mTargetSurface = nullptr;
        return;
    }
    cairo_t* context = cairo_create(mTargetSurface);
    if (cairo_status(context) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(context);
        return;
    }
    mContext = context;
}

// Flushing first pushes pending drawing into the image's memory before the context and surface go
// away.
CCanvas::~CCanvas()
{
    Flush();
    if (mContext != nullptr)
        cairo_destroy(mContext);
    if (mTargetSurface != nullptr)
        cairo_surface_destroy(mTargetSurface);
}

// Makes what has been drawn visible in the target surface's memory, so the pixels can be read
// directly.
void CCanvas::Flush()
{
    if (mContext != nullptr)
        cairo_surface_flush(cairo_get_target(mContext));
}

void CCanvas::DrawImage(const CImage& image, const SRect& source, const SRect& destination)
{
    if (mContext == nullptr || image.IsEmpty() || source.width <= 0 || source.height <= 0
        || destination.width <= 0 || destination.height <= 0)
        return;
    // The source rectangle cut to the image; what lies outside it is left undrawn.
    const int x0 = std::max(source.x, 0), y0 = std::max(source.y, 0);
    // The sum is taken in 64 bits so that a large x plus width cannot overflow int.
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{source.x} + source.width, image.Width()));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{source.y} + source.height, image.Height()));
    if (x0 >= x1 || y0 >= y1)
        return;
    // The surface holds only the clipped block, starting at (x0, y0) rather than at the source's
    // corner; the matrix below accounts for the shift.
    SurfacePtr surface = MakeSourceSurface(image, x0, y0, x1 - x0, y1 - y0);
    if (!SurfaceOk(surface))
        return;

    // Source pixels per destination pixel: a 10-wide source drawn 20 wide gives kx = 0.5, so each
    // source pixel covers two.
    const double kx = double(source.width) / destination.width;
    const double ky = double(source.height) / destination.height;
    cairo_save(mContext);
    cairo_rectangle(mContext, destination.x, destination.y, destination.width, destination.height);
    // The clip keeps the scaled pattern inside the destination rectangle even where the pattern
    // would reach beyond it.
    cairo_clip(mContext);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
    cairo_matrix_t matrix;
    // user point (u, v) -> pattern point: ((u - dx) * kx + sx - x0, (v - dy) * ky + sy - y0)
    cairo_matrix_init(&matrix, kx, 0, 0, ky, source.x - x0 - destination.x * kx,
                      source.y - y0 - destination.y * ky);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Nearest sampling keeps scaled pixels as hard blocks instead of blending them.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // With source.x = -5, destination.x = 100 and kx = 1, x0 is 0 and user x 105 maps to pattern x
    // 0; user 100 to 104 fall on negative pattern x, which EXTEND_NONE leaves transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_set_source(mContext, pattern);
    cairo_paint(mContext);
    cairo_pattern_destroy(pattern);
    cairo_restore(mContext);
}

void CCanvas::DrawImageMasked(const CImage& image, const SRect& source, const CImage& mask, int maskX,
                              int maskY, int destinationX, int destinationY)
{
    if (mContext == nullptr || image.IsEmpty() || mask.IsEmpty() || source.width <= 0 || source.height <= 0)
        return;
    // Offsets into the block for which both the source and the mask pixel exist.
    const std::int64_t i0 = std::max<std::int64_t>({0, -std::int64_t{source.x}, -std::int64_t{maskX}});
    const std::int64_t j0 = std::max<std::int64_t>({0, -std::int64_t{source.y}, -std::int64_t{maskY}});
    // With source.x = -3 and maskX = 2, i0 is 3; with source width 20, image width 10 and mask
    // width 8, i1 = min(20, 13, 6) = 6, so three columns are drawn.
    const std::int64_t i1 = std::min<std::int64_t>({source.width, std::int64_t{image.Width()} - source.x,
                                                    std::int64_t{mask.Width()} - maskX});
    const std::int64_t j1 = std::min<std::int64_t>({source.height, std::int64_t{image.Height()} - source.y,
                                                    std::int64_t{mask.Height()} - maskY});
    if (i0 >= i1 || j0 >= j1)
        return;
    const int w = static_cast<int>(i1 - i0), h = static_cast<int>(j1 - j0);
    const int di = static_cast<int>(i0), dj = static_cast<int>(j0);
    SurfacePtr surface = MakeSourceSurface(image, source.x + di, source.y + dj, w, h);
    SurfacePtr alpha = MakeMaskSurface(mask, maskX + di, maskY + dj, w, h);
    if (!SurfaceOk(surface) || !SurfaceOk(alpha))
        return;
    // The destination moves by the same offsets, so the cut block lands where it would have in the
    // uncut one.
    const double x = double(destinationX) + di, y = double(destinationY) + dj;
    cairo_save(mContext);
    cairo_rectangle(mContext, x, y, w, h);
    cairo_clip(mContext);
    cairo_set_source_surface(mContext, surface.get(), x, y);
    // The source surface and the mask are placed at the same point, so each source pixel shows
    // through the mask pixel that was cut from the same offset.
    cairo_mask_surface(mContext, alpha.get(), x, y);
    cairo_restore(mContext);
}

void CCanvas::FillRect(const SRect& rect, const SRgb16& colour)
{
    if (mContext == nullptr || rect.width <= 0 || rect.height <= 0)
        return;
    cairo_save(mContext);
    // SRgb16 channels run 0 to 65535; cairo wants 0 to 1.
    cairo_set_source_rgb(mContext, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
    cairo_rectangle(mContext, rect.x, rect.y, rect.width, rect.height);
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void CCanvas::InvertCheckered(const SRect& rect)
{
    if (mContext == nullptr || rect.width <= 0 || rect.height <= 0)
        return;
    cairo_save(mContext);
    // White through DIFFERENCE is 1 - destination: an inversion that undoes itself.
    cairo_set_operator(mContext, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(mContext, 1, 1, 1);
    cairo_set_antialias(mContext, CAIRO_ANTIALIAS_NONE);
    // Each row starts on the first x with x + y even, so the painted pixels follow the absolute
    // grid and neighbouring rectangles inverted separately still line up.
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        for (int x = rect.x + ((rect.x + y) & 1); x < rect.x + rect.width; x += 2)
            cairo_rectangle(mContext, x, y, 1, 1);
    }
    // All the one-pixel squares form one path filled once, without antialiasing, so each covers
    // exactly its pixel.
    cairo_fill(mContext);
    cairo_restore(mContext);
}

void CCanvas::Save()
{
    if (mContext != nullptr)
        cairo_save(mContext);
}

void CCanvas::Restore()
{
    if (mContext != nullptr)
        cairo_restore(mContext);
}

void CCanvas::ClipToRect(const SRect& rect)
{
    if (mContext == nullptr)
        return;
    // Negative sizes become zero, giving an empty clip instead of a flipped rectangle.
    cairo_rectangle(mContext, rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0));
    cairo_clip(mContext);
}

bool CCanvas::IntersectsClip(const SRect& rect) const
{
    if (mContext == nullptr || rect.width <= 0 || rect.height <= 0)
        return false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Only the clip's bounding box is compared, so a rectangle lying in a hole of a clip that is
    // not one rectangle still counts as intersecting.
    cairo_clip_extents(mContext, &x0, &y0, &x1, &y1);
    return rect.x < x1 && x0 < double(rect.x) + rect.width && rect.y < y1 && y0 < double(rect.y) + rect.height;
}

std::vector<SRect> CCanvas::ClipRectangles() const
{
    std::vector<SRect> rects;
    if (mContext == nullptr)
        return rects;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(mContext);
    // cairo reports a failure status when the clip cannot be written as rectangles; coordinates
    // are truncated to int.
    if (list->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            rects.push_back({int(r.x), int(r.y), int(r.width), int(r.height)});
        }
    } else {
        // A clip that is no set of rectangles: its extents stand for it.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(mContext, &x0, &y0, &x1, &y1);
        if (x1 > x0 && y1 > y0)
            rects.push_back({int(x0), int(y0), int(x1 - x0), int(y1 - y0)});
    }
    // The list is owned by the caller and freed on both paths.
    cairo_rectangle_list_destroy(list);
    return rects;
}

void CCanvas::StrokePolyline(const std::vector<SPoint>& points, int width, const SRgb16& colour, EDash dash)
{
    if (mContext == nullptr || points.empty() || width <= 0)
        return;
    cairo_save(mContext);
    cairo_set_antialias(mContext, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(mContext, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
    cairo_set_line_width(mContext, width);
    // Square caps extend each end by half the width, so the end points' pixels are covered as by a
    // square pen.
    cairo_set_line_cap(mContext, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(mContext, CAIRO_LINE_JOIN_MITER);
    if (dash != EDash::Solid) {
        // Dashes end flat, so that each is exactly as long as its pattern says.
        const double dotted[] = {1.0 * width, 1.0 * width};
        const double dashed[] = {4.0 * width, 2.0 * width};
        cairo_set_line_cap(mContext, CAIRO_LINE_CAP_BUTT);
        cairo_set_dash(mContext, dash == EDash::Dotted ? dotted : dashed, 2, 0);
    }
    // Centring the stroke half a pen inside each point makes it cover the pixels from the point to
    // the right and down: width 1 strokes through x + 0.5 and fills exactly column x.
    const double half = width / 2.0;
    cairo_move_to(mContext, points[0].x + half, points[0].y + half);
    if (points.size() == 1) {
        // A single point marks the pen's square.
        cairo_rectangle(mContext, points[0].x, points[0].y, width, width);
        cairo_fill(mContext);
    } else {
        for (std::size_t i = 1; i < points.size(); ++i)
            cairo_line_to(mContext, points[i].x + half, points[i].y + half);
        cairo_stroke(mContext);
    }
    cairo_restore(mContext);
}

void CCanvas::FillPolygon(const std::vector<SPoint>& points, const SRgb16& colour)
{
    if (mContext == nullptr || points.empty())
        return;
    cairo_save(mContext);
    cairo_set_antialias(mContext, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(mContext, colour.red / 65535.0, colour.green / 65535.0, colour.blue / 65535.0);
    cairo_move_to(mContext, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(mContext, points[i].x, points[i].y);
    // The fill alone, without antialiasing, covers only pixels whose centres lie inside, so edges
    // on the right and bottom would go missing without the frame that follows.
    cairo_close_path(mContext);
    cairo_fill(mContext);
    // The frame covers the pixels right of and below each point, as a one-pixel pen does.
    cairo_set_line_width(mContext, 1.0);
    cairo_set_line_cap(mContext, CAIRO_LINE_CAP_SQUARE);
    cairo_move_to(mContext, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(mContext, points[i].x + 0.5, points[i].y + 0.5);
    cairo_close_path(mContext);
    cairo_stroke(mContext);
    cairo_restore(mContext);
}

}  // namespace Draw
