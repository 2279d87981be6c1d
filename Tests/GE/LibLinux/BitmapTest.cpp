/*
 * Tests a bitmap cache and a scaled draw call. The cache hands back one shared entry for each file
 * path, and a release by one holder keeps the entry while others still hold it. A loaded picture
 * is drawn from a source rectangle onto a canvas, stretched to the destination rectangle.
 */
#include "GE/LibLinux/Utility/UBitmap.h"
#include "Platform/Draw/Canvas.h"

#include <gtest/gtest.h>

namespace {

const std::string kBmp = std::string(QX_FIXTURES_DIR) + "/Script/App/main.bmp";

TEST(Bitmap, CacheEntriesAreSharedAndLetGoOnlyWhenNobodyHoldsThem)
{
    // Emptying the cache first, twice, makes the counts below start from zero whatever earlier
    // tests left.
    UBitmap::CleanupEntriesQ();
    UBitmap::CleanupEntriesQ();
    EXPECT_EQ(UBitmap::MakeReference(std::string("/no/such.bmp")), nullptr);
    UBitmap::CEntryRef first = UBitmap::MakeReference(kBmp);
    ASSERT_NE(first, nullptr);
    UBitmap::CEntryRef second = UBitmap::MakeReference(kBmp);
    EXPECT_EQ(first, second);
    EXPECT_EQ(UBitmap::EntryCount(), 1u);
    // Two MakeReference calls need two releases: after the first the entry is still fetchable,
    // after the second it leaves the cache.
    UBitmap::ReleaseReference(second);
    second.reset();
    EXPECT_EQ(UBitmap::FetchEntry(kBmp), first) << "still held";
    UBitmap::ReleaseReference(first);
    EXPECT_EQ(UBitmap::FetchEntry(kBmp), nullptr);
    // The picture stays whole for whoever still holds the entry.
    EXPECT_FALSE(first->mWorld->IsEmpty());

    UBitmap::CEntryRef again = UBitmap::MakeReference(kBmp);
    // Cleanup takes even a held entry out of the cache, yet its holder keeps a whole picture.
    UBitmap::CleanupEntriesQ();
    EXPECT_EQ(UBitmap::EntryCount(), 0u);
    EXPECT_FALSE(again->mWorld->IsEmpty());
}

TEST(Bitmap, DrawingScalesTheSourceOntoTheCanvas)
{
    std::shared_ptr<GT::CGWorld> world = UBitmap::LoadBitmapFile(kBmp);
    ASSERT_NE(world, nullptr);
    const GT::CRectT<long> bounds = world->GetBounds();
    Draw::CImage target;
    ASSERT_TRUE(target.Create(Draw::EPixelFormat::Rgb32, 40, 40));
    {
        Draw::CCanvas canvas(target);
        // The 1x1 source at the picture's top-left is stretched over the 40x40 target, and the
        // call with a null canvas must return without drawing.
        UBitmap::DrawMacGWorld(&canvas, world.get(), GT::CRectT<long>(bounds.left, bounds.top, bounds.left + 1, bounds.top + 1),
                               GT::CRectT<long>(0, 0, 40, 40));
        UBitmap::DrawMacGWorld(nullptr, world.get(), bounds, bounds);
        canvas.Flush();
    }
    // One source pixel fills the whole destination.
    EXPECT_EQ(target.PixelArgb(0, 0) & 0xFFFFFF, target.PixelArgb(39, 39) & 0xFFFFFF);
    // Masking with 0xFFFFFF drops alpha, so only colour is compared.
    EXPECT_EQ(target.PixelArgb(0, 0) & 0xFFFFFF, world->PixMap()->PixelArgb(0, 0) & 0xFFFFFF);
}

} // namespace
