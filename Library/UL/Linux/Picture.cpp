/*
 * Draws, copies, resizes, reads and writes pictures held in one of two stores: a PNG image
 * (mImage) or a pixel world (mWorld) for BMP and JPEG. Most methods try the PNG image first and
 * otherwise fall to the world, and a successful read empties the store it did not fill. World
 * drawing turns points and sizes into int rectangles, then either lets the canvas scale or, for
 * stretched drawing with resampling on, goes through Transform, a nearest-pixel resampler that can
 * also rotate.
 */
#include "Library/UL/Linux/Picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "Library/GT/Linux/BitmapLoader.h"
#include "Library/GT/Linux/BitmapSaver.h"
#include "Library/GT/Linux/JpegLoader.h"
#include "Platform/Draw/Canvas.h"

namespace UL {

namespace {

// Canvas coordinates are int; anything farther out is off every surface anyway.
int ToInt(long value)
{
    // Clamps to plus or minus 2^30 before narrowing so that no long wraps; 5,000,000,000 becomes
    // 1,073,741,824.
    return static_cast<int>(std::clamp<long>(value, -(1L << 30), 1L << 30));
}

// Truncates toward zero, so -2.7 gives -2. Values beyond plus or minus 1e15, infinities and NaN
// are pinned to plus or minus 1e15 first; NaN fails both tests and is not above zero, so it gives
// -1e15.
long Trunc(double value)
{
    if (!(value > -1e15 && value < 1e15))
        return value > 0 ? 1000000000000000L : -1000000000000000L;
    return static_cast<long>(value);
}

// A rectangle of the world's bounds as a block of its image.
Draw::SRect ImageRect(const GT::CGWorld& world, const GT::CPointT<long>& point, const GT::CSizeT<long>& size)
{
    // Source points are in world coordinates, and subtracting the bounds' top-left makes them
    // image pixels: with bounds.left 10, a point at x 15 is column 5.
    const GT::CRectT<long> bounds = world.GetBounds();
    return Draw::SRect{ToInt(point.x - bounds.left), ToInt(point.y - bounds.top), ToInt(size.width),
                       ToInt(size.height)};
}

Draw::SRect CanvasRect(const GT::CPointT<long>& point, const GT::CSizeT<long>& size)
{
    return Draw::SRect{ToInt(point.x), ToInt(point.y), ToInt(size.width), ToInt(size.height)};
}

// Resamples the source block through APicture::Transform into a 32-bit image of the
// destination size and copies that onto the canvas.
void CopyBitsX(Draw::CCanvas& canvas, const Draw::CImage& image, const Draw::SRect& source,
               const Draw::SRect& destination, double angle)
{
    // Both blocks are made 32-bit first so that Transform can index whole pixels; if either cannot
    // be created, nothing is drawn.
    Draw::CImage from, to;
    if (!from.Create(Draw::EPixelFormat::Rgb32, source.width, source.height)
        || !to.Create(Draw::EPixelFormat::Rgb32, destination.width, destination.height))
        return;
    Draw::CopyScaled(image, source.x, source.y, source.width, source.height, from, 0, 0, source.width,
                     source.height);
    APicture::Transform(from.Row32(0), GT::CSizeT<long>(from.Width(), from.Height()), from.RowBytes() / 4,
                        to.Row32(0), GT::CSizeT<long>(to.Width(), to.Height()), to.RowBytes() / 4, false, angle);
    canvas.DrawImage(to, Draw::SRect{0, 0, to.Width(), to.Height()}, destination);
}

void CopyBitsA(Draw::CCanvas& canvas, const Draw::CImage& image, const Draw::SRect& source,
               const Draw::SRect& destination, bool stretch, bool resampling, double angle)
{
    // Only stretched drawing with resampling takes the Transform path; everything else is scaled
    // by the canvas itself.
    if (stretch && resampling)
        CopyBitsX(canvas, image, source, destination, angle);
    else
        canvas.DrawImage(image, source, destination);
}

}  // namespace

void APicture::Transform(const std::uint32_t* source, const GT::CSizeT<long>& sourceSize, long sourceRowPixels,
                         std::uint32_t* destination, const GT::CSizeT<long>& destinationSize,
                         long destinationRowPixels, bool bottomUp, double angle)
{
    const long dw = destinationSize.width, dh = destinationSize.height;
    const long sw = sourceSize.width, sh = sourceSize.height;
    // Returns without writing when either buffer is null, or when the destination has no area or
    // is wider than 1200 pixels.
    if (source == nullptr || destination == nullptr || dw > 1200 || dw <= 0 || dh <= 0)
        return;
    // Source pixels per destination pixel: a 200x100 source drawn at 100x50 gives sx = sy = 2.
    const double sx = double(sw) / dw;
    const double sy = double(sh) / dh;
    if (!(sx > 0 && sy > 0))
        return;
    const double r = angle * std::numbers::pi / 180.0;
    const double c = angle != 0 ? std::cos(r) : 1.0;
    const double s = angle != 0 ? std::sin(r) : 0.0;

    // X, Y is where the first destination row starts in the source, placed so that the destination
    // centre lands on the source centre; at angle 0 both come out as 0.
    double X = sw / 2.0 - sx * (dw * c / 2 - dh * s / 2);
    double Y = sh / 2.0 - sy * (dw * s / 2 + dh * c / 2);
    // Each destination row moves the start point by the row steps, and each column moves it by the
    // column steps. At angle 0, rows step (0, sy) and columns step (sx, 0).
    const double rowStepX = -sx * s, rowStepY = sy * c;
    const double columnStepX = sx * c, columnStepY = sy * s;
    double x = 0, y = 0;
    // When turned, the truncated centre offset ix, iy is taken out of the row origin X, Y and
    // added to the column start x, y instead.
    if (angle != 0) {
        const long hw = dw / 2, hh = dh / 2, hsw = sw / 2, hsh = sh / 2;
        const long ix = Trunc(hsw - sx * (hw * c - hh * s));
        const long iy = Trunc(hsh - sy * (hw * s + hh * c));
        X -= ix;
        Y -= iy;
        x = sx * X + ix;
        y = sy * Y + iy;
    } else {
        x = sx * X;
        y = sy * Y;
    }
    // Column offsets are truncated once here and shared by every row, which then only adds its own
    // truncated origin. At angle 0 with sx = sy = 2, destination (3, 4) reads source (6, 8).
    std::vector<long> columnX(static_cast<std::size_t>(dw)), columnY(static_cast<std::size_t>(dw));
    for (long i = 0; i < dw; ++i) {
        columnX[i] = Trunc(x);
        columnY[i] = Trunc(y);
        x += columnStepX;
        y += columnStepY;
    }
    for (long j = 0; j < dh; ++j) {
        const long originX = Trunc(X), originY = Trunc(Y);
        // With bottomUp, rows are stored last first, so destination row j is written at dh - 1 -
        // j; the source row is flipped the same way below.
        const long row = bottomUp ? dh - 1 - j : j;
        long first = 0;
        if (X < 0 || Y < 0) {
            // A row that starts outside the source: skip the columns that cannot reach it.
            const long skip = angle == 0 ? Trunc(-X / sx) + 1 : Trunc(-Y / (sy * s));
            // At angle 0 with X = -3 and sx = 2, this skips Trunc(1.5) + 1 = 2 columns. The clamp
            // keeps the start within 0..dw, and skipped columns keep their old pixels.
            first = std::clamp<long>(skip, 0, dw);
        }
        for (long i = first; i < dw; ++i) {
            const long px = originX + columnX[i];
            const long py = originY + columnY[i];
            // Points that fall outside the source are skipped, leaving those destination pixels as
            // they were.
            if (px < 0 || px >= sw || py < 0 || py >= sh)
                continue;
            const long sourceRow = bottomUp ? sh - 1 - py : py;
            destination[row * destinationRowPixels + i] = source[sourceRow * sourceRowPixels + px];
        }
        X += rowStepX;
        Y += rowStepY;
    }
}

GT::CSizeT<long> APicture::ToFitSize(const GT::CSizeT<long>& size, const GT::CSizeT<long>& limit)
{
    // Equal sizes return the limit untouched, even when both are zero; otherwise a size with no
    // area fits to (0, 0).
    if (size == limit)
        return limit;
    if (size.width <= 0 || size.height <= 0)
        return GT::CSizeT<long>();
    const double byHeight = double(limit.height) / size.height;
    const double byWidth = double(limit.width) / size.width;
    // The smaller ratio wins so that both sides stay within the limit. For 400x200 into 100x100,
    // byHeight is 0.5 and byWidth is 0.25, so the result is (100, Trunc(200 x 0.25)) = (100, 50).
    if (byHeight < byWidth)
        return GT::CSizeT<long>(Trunc(byHeight * size.width), limit.height);
    return GT::CSizeT<long>(limit.width, Trunc(size.height * byWidth));
}

CPicture::~CPicture()
{
    mImage.Destroy();
    mWorld.Destroy();
}

GT::CSizeT<long> CPicture::GetSize() const
{
    if (!mImage.IsEmpty())
        return mImage.GetSize();
    const GT::CRectT<long> bounds = mWorld.GetBounds();
    return GT::CSizeT<long>(bounds.right - bounds.left, bounds.bottom - bounds.top);
}

void CPicture::Draw(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                    const GT::CPointT<long>& source)
{
    if (!mImage.IsEmpty()) {
        // A PNG picture never falls through to the world, even when there is no canvas to draw on.
        if (info.Canvas() != nullptr)
            mImage.Draw(*info.Canvas(), destination, size, source, GT::CSizeT<long>());
        return;
    }
    DrawGWorld(info, destination, size, source);
}

void CPicture::DrawStretch(ADrawInfo& info, const GT::CPointT<long>& destination,
                           const GT::CSizeT<long>& destinationSize, const GT::CPointT<long>& source,
                           const GT::CSizeT<long>& sourceSize)
{
    if (!mImage.IsEmpty()) {
        if (info.Canvas() != nullptr)
            mImage.Draw(*info.Canvas(), destination, destinationSize, source, sourceSize);
        return;
    }
    DrawStretchGWorld(info, destination, destinationSize, source, sourceSize);
}

void CPicture::DrawMask(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                        const GT::CPointT<long>& source, const GT::CPointT<long>& mask)
{
    // Masked drawing exists only for world pictures; a PNG picture draws nothing here.
    if (!mImage.IsEmpty())
        return;
    DrawMaskGWorld(info, destination, size, source, mask);
}

void CPicture::DrawGWorld(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                          const GT::CPointT<long>& source)
{
    const Draw::CImage* image = mWorld.PixMap();
    Draw::CCanvas* canvas = info.Canvas();
    if (image == nullptr || canvas == nullptr)
        return;
    // A (0, 0) size draws the whole picture. Stretch is false, so the canvas copies the block
    // directly and mResampling has no effect.
    const GT::CSizeT<long> drawn = size == GT::CSizeT<long>() ? GetSize() : size;
    CopyBitsA(*canvas, *image, ImageRect(mWorld, source, drawn), CanvasRect(destination, drawn), false, mResampling,
              0);
}

void CPicture::DrawStretchGWorld(ADrawInfo& info, const GT::CPointT<long>& destination,
                                 const GT::CSizeT<long>& destinationSize, const GT::CPointT<long>& source,
                                 const GT::CSizeT<long>& sourceSize)
{
    const Draw::CImage* image = mWorld.PixMap();
    Draw::CCanvas* canvas = info.Canvas();
    if (image == nullptr || canvas == nullptr)
        return;
    // A zero source size means the whole picture and a zero destination size means the source
    // size, so with both zero the picture is drawn 1:1.
    const GT::CSizeT<long> from = sourceSize == GT::CSizeT<long>() ? GetSize() : sourceSize;
    const GT::CSizeT<long> to = destinationSize == GT::CSizeT<long>() ? from : destinationSize;
    CopyBitsA(*canvas, *image, ImageRect(mWorld, source, from), CanvasRect(destination, to), true, mResampling, 0);
}

void CPicture::DrawMaskGWorld(ADrawInfo& info, const GT::CPointT<long>& destination, const GT::CSizeT<long>& size,
                              const GT::CPointT<long>& source, const GT::CPointT<long>& mask)
{
    const Draw::CImage* image = mWorld.PixMap();
    Draw::CCanvas* canvas = info.Canvas();
    if (image == nullptr || canvas == nullptr)
        return;
    // Source and mask are blocks of the same image with the same size; only the mask block's
    // origin is passed on.
    const Draw::SRect maskRect = ImageRect(mWorld, mask, size);
    canvas->DrawImageMasked(*image, ImageRect(mWorld, source, size), *image, maskRect.x, maskRect.y,
                            ToInt(destination.x), ToInt(destination.y));
}

bool CPicture::Copy(const APicture& other)
{
    // Only another CPicture can be copied. Copying onto itself succeeds only when something is
    // held, and any other kind of picture gives false.
    const auto* picture = dynamic_cast<const CPicture*>(&other);
    if (picture == nullptr || picture == this)
        return picture == this && (!mImage.IsEmpty() || !mWorld.IsEmpty());
    if (!picture->mImage.IsEmpty())
        return mImage.Copy(picture->mImage);
    if (!picture->mWorld.IsEmpty())
        return CopyGWorld(picture->mWorld);
    return false;
}

bool CPicture::CopyGWorld(const GT::CGWorld& other)
{
    const Draw::CImage* source = other.PixMap();
    GT::CGWorld world;
    // The copy is always 32-bit and is built in a local world, so on failure mWorld is left as it
    // was; the pixels are copied at the same size.
    if (source == nullptr || !world.Create(32, other.GetBounds()))
        return false;
    Draw::CopyScaled(*source, 0, 0, source->Width(), source->Height(), *world.PixMap(), 0, 0, source->Width(),
                     source->Height());
    mWorld = std::move(world);
    return true;
}

bool CPicture::Resize(const GT::CSizeT<long>& size, bool fit)
{
    // The size of what the picture holds, its PNG image included, so that fitting has
    // proportions to keep.
    const GT::CSizeT<long> current = GetSize();
    // With fit, a 400x200 picture asked for 100x100 becomes 100x50. A target equal to the current
    // size returns true without work, and a target with no area fails.
    const GT::CSizeT<long> target = fit ? ToFitSize(current, size) : size;
    if (target == current)
        return true;
    if (target.width <= 0 || target.height <= 0)
        return false;
    if (!mImage.IsEmpty())
        return mImage.Resize(target);
    if (!mWorld.IsEmpty())
        return ResizeGWorld(target);
    return false;
}

bool CPicture::ResizeGWorld(const GT::CSizeT<long>& size)
{
    const Draw::CImage* source = mWorld.PixMap();
    if (source == nullptr)
        return false;
    const GT::CRectT<long> bounds = mWorld.GetBounds();
    GT::CGWorld world;
    // The new world keeps the old top-left corner and depth and takes the new size.
    if (!world.Create(static_cast<std::int16_t>(source->Depth()),
                      GT::CRectT<long>(bounds.left, bounds.top, bounds.left + size.width, bounds.top + size.height)))
        return false;
    Draw::CImage& target = *world.PixMap();
    // Transform handles only 32-bit pixels, so other depths, and pictures without resampling, are
    // scaled by CopyScaled.
    if (mResampling && source->Depth() == 32)
        Transform(source->Row32(0), GT::CSizeT<long>(source->Width(), source->Height()), source->RowBytes() / 4,
                  target.Row32(0), size, target.RowBytes() / 4, false, 0);
    else
        Draw::CopyScaled(*source, 0, 0, source->Width(), source->Height(), target, 0, 0, target.Width(),
                         target.Height());
    // 8-bit pixels are indexes into a colour table, so the table must follow them into the new
    // world.
    if (source->Depth() == 8)
        target.ColorTable() = source->ColorTable();
    // mWorld is replaced only after every step has succeeded.
    mWorld = std::move(world);
    return true;
}

bool CPicture::ReadFile(const std::string& path)
{
    bool read = false;
    // The type comes from GetFileType. A successful read empties the other store so that only one
    // holds the picture, and an unknown type returns false.
    switch (GT::GetFileType(path)) {
    case GT::FileTypeJpeg:
        // Never scaled: no size limit, and one step larger than the limit.
        read = GT::CJpegLoader().ReadFile(mWorld, path, GT::CJpegDecompress::LoadInfo(false, 0, 0, true));
        if (read)
            mImage.Destroy();
        break;
    case GT::FileTypePng:
        read = mImage.Create(path);
        if (read)
            mWorld.Destroy();
        break;
    case GT::FileTypeBitmap:
        read = GT::CBitmapLoader().ReadFile(mWorld, path);
        if (read)
            mImage.Destroy();
        break;
    default:
        break;
    }
    return read;
}

bool CPicture::WriteFile(const std::string& path, GT::EFileType type) const
{
    // Only world pictures written as BMP are supported; any other type, or a PNG picture, returns
    // false.
    if (type != GT::FileTypeBitmap || mWorld.IsEmpty())
        return false;
    return GT::CBitmapSaver().WriteFile(mWorld, path);
}

void CPicture::Destroy()
{
    mImage.Destroy();
    mWorld.Destroy();
}

}  // namespace UL
