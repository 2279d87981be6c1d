#pragma once
// Copying parts of offscreen pictures onto a canvas, plain or through a mask held in the same
// picture, and a cache of pictures loaded from BMP files, shared by whoever holds an entry.

#include "Library/GT/Com/Geometry.h"
#include "Library/GT/Linux/GWorld.h"

#include <memory>
#include <string>
#include <vector>

namespace Draw {
class CCanvas;
}

class UBitmap {
public:
    struct SBitmapEntry {
        enum EKind { KindWorld = 0, KindFile = 2 };
        EKind mKind = KindWorld;
        std::string mFile;
        std::shared_ptr<GT::CGWorld> mWorld;
    };
    using CEntryRef = std::shared_ptr<SBitmapEntry>;

    // Nothing without a canvas or a picture; scaled when the sizes differ.
    static void DrawMacGWorld(Draw::CCanvas* canvas, const GT::CGWorld* world, const GT::CRectT<long>& source,
                              const GT::CRectT<long>& destination);
    // Only the destination pixels under the mask's black pixels take the picture; unscaled.
    static void DrawMacGWorld(Draw::CCanvas* canvas, const GT::CGWorld* world, const GT::CRectT<long>& source,
                              const GT::CRectT<long>& mask, const GT::CRectT<long>& destination);

    // An entry for the picture; never null for a picture.
    static CEntryRef MakeReference(std::shared_ptr<GT::CGWorld> world);
    // The cached entry of the file, or a new one; null when the file is no readable BMP.
    static CEntryRef MakeReference(const std::string& bmpFile);
    static CEntryRef FetchEntry(const std::string& bmpFile);
    // The caller lets go of its entry; the cache drops it when nobody else holds it.
    static void ReleaseReference(const CEntryRef& entry);
    static void CleanupEntriesQ();
    static std::size_t EntryCount() { return sEntries.size(); }

    static std::shared_ptr<GT::CGWorld> LoadBitmapFile(const std::string& bmpFile);
    static GT::CRectT<long> GetBitmapBounds(const CEntryRef& entry);

private:
    static std::vector<CEntryRef> sEntries;
};
