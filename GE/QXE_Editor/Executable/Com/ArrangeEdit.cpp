/*
 * Edits an arrangement as a horizontal timeline of maps. Each map is drawn as an item whose left
 * edge is its start measure times the measure width and whose width is its length times that
 * width, with pattern, tempo, time-signature and step rows inside it. CArrangeEdit keeps model
 * items copied from the model's working arrangement and rebuilds them in UpdateTarget; CCache
 * turns them into rectangles and paints them. Every edit copies the working arrangement, changes
 * the copy, writes it back through Commit and then calls UpdateTarget. Two file-wide feedbackers
 * carry the state of a move, stretch or symbol drag between the mouse handlers, the timer and the
 * drawing. The timer also follows the preview's play position.
 */
#include "GE/QXE_Editor/Executable/Com/ArrangeEdit.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/TextCode.h"
#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/Previewer.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"

#include <algorithm>
#include <cmath>

using ACache = AFreeRectsControl::ACache;
using AItem = AFreeRectsControl::ACache::AItem;
using CCache = CArrangeEdit::CCache;
using U::Width;

namespace {

// These are the drawing colours used below. nLatticeColor and nMeasureLineColor hold equal values
// under two names, so changing one leaves the other as it is.
const CZulColor nPatternOriginalMeasureColor(0xFB00, 0xAE00, 0x2F00);
const CZulColor nItemMoveOriginalColor(0xE000, 0xE000, 0xE000);
const CZulColor nActiveFrameColor(0xFF00, 0xE000, 0xB000);
const CZulColor nFeedbackColor(0xFF00, 0xB300, 0x7500);
const CZulColor nPopEditFrameColor(0xCF00, 0x6800, 0x4300);
const CZulColor nLatticeColor(0xF100, 0x8A00, 0x3E00);
const CZulColor nMeasureLineColor(0xF100, 0x8A00, 0x3E00);

// These are the caps on a sub-row's width: GetSubItemWidth takes the smaller of the item width and
// 33, or 43 for the step row. A one-measure item at width 50 gets a pattern box 33 wide and a step
// box 43 wide.
constexpr long kMaxRowWidth = 33;
constexpr long kMaxStepRowWidth = 43;
// A pattern dropped this close to a map's left edge goes before the map.
constexpr long kDropInsertWidth = 20;
// Indexed by the row number 0 to 3, the same index DrawEmbankmentLeft uses for mRows.
const char* const kRowLabels[4] = {"PATTERN", "TEMPO", "TIME SIG.", "STEP"};

// The gap of a move or stretch inside the timeline, growing while the target stays.
class CInnerItemFeedbacker : public U::CTimerRateChanger {
public:
    CInnerItemFeedbacker() : CTimerRateChanger(50, 10, 30) {}
    // Restarting the gap animation also records that the target moved. HandleMouseRelease reads
    // mChanged to scroll back to the current item when a motion ends with no insert.
    void Reset() override
    {
        CTimerRateChanger::Reset();
        mChanged = true;
    }
    // These are the last stretch amount and move target, in measures. UpdateInsertInfo restarts
    // the animation only when the new value differs, so holding still keeps the gap growing.
    long mLastAmount = 0;
    long mLastTarget = 0;
    bool mChanged = false;
    // The last motion rect from HandleMouseHolding. NoneRect while a stretch is refused, and
    // DrawItems then draws the item in place.
    GT::CRectT<long> mMotionRect = U::NoneRect();
    bool mStretching = false;
};

// The gap where a pattern dragged in from the symbol will land.
class CDragItemFeedbacker : public U::CTimerRateChanger {
public:
    CDragItemFeedbacker() : CTimerRateChanger(50, 10, 30) {}
    // Only the target is cleared; the rate runs on until the next Reset.
    void Clear()
    {
        mTargetId = 0;
        mTargetMeasure = -1;
        mInsert = false;
    }
    // 0 no target, 1 the end of the arrangement, else the item before which the pattern goes.
    std::uint64_t mTargetId = 0;
    // The measure where the insert gap opens. It is -1 when the drop goes to the end with no gap,
    // and CalcDrawRect then shifts nothing.
    long mTargetMeasure = -1;
    bool mInsert = false;
};

// These are file-wide, so every CArrangeEdit shares them. The mouse and drag handlers write them,
// HandleTimer advances them, and the cache's drawing reads them.
CInnerItemFeedbacker sInnerItemFeedbacker;
CDragItemFeedbacker sDragItemFeedbacker;

// Shows the dialog for a failed edit. ErrorNone and any other error show nothing.
void OutError(CArrange::EError error)
{
    switch (error) {
    case CArrange::ErrorFailure:
        QXE::ErrorDialog(18);
        break;
    case CArrange::ErrorMapLimit:
        QXE::ErrorDialog(33);
        break;
    case CArrange::ErrorLastMeasure:
        QXE::ErrorDialog(32);
        break;
    default:
        break;
    }
}

// Each edit and navigation step calls this first; it stops the preview only while it is playing.
void StopArrangePreview()
{
    if (ArrangePreviewer()->IsPlaying()) {
        Domain().ArrangePreviewerStop();
    }
}

bool IsEnableDragObject(const CDragDropOperator::IHandler::CInfo& info)
{
    // The symbol's payload names its own id list, which stays empty: it carries no items.
    return !info.mIsFile && (info.mItems == nullptr || info.mItems->empty()) &&
           info.mPrefix == CDragSymbol::DragPrefix();
}

// Trailing spaces and NUL bytes are dropped, so "AB \0" and "AB" compare equal in UpdateCache.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// Pattern group 0 is taken as the presets and any other value as the song.
CModel::EGroup GroupOf(const _SEQArngMap_& map)
{
    return map.patternGroup == 0 ? CModel::eGroupPreset : CModel::eGroupSong;
}

} // namespace

// --- Cache items -----------------------------------------------------------------------------

CCache::CItem::CItem(const GT::CRectT<long>& rect, long index, std::uint64_t id, long mapIndex,
                     const CArrange::CMap& map, const std::string& timeSignature, long patternMeasures)
    : AItem(rect, index, id), mMap(map), mTimeSigText(timeSignature), mPatternMeasures(patternMeasures)
{
    // A negative map index leaves the number and step texts empty; the tempo text is made in every
    // case.
    if (mapIndex >= 0) {
        mNumberText = AQXEntity::ToNumberString(map.patternGroup, map.patternNumber);
        mStepText = AQXEntity::ToStepString(mapIndex);
    }
    mTempoText = AQXEntity::ToTempoString(map.tempo);
}

GT::CRectT<long> CCache::CItem::GetBodyRect(const GT::CRectT<long>& r) const
{
    // The body is the item inset by 4 pixels on each side and kept at least 1 wide. For left 0 and
    // right 6, right becomes max(5, 2) = 5.
    return {r.left + 4, r.top, std::max(r.left + 5, r.right - 4), r.bottom};
}

// Measures are shown counting from 1. A map at measure 3 with length 2 reads "measure 4 - 5".
void CCache::CItem::MakeTipbarTexts(std::vector<std::string>& texts) const
{
    const long start = mMap.measure;
    std::string line = "[" + mStepText + "]";
    if (mMap.mLength == 1) {
        line += GT::FormatString(" measure %ld", start + 1);
    } else {
        line += GT::FormatString(" measure %ld - %ld", start + 1, start + mMap.mLength);
    }
    texts.push_back(line);
    texts.push_back("pattern : " + mNumberText);
    texts.push_back("tempo   : " + mTempoText);
    texts.push_back("time sig: " + mTimeSigText);
}

// Any area other than pattern, tempo and time signature gets the step text.
const std::string& CCache::CItem::Text(ESubItemArea area) const
{
    switch (area) {
    case SUB_ITEM_AREA_PATTERN:
        return mNumberText;
    case SUB_ITEM_AREA_TEMPO:
        return mTempoText;
    case SUB_ITEM_AREA_TIME_SIG:
        return mTimeSigText;
    default:
        return mStepText;
    }
}

// --- Cache: geometry -------------------------------------------------------------------------

CCache::CCache(const CSetupInfo& setup, long measureWidth, long itemHeight)
    : ACache(setup), mItemHeight(itemHeight), mMeasureWidth(measureWidth)
{
    // Each row is a box given as offsets from the item's top-left. The step row hangs from the
    // item's bottom, 20 pixels tall, so it follows the item height; with height 85 it spans 65 to
    // 85.
    mRows[0] = {2, 4, 16};
    mRows[1] = {2, 24, 36};
    mRows[2] = {2, 44, 56};
    // This depends on the item height and is set again in UpdateMain.
    mRows[3] = {2, itemHeight - 20, itemHeight};
}

bool CCache::Create(const CZulControl& control)
{
    if (!ACache::Create(control)) {
        return false;
    }
    // The picture is created only when one was assigned. A failure returns what Report returns.
    if (mItemPicture.GetBitmap() != nullptr && !mItemPicture.Create()) {
        return CZulView::Report(GT::FormatString("Unable to create bitmap for %s. : %s\n", control.GetType().c_str(),
                                                 control.GetAbsoluteName().c_str()));
    }
    return true;
}

// Returns true only on a real change, so UpdateCache rebuilds the items only then. A width under 1
// is refused because the geometry divides by mMeasureWidth.
bool CCache::SetMeasureWidth(long width)
{
    if (width < 1 || width == mMeasureWidth) {
        return false;
    }
    mMeasureWidth = width;
    return true;
}

std::unique_ptr<AItem> CCache::CreateCacheItem(const AModelItem& item, long index, long)
{
    const auto* model = dynamic_cast<const CArrangeEdit::CModelItem*>(&item);
    if (model == nullptr) {
        return nullptr;
    }
    const CArrange::CMap& map = model->MapRef();
    // A map whose pattern is gone still gets its item, so one unknown pattern number neither
    // empties the timeline nor shifts the item indexes away from the map indexes.
    const CPattern* pattern = Model().GetMapablePattern(GroupOf(map), map.patternNumber);
    // Measure 3, length 2, width 50 gives an item from 150 to 250. Without a pattern, the time
    // signature is empty and the pattern length falls back to the map length, so no
    // original-length line is drawn at the item's own width.
    const long left = static_cast<long>(map.measure) * mMeasureWidth;
    const GT::CRectT<long> rect(left, mItemTop, left + map.mLength * mMeasureWidth, mItemTop + mItemHeight);
    return std::make_unique<CItem>(rect, index, model->GetAbsoluteId(), model->GetIndex(), map,
                                   pattern != nullptr ? pattern->GetTimeSignatureString() : std::string(),
                                   pattern != nullptr ? pattern->GetMeasure() : map.mLength);
}

void CCache::UpdateMain(AFreeRectsControl& control)
{
    ACache::UpdateMain(control);
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    const GT::CRectT<long>& top = mAreaRects[CONTROL_AREA_TOP];
    const GT::CRectT<long>& left = mAreaRects[CONTROL_AREA_LEFT];
    const GT::CRectT<long>& corner = mAreaRects[CONTROL_AREA_LEFT_TOP];
    // mRulerRect is kept in contents coordinates; DrawEmbankmentTop adds list.left - mVisibleLeft
    // back when drawing.
    const long dx = mVisibleLeft - list.left;
    const long dy = mVisibleTop - list.top;
    mRulerRect = {top.left + dx, top.top + dy, top.right + dx, top.bottom + dy - 2};
    mLabelRect = {left.left, left.top, left.right - 1, left.bottom};
    mCornerRect = {corner.left + 1, corner.top, corner.right - 1, corner.bottom - 2};
    // The step row is recomputed here for the current item height.
    mRows[3] = {2, mItemHeight - 20, mItemHeight};
}

long CCache::GetSubItemWidth(long width, ESubItemArea area)
{
    return std::min(width, area == SUB_ITEM_AREA_STEP ? kMaxStepRowWidth : kMaxRowWidth);
}

GT::CRectT<long> CCache::CalcSubItemRect(const GT::CRectT<long>& r, ESubItemArea area) const
{
    // Only the four rows have boxes. The step box starts one pixel further right, and each box's
    // width is capped by GetSubItemWidth.
    if (area < SUB_ITEM_AREA_PATTERN || area > SUB_ITEM_AREA_STEP) {
        return U::NoneRect();
    }
    const SRow& row = mRows[area];
    const long left = r.left + row.mLeft;
    return {area == SUB_ITEM_AREA_STEP ? left + 1 : left, r.top + row.mTop, left + GetSubItemWidth(Width(r), area),
            r.top + row.mBottom};
}

// In a stretch, items at or after the target measure move by the whole gap: amount 2 at width 50
// is 100 pixels. In a move, items slide a quarter of rate% of a measure, those before the target
// to the left and the rest to the right. Rate 100 at width 50 gives 50 / 4 = 12 pixels, with
// integer division.
long CCache::InsertShift(long start, bool stretch) const
{
    if (stretch) {
        return start >= mInsert.mTarget ? mInsert.mAmount * mMeasureWidth : 0;
    }
    const long shift = (sInnerItemFeedbacker.GetRate() * mMeasureWidth / 100) / 4;
    return start < mInsert.mTarget ? -shift : shift;
}

GT::CRectT<long> CCache::CalcDrawRect(const CItem& item, const GT::CRectT<long>& rect, bool moving) const
{
    // An item being moved is drawn where the motion puts it, with no feedback shift.
    if (moving) {
        return rect;
    }
    const long start = item.mMap.measure;
    GT::CRectT<long> r = rect;
    long dx = 0;
    if (mInsert.mAmount != 0) {
        dx = InsertShift(start, mInsert.mKind == INSERT_STRETCH);
    }
    // Drag feedback applies only when the inner gap gives no shift. A replace target bobs down by
    // rate / 10, and an insert with a known measure opens a gap there.
    if (dx == 0 && sDragItemFeedbacker.mTargetId != 0) {
        if (!sDragItemFeedbacker.mInsert) {
            if (item.GetAbsoluteId() == sDragItemFeedbacker.mTargetId) {
                const long dy = sDragItemFeedbacker.GetRate() / 10;
                r.top += dy;
                r.bottom += dy;
            }
        } else if (sDragItemFeedbacker.mTargetMeasure != -1) {
            const long shift = (sDragItemFeedbacker.GetRate() * mMeasureWidth / 100) / 4;
            dx = start < sDragItemFeedbacker.mTargetMeasure ? -shift : shift;
        }
    }
    return U::OffsetRect(r, dx, 0);
}

GT::CRectT<long> CCache::CheckedContainRect(const GT::CRectT<long>& rect, SChippedInfo& chipped, const AItem* item)
{
    // During a stretch, containment is tested on the shifted rect, where the item is actually
    // drawn.
    if (item != nullptr && mInsert.mKind == INSERT_STRETCH) {
        if (const auto* arrangeItem = dynamic_cast<const CItem*>(item)) {
            return ACache::CheckedContainRect(CalcDrawRect(*arrangeItem, rect, false), chipped, item);
        }
    }
    return ACache::CheckedContainRect(rect, chipped, item);
}

GT::CRectT<long> CCache::GetProhibitionMotionRect(const CMotionInfo& motion, const AItem& item, EItemArea area,
                                                  bool clampLeft, bool clampTop, bool third)
{
    GT::CRectT<long> r = ACache::GetProhibitionMotionRect(motion, item, area, clampLeft, clampTop, third);
    if (U::IsNone(r)) {
        return r;
    }
    // Only body moves and right-edge stretches pass. A stretch narrower than one measure is
    // widened to one measure, and any result leaving the control is refused.
    if (area != ITEM_AREA_BODY) {
        if (area != ITEM_AREA_RIGHT && area != ITEM_AREA_RIGHT_TOP && area != ITEM_AREA_RIGHT_BOTTOM) {
            return U::NoneRect();
        }
        if (Width(r) < mMeasureWidth) {
            r.right = r.left + mMeasureWidth;
        }
    }
    if (!U::IsContainRect(mControlRect, ContentsToControl(r), false)) {
        return U::NoneRect();
    }
    return r;
}

// In a stretch, the right edge is put on the measure grid by U::RoundOffGrid and the amount is the
// new end minus the old end. For s=2, n=3, width 50 and an edge at 300, the amount is 6-2-3 = 1.
// In a move, the target is the pointer's measure, taken one further when that is not insertable. A
// target at the map's own start or end changes nothing. Cases that set nothing leave no insert,
// since HandleMouseHolding clears mInsert before each call.
void CCache::UpdateInsertInfo(bool stretching, const GT::CRectT<long>& rect, const GT::CPointT<long>& point,
                              const CArrange& arrange, const CModelItem& item)
{
    const long s = item.MapRef().measure;
    const long n = item.MapRef().mLength;
    const long mw = mMeasureWidth;
    if (stretching) {
        const long x = U::RoundOffGrid(rect.right, mw);
        const long amount = x / mw - s - n;
        if (amount == 0) {
            sInnerItemFeedbacker.mChanged = true;
            sInnerItemFeedbacker.mLastAmount = 0;
            return;
        }
        mInsert = {INSERT_STRETCH, s, s, amount};
        if (amount != sInnerItemFeedbacker.mLastAmount) {
            sInnerItemFeedbacker.Reset();
            sInnerItemFeedbacker.mLastAmount = amount;
        }
        return;
    }
    const long total = arrange.GetTotalMeasureCount(-1);
    long m = point.x / mw;
    if (!arrange.IsInsertable(m)) {
        ++m;
    }
    if (arrange.IsInsertable(m) && m != s && m != s + n) {
        mInsert = {INSERT_MOVE, s, m, n};
        if (m != sInnerItemFeedbacker.mLastTarget) {
            sInnerItemFeedbacker.Reset();
            sInnerItemFeedbacker.mLastTarget = m;
        }
    } else if (m >= total) {
        mInsert = {INSERT_MOVE, s, total, n};
    } else {
        sInnerItemFeedbacker.mChanged = true;
        // Resetting the last target lets the next real target restart the animation.
        sInnerItemFeedbacker.mLastTarget = 0;
    }
}

// --- Cache: drawing --------------------------------------------------------------------------

bool CCache::DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem)
{
    // A refused stretch leaves the item drawn in place.
    if (sInnerItemFeedbacker.mStretching && U::IsNone(sInnerItemFeedbacker.mMotionRect)) {
        motionItem = nullptr;
    }
    return ACache::DrawItems(drawInfo, active, motionItem);
}

bool CCache::DrawItem(UL::ADrawInfo* drawInfo, bool, CDrawItemInfo info, bool motion)
{
    // The item with id 1 gets no ordinary picture.
    if (info.mItem->GetAbsoluteId() != 1) {
        DrawArrangeItem(drawInfo, *info.mItem, info.mRect, motion, false);
    }
    if (info.mDrawState == DRAW_STATE_CURRENT && !CDragSymbol::sDraggingInfo.mDragging) {
        DrawArrangeItem(drawInfo, *info.mItem, info.mRect, motion, true);
        ArrangePreviewer()->SetStartMap(mCurrentItem != nullptr ? mCurrentItem->GetIndex() : 0);
    }
    return true;
}

void CCache::DrawArrangeItem(UL::ADrawInfo* drawInfo, const AItem& anItem, GT::CRectT<long> rect, bool moving,
                             bool current)
{
    const auto* item = dynamic_cast<const CItem*>(&anItem);
    if (item == nullptr || mGraphDrawer == nullptr || U::IsNone(rect)) {
        return;
    }
    // During a stretch the given rect is used as is; otherwise CalcDrawRect adds the feedback
    // shift.
    const GT::CRectT<long> d = mInsert.mKind == INSERT_STRETCH ? rect : CalcDrawRect(*item, rect, moving);
    const long mw = mMeasureWidth;
    // A moving item is cut into cells by its moving width: width 130 at 50 gives 2 cells, the last
    // stretched to the right edge. Picture modes are 1 for the first cell, 3 for the last, 2 for
    // the middle and 0 for a one-cell item. State is 2 for the current item, 1 for selected and 0
    // otherwise.
    const long n = moving ? Width(d) / mw : item->mMap.mLength;
    const long state = current ? 2 : item->IsSelect() ? 1 : 0;
    if (n > 1) {
        for (long j = 0; j < n; ++j) {
            GT::CRectT<long> cell(d.left + j * mw, d.top, d.left + (j + 1) * mw, d.bottom);
            if (j == n - 1) {
                cell.right = d.right;
            }
            // Only the cells in sight are painted; the rest of a long map is skipped.
            if (cell.left > mControlRect.right) {
                break;
            }
            if (U::IsContainRect(d, cell, false)) {
                DrawArrangeItemBack(drawInfo, cell, state, j == 0 ? 1 : j == n - 1 ? 3 : 2);
            }
        }
    } else {
        DrawArrangeItemBack(drawInfo, d, state, 0);
    }
    // Over the item's picture, which would hide it.
    if (current && mPlayRatio >= 0.0) {
        const long x = PlayLineX(rect);
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {x, rect.top}, {x, rect.bottom - 5}, nFeedbackColor);
    }
    if (mTextWriter == nullptr) {
        return;
    }
    // The line marks where the pattern's own length ends on a map drawn longer. A one-measure
    // pattern on a 100-pixel item at width 50 gets its line at left + 50.
    if (item->mPatternMeasures * mw < Width(d)) {
        const long x = d.left + item->mPatternMeasures * mw;
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {x, d.top + 2}, {x, d.top + 17}, nPatternOriginalMeasureColor);
    }
    // Rows not wholly inside the control are skipped. Only the pattern and tempo rows get a frame;
    // these are the two HandleMouseDblClk edits in place.
    for (int k = SUB_ITEM_AREA_PATTERN; k <= SUB_ITEM_AREA_STEP; ++k) {
        const auto area = static_cast<ESubItemArea>(k);
        GT::CRectT<long> r = CalcSubItemRect(d, area);
        if (!U::IsContainRect(mControlRect, r, true)) {
            continue;
        }
        if (k <= SUB_ITEM_AREA_TEMPO) {
            U::DrawFrameRect(*mGraphDrawer, drawInfo, r, nPopEditFrameColor, nullptr);
        }
        r.left += 2;
        mTextWriter->Write(drawInfo, r, item->Text(area));
    }
}

long CCache::PlayLineX(const GT::CRectT<long>& rect) const
{
    // Ratio 0.5 on a 100-pixel item puts the line at left + 50, truncated.
    return rect.left + static_cast<long>(mPlayRatio * Width(rect));
}

GT::CRectT<long> CCache::PlayLineRect() const
{
    // The line as a rect in control coordinates for a partial redraw, one pixel wide and covering
    // the line drawn to bottom - 5. It is NoneRect with no current item or no play position.
    if (mCurrentItem == nullptr || mPlayRatio < 0.0) {
        return U::NoneRect();
    }
    const GT::CRectT<long> rect = ContentsToControl(mCurrentItem->GetRect());
    const long x = PlayLineX(rect);
    return {x, rect.top, x + 1, rect.bottom - 4};
}

GT::CRectT<long> CCache::ItemDrawnRect(const AItem& item) const
{
    // Sub-rows start 2 pixels in (3 for step), so on an item narrower than their cap they pass its
    // right edge. The redraw rect takes the widest one.
    GT::CRectT<long> drawn = ContentsToControl(item.GetRect());
    for (int k = SUB_ITEM_AREA_PATTERN; k <= SUB_ITEM_AREA_STEP; ++k) {
        drawn.right = std::max(drawn.right, CalcSubItemRect(drawn, static_cast<ESubItemArea>(k)).right);
    }
    return drawn;
}

void CCache::DrawArrangeItemBack(UL::ADrawInfo* drawInfo, const GT::CRectT<long>& cell, long state, int mode)
{
    // Only the horizontal extent is tested: a cell wholly outside the control's columns is
    // skipped.
    if (!U::IsContainRect(mControlRect, {cell.left, mControlRect.top, cell.right, mControlRect.bottom}, true)) {
        return;
    }
    if (mItemPicture.GetBitmap() != nullptr) {
        // Mode 0 fits the whole picture to the cell. Modes 1 and 2 use OmitRightDraw and
        // MiddleHorizontalDraw, and any other mode uses OmitLeftDraw.
        switch (mode) {
        case 0:
            mItemPicture.UpdateCache({Width(cell), cell.bottom - cell.top});
            mItemPicture.OmitDraw(drawInfo, GT::CPointT<long>(cell.left, cell.top), state);
            break;
        case 1:
            mItemPicture.OmitRightDraw(drawInfo, cell, state);
            break;
        case 2:
            mItemPicture.MiddleHorizontalDraw(drawInfo, cell, state);
            break;
        default:
            mItemPicture.OmitLeftDraw(drawInfo, cell, state);
            break;
        }
    }
    if (mGraphDrawer == nullptr) {
        return;
    }
    // The lattice lines sit 4 pixels above the tops of the first three rows and at the top of the
    // step row, the same heights DrawEmbankmentLeft uses in the label column.
    for (int k = 0; k < 4; ++k) {
        const long y = cell.top + mRows[k].mTop - (k < 3 ? 4 : 0);
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {cell.left, y}, {cell.right - 1, y}, nLatticeColor);
    }
}

void CCache::DrawMotionItem(UL::ADrawInfo* drawInfo, bool active, const CMotionInfo& motion, const AItem& item,
                            bool origin)
{
    // Only the origin spot, the item's old place, is drawn here. It is filled with the list
    // background in a stretch and with nItemMoveOriginalColor in a move, and shifted with the gap
    // like the other items.
    if (!origin) {
        ACache::DrawMotionItem(drawInfo, active, motion, item, origin);
        return;
    }
    if (mGraphDrawer == nullptr) {
        return;
    }
    const bool stretch = motion.mState == AFreeRectsControl::MOTION_STRETCH;
    GT::CRectT<long> r = item.GetRect();
    if (mInsert.mAmount != 0) {
        if (const auto* arrangeItem = dynamic_cast<const CItem*>(&item)) {
            r = U::OffsetRect(r, InsertShift(arrangeItem->mMap.measure, stretch), 0);
        }
    }
    U::DrawFillRect(*mGraphDrawer, drawInfo, ContentsToControl(r), stretch ? mListBackColor : nItemMoveOriginalColor,
                    &mControlRect);
}

bool CCache::DrawListFrame(UL::ADrawInfo* drawInfo, bool active)
{
    if (mGraphDrawer != nullptr) {
        const GT::CRectT<long>& corner = mAreaRects[CONTROL_AREA_LEFT_TOP];
        const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
        // The frame runs from the corner's top-left to 2 and 3 pixels past the list's right and
        // bottom.
        U::DrawFrameRect(*mGraphDrawer, drawInfo, {corner.left, corner.top, list.right + 2, list.bottom + 3},
                         active ? nActiveFrameColor : nLatticeColor, nullptr);
    }
    return true;
}

bool CCache::DrawEmbankment(UL::ADrawInfo* drawInfo, bool active, EControlArea area)
{
    // The base draws first; the top, corner and left embankments are drawn over it and reported as
    // drawn.
    const bool drawn = ACache::DrawEmbankment(drawInfo, active, area);
    switch (area) {
    case CONTROL_AREA_TOP:
        DrawEmbankmentTop(drawInfo);
        return true;
    case CONTROL_AREA_LEFT_TOP:
        DrawEmbankmentTopLeft(drawInfo);
        return true;
    case CONTROL_AREA_LEFT:
        DrawEmbankmentLeft(drawInfo);
        return true;
    default:
        return drawn;
    }
}

void CCache::DrawEmbankmentTop(UL::ADrawInfo* drawInfo)
{
    if (mGraphDrawer == nullptr || U::IsNone(mRulerRect)) {
        return;
    }
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    const long dx = list.left - mVisibleLeft;
    const long dy = list.top - mVisibleTop;
    const GT::CRectT<long>& g = mRulerRect;
    // Lines start at the measure under the ruler's left edge. A ruler left of 120 at width 50
    // starts at x = 100 with label "3". Measures below 0 get a line but no number.
    long m = g.left / mMeasureWidth;
    for (long x = m * mMeasureWidth; x < g.right; x += mMeasureWidth, ++m) {
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {x + dx, g.top + dy}, {x + dx, g.bottom + dy + 1}, nMeasureLineColor);
        if (m >= 0 && mTextWriter != nullptr) {
            mTextWriter->Write(drawInfo, {x + 2 + dx, g.top + dy, x + mMeasureWidth + dx, g.bottom + dy},
                               GT::FormatString("%ld", m + 1));
        }
    }
}

void CCache::DrawEmbankmentTopLeft(UL::ADrawInfo* drawInfo)
{
    // The label is drawn 5 pixels in from the corner's left.
    if (mTextWriter != nullptr && !U::IsNone(mCornerRect)) {
        mTextWriter->Write(drawInfo, {mCornerRect.left + 5, mCornerRect.top, mCornerRect.right, mCornerRect.bottom},
                           "MEASURE");
    }
}

void CCache::DrawEmbankmentLeft(UL::ADrawInfo* drawInfo)
{
    if (mTextWriter == nullptr || mGraphDrawer == nullptr) {
        return;
    }
    const GT::CRectT<long>& left = mAreaRects[CONTROL_AREA_LEFT];
    // The labels scroll vertically with the list, because y0 takes off mVisibleTop.
    const long y0 = left.top - mVisibleTop;
    for (int k = 0; k < 4; ++k) {
        const long y = y0 + mRows[k].mTop - (k < 3 ? 4 : 0);
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {left.left + 1, y}, {left.right - 1, y}, nLatticeColor);
        mTextWriter->Write(drawInfo, {left.left + 7, y0 + mRows[k].mTop, mLabelRect.right, y0 + mRows[k].mBottom},
                           kRowLabels[k]);
    }
}

// --- Control ---------------------------------------------------------------------------------

const std::string& CArrangeEdit::Type()
{
    static const std::string sType = "arrangeEdit";
    return sType;
}

// Items can be neither dragged, around-selected nor multi-selected. The control listens to the
// model from construction.
CArrangeEdit::CArrangeEdit()
{
    SetEnableItemDrag(false);
    SetEnableAroundSelect(false);
    SetEnableMultiSelect(false);
    Model().AddListener(*this);
}

// The listener bases leave the model's, the symbol's and the preview's lists.
CArrangeEdit::~CArrangeEdit() = default;

bool CArrangeEdit::CreateCache(const ACache::CSetupInfo& setup, std::string& error)
{
    // Both embankments must be at least 50 wide. The cache gets measure width 50 and item height
    // 85, and the error text is set on success too.
    if (setup.mEmbankmentLeft > 49 && setup.mEmbankmentRight > 49) {
        mCache = std::make_unique<CCache>(setup, 50, 85);
        error = "OK.";
        return true;
    }
    error = "The width of a 'embankmentLeft' or 'embankmentRight' is inadequate!";
    return false;
}

bool CArrangeEdit::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!AFreeRectsControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    const std::string name = GetAbsoluteName();
    CZulResourceManager* resources = GetResourceManager();
    CZulStateBitmap* picture = nullptr;
    // This control's two elements are taken out of the list and the others are left in place. A
    // reference that cannot be resolved stops at ReportInvalid. When an element repeats, the last
    // one wins.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& text = it->mContent;
        bool ok = false;
        if (tag == "cellWidthValueRef") {
            CZulValueRef ref{CZulName(text)};
            ok = ref.Associate() && ref.GetValue() != nullptr;
            mCellWidthValue = ok ? ref.GetValue() : nullptr;
        } else if (tag == "itemPictureRef") {
            picture = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            ok = picture != nullptr;
        } else {
            ++it;
            continue;
        }
        if (!ok) {
            return ReportInvalid(tag, name, text);
        }
        it = elements.erase(it);
    }
    if (mCellWidthValue != nullptr) {
        BindValue(mCellWidthValue);
    }
    mNameValue = U::FindZulValue("vs.arrangeEdit.name");
    if (mNameValue != nullptr) {
        BindValue(mNameValue);
    }
    // mCache is used unchecked, so CreateCache must have run before this. With no itemPictureRef
    // the picture is null.
    mCache->SetItemPicture(picture);
    return true;
}

bool CArrangeEdit::Create(CZulPanel* parent)
{
    if (!AFreeRectsControl::Create(parent)) {
        return false;
    }
    // The tempo starts from the common tempo value only when it is still 0.
    if (mTempo == 0) {
        mTempo = U::GetValueInteger("vs.common.tempo", 0);
    }
    return true;
}

void CArrangeEdit::UpdateCache()
{
    if (mCache == nullptr) {
        return;
    }
    // A new cell width rebuilds the items. A typed name that differs from the arrangement's,
    // ignoring trailing spaces and NULs, is written in, and the inner block ends the modifier
    // before PlayArrange runs.
    if (mCellWidthValue != nullptr && mCache->SetMeasureWidth(mCellWidthValue->GetInteger())) {
        RestructCacheItems(true, true);
    }
    if (mNameValue != nullptr &&
        TrimRight(mNameValue->GetString()) != TrimRight(Model().GetTemporaryArrange().GetName())) {
        {
            CModel::CArrangeModifier scope(Model());
            scope.Target().SetName(mNameValue->GetString());
        }
        Domain().PlayArrange(true);
    }
    AFreeRectsControl::UpdateCache();
}

void CArrangeEdit::Commit(const CArrange& edited)
{
    // Edits change a copy and come here only on success, so a failed edit leaves the working
    // arrangement as it was.
    CModel::CArrangeModifier scope(Model());
    scope.Target() = edited;
}

void CArrangeEdit::UpdateTarget(const CArrange& arrange, long measure, bool letDrumKitFollow, bool scroll)
{
    TRACE("CArrangeEdit::UpdateTarget measure=%ld \n", measure);
    StopArrangePreview();
    const CBufferAccessor& values = BufferAccessor();
    // The kit values are written unless the model is clearing the arrangement. The flag scope
    // holds through the rebuild and redraw below.
    if (!Model().IsClearingArrange()) {
        U::ModifyIntegerValue(values.VsCurrentBankDrumKit(), arrange.GetKitGroup(), nullptr, false, false);
        U::ModifyIntegerValue(values.VsCurrentNumberDrumKit(), arrange.GetKitNumber(), nullptr, false, false);
    }
    // Unless the kit is to follow, the kit values just written take nothing into the working kit.
    U::CFlagScope kitStays(CDisableSetTemporary::sIsDisableSetTemporaryDrumKit, !letDrumKitFollow);
    // Old items are destroyed here, so callers keep copies of whatever they read from an item
    // before calling this.
    mModelItems.clear();
    std::uint64_t target = 0;
    const auto& maps = arrange.GetMaps();
    for (std::size_t i = 0; i < maps.size(); ++i) {
        mModelItems.push_back(std::make_unique<CModelItem>(&mModelItems, static_cast<long>(i), maps[i]));
        // The item whose map starts at measure becomes selected and current. target stays 0 when
        // measure is -1 or no map starts there.
        if (measure >= 0 && maps[i].measure == measure) {
            target = mModelItems.back()->GetAbsoluteId();
        }
    }
    RestructCacheItems(false, false);
    U::FireUpdateByControlValue(*this, nullptr);
    SelectItemByAbsoluteId(target);
    CurrentItemByAbsoluteId(target, scroll);
    U::UpdateViewAndClearModify(nullptr);
}

const CArrangeEdit::CModelItem* CArrangeEdit::FindArrangeItem(std::uint64_t id) const
{
    // Null for an unknown id or an item of another type.
    return dynamic_cast<const CModelItem*>(AModelItem::FindModelItem(mModelItems, id));
}

const AItem* CArrangeEdit::GetLastItem() const
{
    return mCache != nullptr && !mCache->GetItems().empty() ? mCache->GetItems().back().get() : nullptr;
}

// --- Motion ----------------------------------------------------------------------------------

bool CArrangeEdit::IsEnableMotion(const CItemAreaInfo& info)
{
    // With fewer than two items nothing moves. Left edges never stretch, and the last item's right
    // edge does not either; bodies move.
    if (mCache == nullptr || mCache->GetItems().size() < 2) {
        return false;
    }
    if (info.mArea != ACache::ITEM_AREA_BODY) {
        if (info.mArea == ACache::ITEM_AREA_LEFT || info.mArea == ACache::ITEM_AREA_LEFT_TOP ||
            info.mArea == ACache::ITEM_AREA_LEFT_BOTTOM) {
            return false;
        }
        const AItem* last = GetLastItem();
        if (last != nullptr && last->GetAbsoluteId() == info.mAbsoluteId) {
            return false;
        }
    }
    return true;
}

void CArrangeEdit::SetMotionCursor(const CMotionInfo& motion, ACache::EItemArea area, bool enable)
{
    // During a symbol drag the cursor is left alone. Over a right edge the stretch cursor shows,
    // during a move, stretch or around-selection the cursor stays, and otherwise it is reset.
    if (CDragSymbol::sDraggingInfo.mDragging) {
        return;
    }
    if (enable) {
        const bool over = motion.mState == MOTION_OVER_BODY || motion.mState == MOTION_OVER_EDGE ||
                          motion.mState == MOTION_OVER_SPACE;
        if (over && area == ACache::ITEM_AREA_RIGHT) {
            CZulCursor::Cursor()->SetCursor(static_cast<CZulCursor::EType>(kCursorStretch), *this);
            return;
        }
        if (motion.mState == MOTION_MOVE || motion.mState == MOTION_STRETCH || motion.mState == MOTION_AROUND) {
            return;
        }
    }
    CZulCursor::Cursor()->ResetCursor();
}

void CArrangeEdit::HoldingScroll(const GT::CPointT<long>& point, const CMotionInfo& motion)
{
    // No holding scroll during a stretch.
    if (motion.mState != MOTION_STRETCH) {
        AFreeRectsControl::HoldingScroll(point, motion);
    }
}

bool CArrangeEdit::ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible,
                                   bool fixHorizontal, bool)
{
    // The last argument is passed as true whatever the caller asked.
    return AFreeRectsControl::ScrollToVisible(rect, redraw, interval, checkVisible, fixHorizontal, true);
}

void CArrangeEdit::SetDragging(bool dragging)
{
    if (dragging) {
        StopArrangePreview();
    }
    AFreeRectsControl::SetDragging(dragging);
}

void CArrangeEdit::HandleMouseHolding(const CMotionInfo& motion)
{
    if (mCache == nullptr || (motion.mState != MOTION_MOVE && motion.mState != MOTION_STRETCH)) {
        return;
    }
    // Cleared before each hold, so a hold with no item or a refused rect leaves no insert. A
    // NoneRect also makes DrawItems draw the item in place.
    mCache->InsertInfo() = CCache::SInsertInfo();
    const AModelItem* modelItem = nullptr;
    const GT::CRectT<long> r = GetMotionRect(motion, &modelItem);
    const auto* item = dynamic_cast<const CModelItem*>(modelItem);
    if (item == nullptr) {
        return;
    }
    const bool stretching = motion.mState == MOTION_STRETCH;
    sInnerItemFeedbacker.mMotionRect = r;
    sInnerItemFeedbacker.mStretching = stretching;
    if (!U::IsNone(r)) {
        mCache->UpdateInsertInfo(stretching, r, motion.mPoint, Model().GetTemporaryArrange(), *item);
    }
}

void CArrangeEdit::HandleMouseRelease(const CMotionInfo&, bool cancelled)
{
    // All feedback state is reset first, whatever happens next. The insert is taken and then
    // cleared, so a cancel ends with nothing pending.
    const bool changed = sInnerItemFeedbacker.mChanged;
    sInnerItemFeedbacker.mMotionRect = U::NoneRect();
    sInnerItemFeedbacker.mStretching = false;
    sInnerItemFeedbacker.mLastAmount = 0;
    sInnerItemFeedbacker.mLastTarget = 0;
    sInnerItemFeedbacker.mChanged = false;
    if (mCache == nullptr) {
        return;
    }
    const CCache::SInsertInfo insert = mCache->InsertInfo();
    mCache->InsertInfo() = CCache::SInsertInfo();
    if (cancelled) {
        return;
    }
    CArrange edited = Model().GetTemporaryArrange();
    CArrange::CEditMaps maps(edited);
    CArrange::EError error = CArrange::ErrorNone;
    bool done = false;
    long measure = insert.mTarget;
    switch (insert.mKind) {
    case CCache::INSERT_NONE:
        // A motion with no insert only scrolls back to the current item, and only when the target
        // had moved.
        if (changed) {
            ScrollToVisibleCurrent({0, 0});
        }
        return;
    case CCache::INSERT_STRETCH:
        done = maps.Stretch(insert.mTarget, static_cast<int>(insert.mAmount), error);
        break;
    case CCache::INSERT_MOVE:
        done = maps.Move(insert.mStart, insert.mTarget, error);
        // After a forward move, the map no longer starts at the old target. The measure
        // GetBeforeMeasure gives for it is selected instead, or the last measure when that is -1
        // and the target is at or past it.
        if (done && insert.mStart < insert.mTarget) {
            measure = edited.GetBeforeMeasure(insert.mTarget);
            if (measure == -1 && edited.GetLastMeasure() <= insert.mTarget) {
                measure = edited.GetLastMeasure();
            }
        }
        break;
    default:
        return;
    }
    if (done) {
        Commit(edited);
    } else {
        OutError(error);
    }
    // This runs on success and failure alike, so the items match the arrangement; only a move
    // scrolls.
    UpdateTarget(Model().GetTemporaryArrange(), measure, false, insert.mKind == CCache::INSERT_MOVE);
}

// --- Edits -----------------------------------------------------------------------------------

bool CArrangeEdit::SetupArngMapByTemporaryPattern(_SEQArngMap_& map) const
{
    // Missing pattern values or a bank other than 0 or 1 give false and leave map untouched.
    // Otherwise the bank, number and the control's tempo replace those of map, and its length
    // stays.
    const CBufferAccessor& values = BufferAccessor();
    if (values.VsCurrentBankPattern() == nullptr || values.VsCurrentNumberPattern() == nullptr) {
        return false;
    }
    const long bank = values.VsCurrentBankPattern()->GetInteger();
    const long number = values.VsCurrentNumberPattern()->GetInteger();
    if (bank != 0 && bank != 1) {
        return false;
    }
    map.patternGroup = static_cast<std::uint8_t>(bank);
    map.patternNumber = static_cast<std::uint16_t>(number);
    map.tempo = static_cast<std::uint16_t>(mTempo);
    return true;
}

bool CArrangeEdit::InsertArrangeItem(std::uint64_t id, bool fromWorkingPattern, bool updateTarget)
{
    StopArrangePreview();
    // At the map limit nothing is inserted and the limit dialog shows.
    if (static_cast<long>(Model().GetTemporaryArrange().GetMaps().size()) >= CArrange::kMaxMapCount) {
        QXE::ErrorDialog(33);
        return false;
    }
    _SEQArngMap_ map;
    long position = 0;
    bool append = false;
    // Id 1 appends when there are items. With none, append stays false and a default map is
    // inserted at measure 0. Any other id inserts before that item, starting from a copy of its
    // map.
    if (id == 1) {
        append = mCache != nullptr && !mCache->GetItems().empty();
    } else {
        const CModelItem* item = FindArrangeItem(id);
        if (item == nullptr) {
            return false;
        }
        map = item->MapRef();
        position = item->MapRef().measure;
    }
    // A working pattern that is no stored pattern (not in the presets or the song) makes no
    // map: inserting it would put a zeroed map or a copy of the target in.
    if (fromWorkingPattern && !SetupArngMapByTemporaryPattern(map)) {
        return false;
    }
    CArrange edited = Model().GetTemporaryArrange();
    CArrange::CEditMaps maps(edited);
    CArrange::EError error = CArrange::ErrorNone;
    bool done = false;
    if (append) {
        done = maps.Add(map, error);
        // The appended map is at the last measure, which is selected afterwards.
        position = edited.GetLastMeasure();
        TRACE("insert lastMeasure=%ld \n", position);
    } else {
        done = maps.Insert(position, fromWorkingPattern ? &map : nullptr, error, !fromWorkingPattern);
    }
    if (!done) {
        OutError(error);
        return false;
    }
    Commit(edited);
    // After an append, the current item is cleared and the preview starts from the first map.
    if (append) {
        ChangeCurrent(nullptr, false, false, false);
        ArrangePreviewer()->SetStartMap(0);
    }
    if (updateTarget) {
        UpdateTarget(Model().GetTemporaryArrange(), position, false, true);
    }
    return true;
}

bool CArrangeEdit::DeleteArrangeItem(std::uint64_t id)
{
    StopArrangePreview();
    const CModelItem* item = FindArrangeItem(id);
    if (item == nullptr) {
        return false;
    }
    // The measure before the map is read ahead of the delete. If the map was last, its measure is
    // past the new last one and that earlier measure is selected instead.
    const long m = item->MapRef().measure;
    CArrange edited = Model().GetTemporaryArrange();
    const long before = edited.GetBeforeMeasure(m);
    if (!CArrange::CEditMaps(edited).Delete(m)) {
        return false;
    }
    Commit(edited);
    UpdateTarget(Model().GetTemporaryArrange(), m <= edited.GetLastMeasure() ? m : before, false, true);
    return true;
}

bool CArrangeEdit::ReplaceArrangeItemToTemporaryPattern(std::uint64_t id)
{
    StopArrangePreview();
    // With no items, the working pattern is appended instead.
    if (mCache == nullptr || mCache->GetItems().empty()) {
        return InsertArrangeItem(1, true, true);
    }
    const CModelItem* item = FindArrangeItem(id);
    if (item == nullptr) {
        return false;
    }
    const long start = item->MapRef().measure;
    // The replacement keeps the target's length and takes the working pattern's bank, number and
    // the control's tempo.
    _SEQArngMap_ map = item->MapRef();
    if (!SetupArngMapByTemporaryPattern(map)) {
        return false;
    }
    CArrange edited = Model().GetTemporaryArrange();
    CArrange::EError error = CArrange::ErrorNone;
    if (!CArrange::CEditMaps(edited).Replace(start, map, error)) {
        return false;
    }
    Commit(edited);
    UpdateTarget(Model().GetTemporaryArrange(), start, false, true);
    return true;
}

bool CArrangeEdit::AddArrangeItemToLast()
{
    const AItem* last = GetLastItem();
    // A copy is inserted before the last item without rebuilding, then the last measure is
    // selected.
    if (last == nullptr || !InsertArrangeItem(last->GetAbsoluteId(), false, false)) {
        return false;
    }
    TRACE("added lastMeasure=%ld \n", Model().GetTemporaryArrange().GetLastMeasure());
    UpdateTarget(Model().GetTemporaryArrange(), Model().GetTemporaryArrange().GetLastMeasure(), false, true);
    return true;
}

// --- Menu, keys, in-place editing ------------------------------------------------------------

void CArrangeEdit::HandleMouseContextMenu(const CItemAreaInfo& area)
{
    if (area.mArea != ACache::ITEM_AREA_BODY) {
        return;
    }
    const std::uint64_t id = area.mAbsoluteId;
    const bool deletable = Model().GetTemporaryArrange().IsDeletable();
    // PopupMenu returns the chosen entry's index: 0 deletes and is enabled only when the
    // arrangement is deletable, and 1 inserts a copy before the item.
    switch (QXE::PopupMenu({{37, deletable}, {38, true}})) {
    case 0:
        DeleteArrangeItem(id);
        break;
    case 1:
        InsertArrangeItem(id, false, true);
        break;
    default:
        break;
    }
}

bool CArrangeEdit::HandleKey(CZulKeyInfo* info)
{
    if (AFreeRectsControl::HandleKey(info)) {
        return true;
    }
    // After the base's keys, N pressed with exactly one item selected inserts a copy before it.
    if (info->mType != CZulKeyInfo::TypeDown || info->mKeyCode != kKeyN || mCache == nullptr) {
        return false;
    }
    std::vector<std::uint64_t> ids;
    mCache->GetSelectedAbsoluteIds(ids);
    return ids.size() == 1 && InsertArrangeItem(ids.front(), false, true);
}

bool CArrangeEdit::HandleDelKeyDelete(const std::vector<std::uint64_t>& ids)
{
    // Only the first id is used. Id 1 is refused, and so is any delete when the arrangement is not
    // deletable.
    if (ids.empty() || ids.front() == 1 || !Model().GetTemporaryArrange().IsDeletable()) {
        return false;
    }
    return DeleteArrangeItem(ids.front());
}

const AItem* CArrangeEdit::GetNextItemByKey(int key, const AItem* current)
{
    if (mCache == nullptr || mCache->GetItems().empty()) {
        return nullptr;
    }
    const auto& items = mCache->GetItems();
    const long count = static_cast<long>(items.size());
    const AItem* next = nullptr;
    switch (key) {
    // With no current item, Left and Right take the first visible item on that side; otherwise
    // they take the neighbour by index. End takes the item at the last model index, which matches
    // while items and model items come from the same maps.
    case CZulKeyInfo::KeyLeft:
        if (current == nullptr) {
            next = mCache->GetVisibleItemH(false);
        } else if (current->GetIndex() > 0 && current->GetIndex() <= count) {
            next = items[static_cast<std::size_t>(current->GetIndex() - 1)].get();
        }
        break;
    case CZulKeyInfo::KeyRight:
        if (current == nullptr) {
            next = mCache->GetVisibleItemH(true);
        } else if (current->GetIndex() + 1 < count) {
            next = items[static_cast<std::size_t>(current->GetIndex() + 1)].get();
        }
        break;
    case CZulKeyInfo::KeyHome:
        next = items.front().get();
        break;
    case CZulKeyInfo::KeyEnd: {
        const long last = static_cast<long>(mModelItems.size()) - 1;
        next = last >= 0 && last < count ? items[static_cast<std::size_t>(last)].get() : nullptr;
        break;
    }
    default:
        break;
    }
    if (next != nullptr) {
        StopArrangePreview();
    }
    return next;
}

CCache::ESubItemArea CArrangeEdit::GetSubItemArea(const CItemAreaInfo& info) const
{
    if (info.mAbsoluteId == 0 || info.mArea != ACache::ITEM_AREA_BODY || mCache == nullptr) {
        return CCache::SUB_ITEM_AREA_NONE;
    }
    const AItem* item = FindCacheItemByAbsoluteId(info.mAbsoluteId);
    if (item == nullptr) {
        return CCache::SUB_ITEM_AREA_NONE;
    }
    // Rows are tested in order and the first one holding the point wins.
    for (int k = CCache::SUB_ITEM_AREA_PATTERN; k <= CCache::SUB_ITEM_AREA_STEP; ++k) {
        const auto area = static_cast<CCache::ESubItemArea>(k);
        if (IsInside(mCache->CalcSubItemRect(item->GetRect(), area), info.mPoint)) {
            return area;
        }
    }
    return CCache::SUB_ITEM_AREA_NONE;
}

void CArrangeEdit::HandleMouseDblClk(const CItemAreaInfo& info)
{
    if (info.mArea != ACache::ITEM_AREA_BODY && info.mArea != ACache::ITEM_AREA_LEFT) {
        return;
    }
    const auto* item = dynamic_cast<const CCache::CItem*>(FindCacheItemByAbsoluteId(info.mAbsoluteId));
    if (item == nullptr) {
        return;
    }
    // Pattern and tempo open the in-place editor. Anywhere else, the map's pattern becomes the
    // working pattern.
    switch (GetSubItemArea(info)) {
    case CCache::SUB_ITEM_AREA_PATTERN:
        PopupEditPatternNumber(*item);
        break;
    case CCache::SUB_ITEM_AREA_TEMPO:
        PopupEditTempo(*item);
        break;
    default: {
        const _SEQArngMap_ map = item->mMap;
        Model().SetTemporaryPattern(GroupOf(map), map.patternNumber, true, true);
        break;
    }
    }
}

bool CArrangeEdit::PopupEditRow(const GT::CRectT<long>& itemRect, CCache::ESubItemArea row, const std::string& initial,
                                std::string& text)
{
    // The box covers the row's frame as the item draws it.
    const GT::CRectT<long> editor = mCache->ContentsToControl(mCache->CalcSubItemRect(itemRect, row));
    // The flag stays set while the editor runs, and HandleTimer then follows the play position
    // without scrolling.
    U::CFlagScope editing(mInPlaceEditing);
    return DoPopupEdit(text, initial, editor);
}

void CArrangeEdit::PopupEditPatternNumber(const CCache::CItem& item)
{
    // The editor runs a nested loop that may rebuild the items: keep copies, not the item.
    const GT::CRectT<long> r = item.GetRect();
    const long start = item.mMap.measure;
    const std::string initial = item.mNumberText;
    std::string text;
    if (!PopupEditRow(r, CCache::SUB_ITEM_AREA_PATTERN, initial, text)) {
        return;
    }
    unsigned char group = 0;
    unsigned short number = 0;
    // A song pattern, group 1, is refused when no song is loaded. Other text goes to
    // SetPatternNumber, whose null result shows an error and changes nothing.
    if (AQXEntity::ParseNumber(text, group, number, -1) && group == 1 && !Model().IsSongLoaded()) {
        QXE::ErrorDialog(26);
        return;
    }
    CArrange edited = Model().GetTemporaryArrange();
    bool unchanged = false;
    const CArrange::CMap* map = edited.SetPatternNumber(start, text, &unchanged);
    if (map == nullptr) {
        QXE::ErrorDialog(24);
        return;
    }
    // Copied because map points into edited. The working pattern is set after the rebuild, also
    // when nothing changed.
    const _SEQArngMap_ chosen = *map;
    if (!unchanged) {
        Commit(edited);
    }
    UpdateTarget(Model().GetTemporaryArrange(), start, false, true);
    Model().SetTemporaryPattern(GroupOf(chosen), chosen.patternNumber, true, true);
}

void CArrangeEdit::PopupEditTempo(const CCache::CItem& item)
{
    const GT::CRectT<long> r = item.GetRect();
    const long start = item.mMap.measure;
    const unsigned short oldTempo = item.mMap.tempo;
    const std::string initial = item.mTempoText;
    std::string text;
    const bool accepted = PopupEditRow(r, CCache::SUB_ITEM_AREA_TEMPO, initial, text);
    unsigned short tempo = 0;
    if (!accepted || !AQXEntity::ParseTempo(text, tempo)) {
        return;
    }
    // A tempo outside 25.0 to 250.0 is taken at the nearer end, and the user is told.
    const double typed = GT::ToDouble(text) * 10.0;
    if (typed < 250.0 || typed > 2500.0) {
        QXE::ErrorDialog(25);
    }
    // An unchanged tempo skips the commit. A null from SetTempo shows the same dialog and skips
    // the rebuild.
    if (tempo != oldTempo) {
        CArrange edited = Model().GetTemporaryArrange();
        if (edited.SetTempo(start, tempo) == nullptr) {
            QXE::ErrorDialog(25);
            return;
        }
        Commit(edited);
    }
    UpdateTarget(Model().GetTemporaryArrange(), start, false, true);
}

// --- Drop of the working pattern -------------------------------------------------------------

void CArrangeEdit::DdoDragBegin(const CZulMouseInfo*, bool)
{
    TRACE("CArrangeEdit::DdoDragBegin:'%s'\n", GetAbsoluteName().c_str());
}

void CArrangeEdit::DdoDragEnd(const CZulMouseInfo*, bool)
{
    TRACE("CArrangeEdit::DdoDragEnd:'%s'\n", GetAbsoluteName().c_str());
}

bool CArrangeEdit::DdoIsDraggingEnable(const std::string&, CInfo info)
{
    return IsEnableDragObject(info);
}

bool CArrangeEdit::DdoIsDraggingEnable(const GT::CPointT<long>& point, CInfo info)
{
    const CBufferAccessor& values = BufferAccessor();
    if (mCache == nullptr || !IsEnableDragObject(info) ||
        !IsInside(mCache->GetAreaRect(ACache::CONTROL_AREA_LIST), point) || values.VsCurrentBankPattern() == nullptr ||
        values.VsCurrentNumberPattern() == nullptr) {
        return false;
    }
    // On an empty timeline, the drop appends at measure 0 with a gap there.
    if (mCache->GetItems().empty()) {
        sDragItemFeedbacker.mTargetId = 1;
        sDragItemFeedbacker.mTargetMeasure = 0;
        sDragItemFeedbacker.mInsert = true;
        return true;
    }
    const AItem* item = mCache->GetExistItems(point);
    // Off any item, the drop goes to the end with no gap.
    if (item == nullptr) {
        sDragItemFeedbacker.mTargetId = 1;
        sDragItemFeedbacker.mTargetMeasure = -1;
        sDragItemFeedbacker.mInsert = true;
        FireRedraw(nullptr);
        return true;
    }
    GT::CPointT<long> local;
    const ACache::EItemArea area = mCache->GetItemArea(mCache->ControlToContents(point), item, &local);
    // The left edge or the first 20 body pixels insert before the item. The same target again
    // returns without restarting the animation.
    if ((area == ACache::ITEM_AREA_BODY && local.x <= kDropInsertWidth) || area == ACache::ITEM_AREA_LEFT) {
        if (sDragItemFeedbacker.mInsert && sDragItemFeedbacker.mTargetId == item->GetAbsoluteId()) {
            return true;
        }
        sDragItemFeedbacker.mTargetId = item->GetAbsoluteId();
        sDragItemFeedbacker.mTargetMeasure = CCache::CastItem(*item).mMap.measure;
        sDragItemFeedbacker.mInsert = true;
        sDragItemFeedbacker.Reset();
        return true;
    }
    // Anywhere else the drop is refused and the feedback cleared.
    sDragItemFeedbacker.Clear();
    FireRedraw(nullptr);
    return false;
}

void CArrangeEdit::DdoDropedItem(const std::string&, CInfo)
{
    bool done = false;
    // This uses whatever target the last point check left; 0 does nothing. A successful drop
    // activates the control.
    const std::uint64_t target = sDragItemFeedbacker.mTargetId;
    if (target != 0) {
        done = sDragItemFeedbacker.mInsert ? InsertArrangeItem(target, true, true)
                                           : ReplaceArrangeItemToTemporaryPattern(target);
    }
    sDragItemFeedbacker.Clear();
    if (done) {
        Activate(true);
    }
}

void CArrangeEdit::Handle(CDragSymbol::IListener::EEvent event)
{
    // The feedback is cleared when the symbol's drag ends, dropped or not.
    if (event == CDragSymbol::IListener::eDragEnd) {
        sDragItemFeedbacker.Clear();
        FireRedraw(nullptr);
    }
}

// --- Events and play-position following ------------------------------------------------------

void CArrangeEdit::Handle(const CModelEvent& event, long first, long second)
{
    if (mCache == nullptr) {
        return;
    }
    const CArrange& arrange = Model().GetTemporaryArrange();
    switch (event.GetSubject()) {
    case CModelEvent::eTemporaryArrange:
        // A replaced working arrangement is rebuilt with the kit following and nothing selected.
        // When first is 0 or more, the edit-arrange flag is cleared and the modified state
        // updated.
        UpdateTarget(arrange, -1, true, true);
        if (first >= 0 && BufferAccessor().VsIsEditArrange() != nullptr) {
            U::ModifyIntegerValue(BufferAccessor().VsIsEditArrange(), 0, nullptr, false, false);
            Model().UpdateModified();
        }
        StopArrangePreview();
        ChangeCurrent(nullptr, false, false, false);
        ArrangePreviewer()->SetStartMap(0);
        break;
    case CModelEvent::eTemporaryDrumKit:
        // A valid preset or song kit that differs from the arrangement's is written into it.
        if ((first == CModel::eGroupPreset || first == CModel::eGroupSong) &&
            Model().IsValidDrumKit(static_cast<CModel::EGroup>(first), second) &&
            (arrange.GetKitGroup() != first || arrange.GetKitNumber() != second)) {
            TRACE("change used kit for Arrangement : %ld-%ld \n", first, second);
            {
                CModel::CArrangeModifier scope(Model());
                scope.Target().SetKit(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
            }
            StopArrangePreview();
        }
        break;
    case CModelEvent::ePlayControl:
        // first carries the tempo. A new tempo sets the arrangement's common tempo when that
        // differs or is 0, and the preview stops whenever the tempo changed.
        if (first != mTempo) {
            mTempo = first;
            if (arrange.GetAllTogetherTempo() != first || first == 0) {
                bool changed = false;
                {
                    CModel::CArrangeModifier scope(Model());
                    changed = scope.Target().SetAllTogetherTempo(static_cast<unsigned short>(first));
                }
                if (changed) {
                    // The items' copies of the maps take the new tempo; ids and selection stay.
                    const auto& maps = Model().GetTemporaryArrange().GetMaps();
                    for (std::size_t i = 0; i < mModelItems.size() && i < maps.size(); ++i) {
                        if (auto* item = dynamic_cast<CModelItem*>(mModelItems[i].get())) {
                            item->SetMap(maps[i]);
                        }
                    }
                    RestructCacheItems(true, true);
                    FireRedraw(nullptr);
                }
            }
            StopArrangePreview();
        }
        break;
    case CModelEvent::eWritePattern:
        // A written pattern can change lengths and time signatures, so the items are rebuilt.
        UpdateTarget(arrange, -1, true, true);
        break;
    case CModelEvent::ePreviewStateArrangeStop: {
        // When the arrangement preview stops, the first item becomes current again.
        const AItem* firstItem = mCache->GetItems().empty() ? nullptr : mCache->GetItems().front().get();
        ChangeCurrent(firstItem, false, false, true);
        FireRedraw(nullptr);
        break;
    }
    default:
        break;
    }
}

void CArrangeEdit::Handle(CPreview::IListener::EEvent)
{
    // Any preview event drops the play-following state and the play line.
    mLastPreviewFrame = -1;
    mFeedbackMapIndex = -1;
    mFeedbackTick = -1;
    if (mCache != nullptr) {
        mCache->SetPlayRatio(-1.0);
    }
    FireRedraw(nullptr);
}

bool CArrangeEdit::HandleTimer(CZulTimerInfo* info)
{
    // The animations advance on every tick; play following runs only when the preview frame
    // changed.
    sInnerItemFeedbacker.TimerOperate(*this);
    sDragItemFeedbacker.TimerOperate(*this);
    const long frame = ArrangePreviewer()->GetPreviewFrame();
    if (mCache != nullptr && frame != mLastPreviewFrame) {
        mLastPreviewFrame = frame;
        CPreview::CEventInfo::CUserData user;
        unsigned long eventFrame = 0;
        ArrangePreviewer()->FindFeedbackEvent(&user, &eventFrame);
        // The feedback event carries the map index and the tick within that map. A negative value,
        // or the same pair as last time, changes nothing. The map index is used as the item index,
        // which holds because every map gets an item.
        const long mapIndex = user.mValues[0];
        const long tick = user.mValues[1];
        const auto& items = mCache->GetItems();
        if (mapIndex >= 0 && tick >= 0 && (tick != mFeedbackTick || mapIndex != mFeedbackMapIndex)) {
            mFeedbackTick = tick;
            mFeedbackMapIndex = mapIndex;
            if (static_cast<std::size_t>(mapIndex) < items.size()) {
                const auto& item = CCache::CastItem(*items[static_cast<std::size_t>(mapIndex)]);
                const CPattern* pattern = Model().GetMapablePattern(GroupOf(item.mMap), item.mMap.patternNumber);
                // The ratio is the tick over the map's length times the ticks per measure. Length
                // 2, 1920 ticks per measure and tick 960 give 0.25.
                const double whole =
                    static_cast<double>(item.mMap.mLength) * (pattern != nullptr ? pattern->GetMeasureTick() : 0);
                const ACache::AItem* wasCurrent = mCache->GetCurrentItem();
                const GT::CRectT<long> lineBefore = mCache->PlayLineRect();
                // A map without length has no play position.
                mCache->SetPlayRatio(whole > 0.0 ? tick / whole : -1.0);
                ChangeCurrent(&item, false, false, false);
                bool scrolled = false;
                if (!mInPlaceEditing) {
                    const double ratio = std::max(0.0, mCache->GetPlayRatio());
                    // The scroll keeps the play position in sight, at the ratio times the item
                    // width from its left.
                    scrolled = ScrollToVisibleCurrent({static_cast<long>(ratio * Width(item.GetRect())), 0});
                    if (scrolled) {
                        CZulCursor::Cursor()->ResetCursor();
                    }
                }
                // Only what changed is drawn again: within one map the line alone moves; a new
                // map changes the pictures of the two items; a scroll moves everything.
                if (scrolled) {
                    FireRedraw(nullptr);
                } else if (wasCurrent != &item) {
                    for (const ACache::AItem* changed : {wasCurrent, static_cast<const ACache::AItem*>(&item)}) {
                        if (changed != nullptr) {
                            const GT::CRectT<long> r = mCache->ItemDrawnRect(*changed);
                            FireRedraw(&r);
                        }
                    }
                } else {
                    const GT::CRectT<long> lineAfter = mCache->PlayLineRect();
                    for (const GT::CRectT<long>* r : {&lineBefore, &lineAfter}) {
                        if (!U::IsNone(*r)) {
                            FireRedraw(r);
                        }
                    }
                }
            }
        }
    }
    return AFreeRectsControl::HandleTimer(info);
}
