/*
 * Draws pixel worlds onto canvases and keeps a static cache of worlds shared through
 * reference-counted entries. MakeReference either wraps a given world or loads a bitmap file,
 * reusing a cached entry for the same path. ReleaseReference drops the cache's hold once the
 * caller is the only other holder, and CleanupEntriesQ empties the whole cache.
 */
#include "GE/LibLinux/Utility/UBitmap.h"

#include "Library/GT/Linux/BitmapLoader.h"
#include "Platform/Draw/Canvas.h"

#include <algorithm>

// Each entry has one reference held here; every other reference belongs to callers.
std::vector<UBitmap::CEntryRef> UBitmap::sEntries;

namespace {

// A rectangle of the world's bounds as image pixels.
Draw::SRect ImageRect(const GT::CGWorld& world, const GT::CRectT<long>& r)
{
    // Subtracting the world's origin gives pixel offsets: bounds starting at (100, 50) and a
    // source starting at (110, 60) give x 10, y 10.
    const GT::CRectT<long> bounds = world.GetBounds();
    return Draw::SRect{static_cast<int>(r.left - bounds.left), static_cast<int>(r.top - bounds.top),
                       static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top)};
}

// Destination edges are used as canvas coordinates unchanged, turned into origin plus size.
Draw::SRect CanvasRect(const GT::CRectT<long>& r)
{
    return Draw::SRect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                       static_cast<int>(r.bottom - r.top)};
}

} // namespace

void UBitmap::DrawMacGWorld(Draw::CCanvas* canvas, const GT::CGWorld* world, const GT::CRectT<long>& source,
                            const GT::CRectT<long>& destination)
{
    // Nothing is drawn for a null or invalid canvas, a null world or an empty world.
    if (!canvas || !canvas->IsValid() || !world || world->IsEmpty())
        return;
    canvas->DrawImage(*world->PixMap(), ImageRect(*world, source), CanvasRect(destination));
}

void UBitmap::DrawMacGWorld(Draw::CCanvas* canvas, const GT::CGWorld* world, const GT::CRectT<long>& source,
                            const GT::CRectT<long>& mask, const GT::CRectT<long>& destination)
{
    if (!canvas || !canvas->IsValid() || !world || world->IsEmpty())
        return;
    const Draw::SRect maskRect = ImageRect(*world, mask);
    // The mask comes from the same pixmap, and only the top-left corners of the mask and the
    // destination are passed, so their sizes play no part.
    canvas->DrawImageMasked(*world->PixMap(), ImageRect(*world, source), *world->PixMap(), maskRect.x, maskRect.y,
                            static_cast<int>(destination.left), static_cast<int>(destination.top));
}

// FetchEntry only looks at file entries, so each call here adds a new entry, even for a world
// already cached.
UBitmap::CEntryRef UBitmap::MakeReference(std::shared_ptr<GT::CGWorld> world)
{
    auto entry = std::make_shared<SBitmapEntry>();
    entry->mKind = SBitmapEntry::KindWorld;
    entry->mWorld = std::move(world);
    sEntries.push_back(entry);
    return entry;
}

UBitmap::CEntryRef UBitmap::FetchEntry(const std::string& bmpFile)
{
    // Linear search by exact path string; two spellings of one file give separate entries.
    for (const CEntryRef& entry : sEntries) {
        if (entry->mKind == SBitmapEntry::KindFile && entry->mFile == bmpFile)
            return entry;
    }
    return nullptr;
}

UBitmap::CEntryRef UBitmap::MakeReference(const std::string& bmpFile)
{
    // A cached file is returned without reading it again.
    if (CEntryRef cached = FetchEntry(bmpFile))
        return cached;
    std::shared_ptr<GT::CGWorld> world = LoadBitmapFile(bmpFile);
    // A failed load caches nothing, so the next call tries again.
    if (!world)
        return nullptr;
    auto entry = std::make_shared<SBitmapEntry>();
    entry->mKind = SBitmapEntry::KindFile;
    entry->mFile = bmpFile;
    entry->mWorld = std::move(world);
    sEntries.push_back(entry);
    return entry;
}

void UBitmap::ReleaseReference(const CEntryRef& entry)
{
    // The cache's own reference and the caller's: nobody else holds the entry.
    if (!entry || entry.use_count() > 2)
        return;
    // Only this entry's slot is removed, compared by pointer.
    sEntries.erase(std::remove(sEntries.begin(), sEntries.end(), entry), sEntries.end());
}

void UBitmap::CleanupEntriesQ()
{
    // Entries still held by callers live on after this; shrink_to_fit gives back the vector's
    // storage.
    sEntries.clear();
    sEntries.shrink_to_fit();
}

std::shared_ptr<GT::CGWorld> UBitmap::LoadBitmapFile(const std::string& bmpFile)
{
    auto world = std::make_shared<GT::CGWorld>();
    GT::CBitmapLoader loader;
    // A world that could not be read is discarded, and the caller gets null.
    if (!loader.ReadFile(*world, bmpFile))
        return nullptr;
    return world;
}

GT::CRectT<long> UBitmap::GetBitmapBounds(const CEntryRef& entry)
{
    // A null entry or null world gives a default rectangle.
    return entry && entry->mWorld ? entry->mWorld->GetBounds() : GT::CRectT<long>();
}
