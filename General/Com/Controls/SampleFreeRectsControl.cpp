/*
 * Lays out fifty named rectangles in ten columns that can be stepped through with keys and moved
 * or stretched with the mouse. Model items hold the name and rectangle; the cache builds one
 * drawable item per model item, snaps motion rectangles to per-edge grids while dragging and
 * writes each uncut item's absolute id. A finished move or stretch writes the new rectangle back
 * to the model item and rebuilds the cache items from the model.
 */
#include "General/Com/Controls/SampleFreeRectsControl.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "Library/GT/Com/FormatString.h"

namespace {

// The sample's cursor kinds.
constexpr int kCursorBody = 3;
constexpr int kCursorLeftRight = 1;
constexpr int kCursorTopBottom = 2;
constexpr int kCursorCorner = 4;
constexpr int kCursorMoving = 5;

// Passes the number through as a cursor type unchanged; this file's kinds and the drag-drop
// operator's both go through it.
CZulCursor::EType Kind(int kind)
{
    return static_cast<CZulCursor::EType>(kind);
}

} // namespace

GT::CRectT<long> CSampleFreeRectsControl::ItemRect(long index)
{
    // Items sit 60 apart across and 30 down with a 50 by 20 size, leaving gaps of 10; item 23 is
    // column 3, row 2, giving {180, 60, 230, 80}.
    const long left = (index % kColumns) * 60;
    const long top = (index / kColumns) * 30;
    return {left, top, left + 50, top + 20};
}

const std::string& CSampleFreeRectsControl::Type()
{
    static const std::string sType = "sampleFreeRectsControl";
    return sType;
}

const std::string& CSampleFreeRectsControl::GetType() const
{
    return Type();
}

bool CSampleFreeRectsControl::CreateCache(const ACache::CSetupInfo& setup, std::string&)
{
    // Only the first call builds the cache; later calls keep it, and the call always succeeds
    // without touching the error text.
    if (mCache == nullptr) {
        mCache = std::make_unique<CCache>(setup);
    }
    return true;
}

bool CSampleFreeRectsControl::Create(CZulPanel* parent)
{
    // Create fails unless CreateCache has already built the cache, so that call must come first.
    if (!CZulControl::Create(parent) || mCache == nullptr || !mCache->Create(*this) ||
        !mDragDropOperator.Create(*this, *this)) {
        return false;
    }
    mDragDropOperator.SetCursorTypes(Kind(CDragDropOperator::kCursorInside), Kind(CDragDropOperator::kCursorTargetOutside),
                                     Kind(CDragDropOperator::kCursorInside), Kind(CDragDropOperator::kCursorTargetOutside));
    // Each item gets the address of mModelItems as owner, which is where the vector is moved to
    // before the cache items are built from it.
    CModelItems items;
    for (long i = 0; i < kItemCount; ++i) {
        items.push_back(std::make_unique<CModelItem>(&mModelItems, GT::FormatString("item %ld", i), ItemRect(i)));
    }
    mModelItems = std::move(items);
    RestructCacheItems(false, false);
    return true;
}

std::unique_ptr<AFreeRectsControl::ACache::AItem>
CSampleFreeRectsControl::CCache::CreateCacheItem(const AModelItem& item, long index, long)
{
    const auto* model = dynamic_cast<const CModelItem*>(&item);
    if (model == nullptr) {
        return nullptr;
    }
    return std::make_unique<CItem>(model->mRect, index, model->GetAbsoluteId(), model->mName);
}

GT::CRectT<long> CSampleFreeRectsControl::CCache::GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item,
                                                                           EItemArea area, bool clampLeft,
                                                                           bool clampTop, bool third)
{
    GT::CRectT<long> r = ACache::GetProhibitionMotionRect(motion, item, area, clampLeft, clampTop, third);
    if (U::IsNone(r)) {
        return r;
    }
    // A move snaps only the top-left corner and reapplies the old width and height, so the item
    // shifts without resizing.
    if (motion.mState == MOTION_MOVE) {
        const long width = r.right - r.left;
        const long height = r.bottom - r.top;
        r.left = U::RoundOffGrid(r.left, 20);
        r.top = U::RoundOffGrid(r.top, 5);
        return {r.left, r.top, r.left + width, r.top + height};
    }
    if (motion.mState != MOTION_STRETCH) {
        return r;
    }
    // A stretch snaps just the edges the grabbed area touches: a corner area snaps both its edges
    // and the body area snaps none.
    if (area == ITEM_AREA_LEFT || area == ITEM_AREA_LEFT_TOP || area == ITEM_AREA_LEFT_BOTTOM) {
        r.left = U::RoundOffGrid(r.left, 10);
    }
    if (area == ITEM_AREA_RIGHT || area == ITEM_AREA_RIGHT_TOP || area == ITEM_AREA_RIGHT_BOTTOM) {
        r.right = U::RoundOffGrid(r.right, 5);
    }
    if (area == ITEM_AREA_TOP || area == ITEM_AREA_LEFT_TOP || area == ITEM_AREA_RIGHT_TOP) {
        r.top = U::RoundOffGrid(r.top, 10);
    }
    if (area == ITEM_AREA_BOTTOM || area == ITEM_AREA_LEFT_BOTTOM || area == ITEM_AREA_RIGHT_BOTTOM) {
        r.bottom = U::RoundOffGrid(r.bottom, 20);
    }
    return r;
}

bool CSampleFreeRectsControl::CCache::DrawItem(UL::ADrawInfo* drawInfo, bool active, CDrawItemInfo info, bool motion)
{
    const bool drawn = ACache::DrawItem(drawInfo, active, info, motion);
    const SChippedInfo& c = info.mChipped;
    // After the base drawing, the id is written only if a text writer exists and no edge of the
    // item is cut off.
    if (mTextWriter != nullptr && !c.mChippedLeft && !c.mChippedTop && !c.mChippedRight && !c.mChippedBottom) {
        mTextWriter->Write(drawInfo, info.mRect,
                           GT::FormatString("%llu", static_cast<unsigned long long>(info.mItem->GetAbsoluteId())));
    }
    return drawn;
}

void CSampleFreeRectsControl::SetMotionCursor(const CMotionInfo& motion, ACache::EItemArea area, bool enable)
{
    CZulCursor* cursor = CZulCursor::Cursor();
    if (!enable) {
        cursor->ResetCursor();
        return;
    }
    // During a move the moving cursor shows over any area; corner areas fall to the default case.
    if (motion.mState == MOTION_MOVE) {
        cursor->SetCursor(Kind(kCursorMoving), *this);
        return;
    }
    switch (area) {
    case ACache::ITEM_AREA_BODY:
        cursor->SetCursor(Kind(kCursorBody), *this);
        break;
    case ACache::ITEM_AREA_LEFT:
    case ACache::ITEM_AREA_RIGHT:
        cursor->SetCursor(Kind(kCursorLeftRight), *this);
        break;
    case ACache::ITEM_AREA_TOP:
    case ACache::ITEM_AREA_BOTTOM:
        cursor->SetCursor(Kind(kCursorTopBottom), *this);
        break;
    case ACache::ITEM_AREA_OUTSIDE:
        cursor->ResetCursor();
        break;
    default:
        cursor->SetCursor(Kind(kCursorCorner), *this);
        break;
    }
}

void CSampleFreeRectsControl::HandleMouseRelease(const CMotionInfo& motion, bool cancelled)
{
    // Cancelled drags and motions other than a move or stretch leave the model as it was;
    // otherwise the model item found by id takes the motion rectangle and the cache items are
    // rebuilt.
    if (cancelled || (motion.mState != MOTION_MOVE && motion.mState != MOTION_STRETCH)) {
        return;
    }
    const GT::CRectT<long> rect = GetMotionRect(motion, nullptr);
    auto* sample = dynamic_cast<CModelItem*>(AModelItem::FindModelItem(mModelItems, motion.mModelItemId));
    if (sample == nullptr || U::IsNone(rect)) {
        return;
    }
    sample->mRect = rect;
    RestructCacheItems(true, true);
}

const AFreeRectsControl::ACache::AItem* CSampleFreeRectsControl::GetNextItemByKey(int key, const ACache::AItem* current)
{
    const auto& items = mCache->GetItems();
    if (items.empty()) {
        return nullptr;
    }
    const long last = static_cast<long>(items.size()) - 1;
    // With no current item the index is -1: Right and Down both reach item 0, while Left and Up
    // fall below zero and return nothing.
    const long index = current != nullptr ? current->GetIndex() : -1;
    long next = index;
    switch (key) {
    case CZulKeyInfo::KeyHome:
        next = 0;
        break;
    case CZulKeyInfo::KeyEnd:
        next = last;
        break;
    case CZulKeyInfo::KeyLeft:
        next = index - 1;
        break;
    case CZulKeyInfo::KeyRight:
        next = index + 1;
        break;
    case CZulKeyInfo::KeyUp:
        next = index - kColumns;
        break;
    case CZulKeyInfo::KeyDown:
        next = index < 0 ? 0 : index + kColumns;
        break;
    default:
        return nullptr;
    }
    // A step off either end, or a key that stays put such as Home on item 0, returns nothing; e.g.
    // Down from item 47 gives 57, past the last index 49.
    if (next < 0 || next > last || next == index) {
        return nullptr;
    }
    return items[static_cast<std::size_t>(next)].get();
}
