/*
 * A drum-pattern grid editor: twelve fixed rows, each bound to one note number, and columns of
 * mTickResolution ticks drawn mCellWidth pixels wide. The control keeps one model item per note of
 * the pattern, and the cache turns these into cell rects, marks notes that share a cell, and
 * appends one selection-cell item at the end. Edits (adding or deleting a note, velocity, name,
 * length, time signature) go through CModel::CPatternModifier, after which UpdateTarget or
 * UpdateCache rebuilds the model and cache items. UpdateCache also writes view-following values
 * back, HandleTimer moves the play feedback bar, and Handle reacts to pattern changes and preview
 * state events.
 */
#include "GE/QXE_Editor/Executable/Com/PatternMatrixEdit.h"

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
#include "General/Com/DrumKit.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "Library/GT/Com/FormatString.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using ACache = AFreeRectsControl::ACache;
using AItem = AFreeRectsControl::ACache::AItem;
using CCache = CPatternMatrixEdit::CCache;
using U::Height;
using U::Width;

namespace {

// Drawing colors; the lattice color also frames the list while the control is inactive.
const CZulColor nActiveFrameColor(0xFF00, 0xE000, 0xB000);
const CZulColor nFeedbackColor(0xFF00, 0xB300, 0x7500);
const CZulColor nMeasureLineColor(0x3000, 0x3000, 0x3000);
const CZulColor nLatticeColor(0xF100, 0x8A00, 0x3E00);
const CZulColor nCurrentBackColor(0xFF00, 0xC800, 0x9900);
const CZulColor nCurrentCellColor(0xFF00, 0x0000, 0x0000);

// One grid row: mNote is compared with SEQNote::note, and mLabel is the text written in the left
// area.
struct SRow {
    long mNote;
    const char* mLabel;
};
// Row order from top to bottom, indexed by row. A note whose number is not listed has no row, so
// NoteToRow gives -1, NoteToRect gives a none rect, and the note gets no place on the grid.
const SRow kRows[CCache::kRowCount] = {
    {41, "TOM4"},        {45, "TOM3"},         {48, "TOM2"},         {50, "TOM1"},
    {56, "COWBELL"},     {31, "CROSS STICK"},  {51, "RIDE CYMBAL"},  {49, "CRASH CYMBAL"},
    {46, "OPEN HIHAT"},  {42, "CLOSED HIHAT"}, {38, "SNARE"},        {36, "KICK"},
};

// Home goes to the cowbell's row, End to the kick's.
constexpr long kHomeNote = 56;
constexpr long kEndNote = 36;
// The length given to every note added by AddNoteItem.
constexpr std::uint16_t kNewNoteLength = 10;

// Treats a none rect and any rect with zero or negative width or height as empty; a none
// selection-cell rect means nothing is selected.
bool IsEmptyRect(const GT::CRectT<long>& r)
{
    return U::IsNone(r) || r.right <= r.left || r.bottom <= r.top;
}

// Writes into the buffer's pattern velocity value, if there is one, and refreshes the view.
// SetSelectCell passes -1 when the selected cell holds no single note.
void SetVelocityValue(long velocity)
{
    if (CZulValue* value = BufferAccessor().VsPatternVelocity()) {
        U::ModifyIntegerValue(value, velocity, nullptr, false, false);
        U::UpdateViewAndClearModify(nullptr);
    }
}

// Drops trailing spaces and NUL characters, so pattern names that differ only in that padding
// compare equal in UpdateCache.
std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

// The context menu: "Delete" (message 37) and "Add" (message 39). 1 for Delete, 2 for Add, 0
// when dismissed.
long PopupContext(CPatternMatrixEdit::EPopPattern state)
{
    // The bool of each entry enables it: Delete only for ePopSingle, Add only for ePopEmpty, so
    // ePopOther leaves both disabled. The menu returns the picked entry's index, which is turned
    // into 1, 2 or 0.
    const long chosen = QXE::PopupMenu({{37, state == CPatternMatrixEdit::ePopSingle},
                                        {39, state == CPatternMatrixEdit::ePopEmpty}});
    return chosen == 0 ? 1 : chosen == 1 ? 2 : 0;
}

// The static guard of UpdateCache: set while it writes into the working pattern, so that the
// updates the writing causes do not write again.
long nIsScope = 0;

} // namespace

// --- Model items ---------------------------------------------------------------------------

const SEQNote* CPatternMatrixEdit::CModelItem::FindNote(const CPattern& pattern) const
{
    // The item keeps its note index and a copy of the note. The pointer is given only if the index
    // is still in range and the pattern's note there still equals the copy, so a stale item yields
    // null rather than some other note.
    const auto& notes = pattern.GetNotes();
    if (mIndex < 0 || static_cast<std::size_t>(mIndex) >= notes.size() ||
        !(notes[static_cast<std::size_t>(mIndex)] == mNote)) {
        return nullptr;
    }
    return &notes[static_cast<std::size_t>(mIndex)];
}

// --- Cache: geometry -----------------------------------------------------------------------

long CCache::RowToNote(long row)
{
    // -1 marks a row outside the table.
    return row >= 0 && row < kRowCount ? kRows[row].mNote : -1;
}

long CCache::NoteToRow(long note)
{
    // Linear search over the table; the first match wins, and an unlisted note gives -1.
    for (long row = 0; row < kRowCount; ++row) {
        if (kRows[row].mNote == note) {
            return row;
        }
    }
    return -1;
}

const char* CCache::RowLabel(long row)
{
    return row >= 0 && row < kRowCount ? kRows[row].mLabel : "";
}

// The note offsets inset a note's picture inside its cell; CreateCache passes 2 and 1.
CCache::CCache(const CSetupInfo& setup, long noteOffsetX, long noteOffsetY)
    : ACache(setup), mNoteOffsetX(noteOffsetX), mNoteOffsetY(noteOffsetY)
{
}

CCache::~CCache() = default;

void CCache::SetPictures(CZulStateBitmap* noteItem, CZulStateBitmap* maskCurrent)
{
    mNoteItemPicture.SetBitmap(noteItem);
    mMaskCurrentPicture.SetBitmap(maskCurrent);
}

bool CCache::Create(const CZulControl& control)
{
    // The base is created first. A picture that was never set is skipped; one that was set but
    // fails to create is reported, and the report's result is returned.
    if (!ACache::Create(control)) {
        return false;
    }
    if ((mNoteItemPicture.GetBitmap() != nullptr && !mNoteItemPicture.Create()) ||
        (mMaskCurrentPicture.GetBitmap() != nullptr && !mMaskCurrentPicture.Create())) {
        return CZulView::Report(GT::FormatString("Unable to create bitmap for %s. : %s\n", control.GetType().c_str(),
                                                 control.GetAbsoluteName().c_str()));
    }
    return true;
}

bool CCache::SetTickResolution(long ticks)
{
    // Each setter returns true only for a real change, and values under 1 are refused, which also
    // keeps the divisors in CalcContentsWidth, UpdateMain and the lattice above zero. UpdateCache
    // rebuilds the items when any of them returns true.
    if (ticks < 1 || ticks == mTickResolution) {
        return false;
    }
    mTickResolution = ticks;
    return true;
}

bool CCache::SetCellWidth(long width)
{
    if (width < 1 || width == mCellWidth) {
        return false;
    }
    mCellWidth = width;
    return true;
}

bool CCache::SetCellHeight(long height)
{
    if (height < 1 || height == mCellHeight) {
        return false;
    }
    mCellHeight = height;
    return true;
}

void CCache::SetTimeSignature(const CPattern& pattern)
{
    // Only the numerator and denominator are read here; UpdateMain derives the beat and measure
    // ticks from them.
    pattern.GetTimeSignature(&mNumerator, &mDenominator);
}

long CCache::CalcContentsWidth() const
{
    // One cell per mTickResolution ticks, and a partial cell at the end is dropped. For example,
    // length 1920, resolution 120 and width 16 give 16 cells, 256 pixels. A length shorter than
    // one cell still gets one cell, and a negative length counts as 0.
    const long length = std::max(0L, mPatternLength);
    long width = mCellWidth * (length / mTickResolution);
    if (length > 0 && width == 0) {
        width = mCellWidth;
    }
    return width;
}

void CCache::CalcContentsRange(long& width, long& height)
{
    width = CalcContentsWidth();
    // The height is always the twelve rows.
    height = kRowCount * mCellHeight;
}

GT::CRectT<long> CCache::NoteToRect(const SEQNote& note, bool wholeCell) const
{
    const long row = NoteToRow(note.note);
    if (row < 0) {
        return U::NoneRect();
    }
    // The left edge snaps to the cell holding the tick, so notes whose ticks fall in the same cell
    // get equal rects; PostRestructItems relies on that to find shared cells.
    const long left = XToCellLeft(TickToX(static_cast<long>(note.tick)));
    GT::CRectT<long> r(left, row * mCellHeight, left + mCellWidth, row * mCellHeight + mCellHeight);
    // Without wholeCell the rect is inset by the offsets on each side. The min and max stop it
    // from turning inside out: cell width 3 with offset 2 gives left l+2 and right max(l+1, l+2) =
    // l+2, a zero-width rect.
    if (!wholeCell) {
        r.left = std::min(r.left + mNoteOffsetX, r.right);
        r.right = std::max(r.right - mNoteOffsetX, r.left);
        r.top = std::min(r.top + mNoteOffsetY, r.bottom);
        r.bottom = std::max(r.bottom - mNoteOffsetY, r.top);
    }
    return r;
}

const AItem* CCache::GetExistNoteItem(GT::CPointT<long> point, bool single) const
{
    // The point is in contents coordinates and is converted for the base's hit test. The selection
    // cell is removed from the hits so that only notes count. With single set, a cell holding more
    // than one note gives null; otherwise the last hit is returned.
    std::vector<const AItem*> items;
    GetExistItems(ContentsToControl(point), &items);
    items.erase(std::remove(items.begin(), items.end(), static_cast<const AItem*>(mSelectCell)), items.end());
    if (items.empty() || (single && items.size() > 1)) {
        return nullptr;
    }
    return items.back();
}

void CCache::UpdateMain(AFreeRectsControl& control)
{
    // The pattern's measures first: the contents size the base computes depends on them.
    const CPattern& pattern = Model().GetTemporaryPattern();
    // The pattern length is the measure tick times the played measure count.
    const long measureTick = pattern.GetMeasureTick();
    mPatternLength = measureTick * pattern.GetPlayMeasureCount();
    if (measureTick > 0 && mDenominator > 0) {
        // A beat is the whole note divided by the denominator, and a measure is numerator beats;
        // with denominator 4, a beat is a quarter of kTicksPerWholeNote.
        mTicksPerBeat = CPattern::kTicksPerWholeNote / mDenominator;
        mTicksPerMeasure = mTicksPerBeat * mNumerator;
    } else {
        // A code that names no signature has no measures: no ruler, guide or measure lines.
        mTicksPerBeat = 0;
        mTicksPerMeasure = 0;
    }
    // Ruler guides get finer as the resolution shrinks: 13 or more ticks per cell gives one guide
    // per beat, 5 to 12 a half beat, 3 or 4 a quarter beat, 1 or 2 an eighth. With no beat the
    // interval is 0, and DrawEmbankmentTop draws nothing.
    if (mTickResolution >= 13) {
        mGuideInterval = mTicksPerBeat;
    } else if (mTickResolution >= 5) {
        mGuideInterval = mTicksPerBeat / 2;
    } else if (mTickResolution >= 3) {
        mGuideInterval = mTicksPerBeat / 4;
    } else {
        mGuideInterval = mTicksPerBeat / 8;
    }

    ACache::UpdateMain(control);

    // The area rects are in control coordinates; the ruler rect is the top area moved into
    // contents coordinates through the list's origin and the scroll offsets.
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    const GT::CRectT<long>& top = mAreaRects[CONTROL_AREA_TOP];
    const GT::CRectT<long>& left = mAreaRects[CONTROL_AREA_LEFT];
    mRulerRect = {mVisibleLeft + (top.left - list.left), mVisibleTop + (top.top - list.top),
                  mVisibleLeft + (top.right - list.left), mVisibleTop + (top.bottom - list.top)};
    // The label extent starts at 0 and is one pixel narrower than the left area.
    mLabelRect = {0, 0, Width(left) - 1, Height(left)};

    if (mTicksPerMeasure > 0) {
        const long m = mTicksPerMeasure;
        // The ruler range is rounded down to whole measures and ends one measure past its right
        // edge. With 1920 ticks per measure, a left tick of 2500 gives start 1920 (measure 1), and
        // a right tick of 5000 gives end 3840 + 1920 = 5760 (measure 3).
        mRulerStartTick = m * (XToTick(mRulerRect.left) / m);
        mRulerEndTick = m * (XToTick(mRulerRect.right) / m) + m;
        mFirstVisibleMeasure = mRulerStartTick / m;
        mRulerEndMeasure = mRulerEndTick / m;
    } else {
        mRulerStartTick = mRulerEndTick = mFirstVisibleMeasure = mRulerEndMeasure = 0;
    }

    const long contentsWidth = CalcContentsWidth();
    const long visibleHeight = Height(list);
    long bottom = mVisibleTop + visibleHeight;
    // Once the rows end inside the view, the bottom stops one pixel below the last row so that its
    // closing lattice line is drawn.
    if (bottom >= kRowCount * mCellHeight) {
        bottom = kRowCount * mCellHeight + 1;
    }
    // mGridBand spans the whole contents width and is used for the current row and column bands.
    // mVisibleGrid is cut to the list's width and is used for clipping and hit tests.
    mGridBand = {mVisibleLeft, mVisibleTop, mVisibleLeft + contentsWidth + 1, bottom};
    mVisibleGrid = {mVisibleLeft, mVisibleTop, mVisibleLeft + std::min(contentsWidth + 1, Width(list)), bottom};

    // A selection that now lies past the contents width (the pattern got shorter) is cleared.
    if (mSelectCell != nullptr && !U::IsNone(mSelectCell->GetRect()) && mSelectCell->GetRect().left >= contentsWidth) {
        mSelectCell->SetRect(U::NoneRect());
        mSelectCell->mModelItemId = 0;
    }
}

// --- Cache: items --------------------------------------------------------------------------

std::unique_ptr<AItem> CCache::CreateCacheItem(const AModelItem& item, long index, long)
{
    // Only CModelItem entries get a cache item; any other model item gives null.
    const auto* model = dynamic_cast<const CPatternMatrixEdit::CModelItem*>(&item);
    if (model == nullptr) {
        return nullptr;
    }
    const SEQNote& note = model->Note();
    const CZulStateBitmap* picture = mNoteItemPicture.GetBitmap();
    // The velocity picks a picture state out of all but the last one, which is kept for shared
    // cells. With 5 states, velocity 100 gives 4 * 100 / 127 = 3.1, so 3, and velocity 127 gives
    // 4, clamped to 3. With no picture there is one state, and every note gets state 0.
    const long states = picture != nullptr ? picture->GetStateCount() : 1;
    long state = static_cast<long>((states - 1) * note.velocity / 127.0);
    state = std::clamp(state, 0L, std::max(0L, states - 2));
    // The item covers the whole cell; the tick is kept so that DrawPatternItem can skip notes at
    // or past the pattern's end.
    return std::make_unique<CItem>(NoteToRect(note, true), index, model->GetAbsoluteId(), state, note.tick);
}

void CCache::RestructItems(const CModelItems& items, bool keepSelect, bool)
{
    // The selection's rect and model id are saved only when keepSelect is set, and they are put
    // back on the new selection cell. mSelectCell is cleared first, so after the base call it is
    // non-null only if PostRestructItems made a new cell; without keepSelect the new cell stays at
    // a none rect and id 0.
    GT::CRectT<long> rect = U::NoneRect();
    std::uint64_t modelItemId = 0;
    if (keepSelect && mSelectCell != nullptr) {
        rect = mSelectCell->GetRect();
        modelItemId = mSelectCell->mModelItemId;
    }
    mSelectCell = nullptr;
    ACache::RestructItems(items, keepSelect, false);
    if (mSelectCell != nullptr) {
        mSelectCell->SetRect(rect);
        mSelectCell->mModelItemId = modelItemId;
    }
}

void CCache::PostRestructItems(CItems& items, const CModelItems&)
{
    // Notes that share a cell are drawn with the picture's last state.
    std::map<std::tuple<long, long, long, long>, std::vector<CItem*>> cells;
    for (auto& item : items) {
        auto* note = dynamic_cast<CItem*>(item.get());
        const GT::CRectT<long>& r = item->GetRect();
        if (note != nullptr && !U::IsNone(r)) {
            cells[{r.left, r.top, r.right, r.bottom}].push_back(note);
        }
    }
    for (auto& [rect, notes] : cells) {
        if (notes.size() > 1) {
            for (CItem* note : notes) {
                note->mSingle = false;
            }
        }
    }
    // The selection cell is always appended last, with the previous item count as its index;
    // GetExistNoteItem filters it out of hits.
    auto cell = std::make_unique<CCell>(U::NoneRect(), static_cast<long>(items.size()));
    mSelectCell = cell.get();
    items.push_back(std::move(cell));
}

// --- Cache: drawing ------------------------------------------------------------------------

bool CCache::DrawItems(UL::ADrawInfo* drawInfo, bool active, const AItem* motionItem)
{
    // The lattice and the current cross are drawn first, so the notes lie on top of them.
    DrawLattice(drawInfo);
    return ACache::DrawItems(drawInfo, active, motionItem);
}

void CCache::DrawLattice(UL::ADrawInfo* drawInfo)
{
    // The current row, column and cell are filled before the lines, so the lattice stays visible
    // over them.
    DrawCurrentBack(drawInfo, CONTROL_AREA_LIST);
    if (mGraphDrawer == nullptr || U::IsNone(mVisibleGrid)) {
        return;
    }
    const GT::CRectT<long>& g = mVisibleGrid;
    // Rows start at the first row boundary at or above the visible top, one cell height apart.
    for (long y = mCellHeight * (g.top / mCellHeight); y < g.bottom; y += mCellHeight) {
        U::DrawSolidLine(*mGraphDrawer, drawInfo, ContentsToControl(GT::CPointT<long>(g.left, y)),
                         ContentsToControl(GT::CPointT<long>(g.right, y)), nLatticeColor);
    }
    // The columns start at the cell boundary at or left of the visible left, and t steps with x. A
    // line whose tick falls on a measure boundary is drawn a second time, in the measure color,
    // over the lattice line.
    long t = mTickResolution * (XToTick(g.left) / mTickResolution);
    for (long x = TickToX(t); x < g.right; x += mCellWidth, t += mTickResolution) {
        const GT::CPointT<long> from = ContentsToControl(GT::CPointT<long>(x, g.top));
        const GT::CPointT<long> to = ContentsToControl(GT::CPointT<long>(x, g.bottom - 1));
        U::DrawSolidLine(*mGraphDrawer, drawInfo, from, to, nLatticeColor);
        if (mTicksPerMeasure > 0 && t % mTicksPerMeasure == 0) {
            U::DrawSolidLine(*mGraphDrawer, drawInfo, from, to, nMeasureLineColor);
        }
    }
}

void CCache::DrawCurrentBack(UL::ADrawInfo* drawInfo, EControlArea area)
{
    if (mSelectCell == nullptr || IsEmptyRect(mSelectCell->GetRect()) || mGraphDrawer == nullptr) {
        return;
    }
    const GT::CRectT<long>& cell = mSelectCell->GetRect();
    if (area == CONTROL_AREA_LIST) {
        // The row band, the column band and then the cell itself in its own color, each clipped to
        // the control rect.
        U::DrawFillRect(*mGraphDrawer, drawInfo,
                        ContentsToControl(GT::CRectT<long>(mGridBand.left, cell.top, mGridBand.right, cell.bottom)),
                        nCurrentBackColor, &mControlRect);
        U::DrawFillRect(*mGraphDrawer, drawInfo,
                        ContentsToControl(GT::CRectT<long>(cell.left, mGridBand.top, cell.right, mGridBand.bottom)),
                        nCurrentBackColor, &mControlRect);
        U::DrawFillRect(*mGraphDrawer, drawInfo, ContentsToControl(cell), nCurrentCellColor, &mControlRect);
    } else if (area == CONTROL_AREA_LEFT) {
        // In the left area only the label strip of the selected row is filled.
        const GT::CRectT<long>& left = mAreaRects[CONTROL_AREA_LEFT];
        const GT::CRectT<long> c = ContentsToControl(cell);
        U::DrawFillRect(*mGraphDrawer, drawInfo, {left.left, c.top, left.left + mLabelRect.right, c.bottom},
                        nCurrentBackColor, &mControlRect);
    }
}

bool CCache::DrawItem(UL::ADrawInfo* drawInfo, bool, CDrawItemInfo info, bool)
{
    // The current cell is shown by the cross behind the notes.
    if (info.mDrawState == DRAW_STATE_CURRENT || U::IsNone(mVisibleGrid)) {
        return false;
    }
    // The clip is widened one cell to the left, and one cell to the right only when the list cuts
    // the grid, so cells partly scrolled out at the edges are still drawn; items outside the clip
    // are skipped and false is returned.
    GT::CRectT<long> clip = ContentsToControl(mVisibleGrid);
    clip.left -= mCellWidth;
    if (mVisibleGrid.right < mGridBand.right) {
        clip.right += mCellWidth;
    }
    if (!U::IsContainRect(clip, info.mRect, true)) {
        return false;
    }
    DrawPatternItem(drawInfo, *info.mItem, info.mRect);
    return true;
}

void CCache::DrawPatternItem(UL::ADrawInfo* drawInfo, const AItem& item, GT::CRectT<long> rect)
{
    const auto* note = dynamic_cast<const CItem*>(&item);
    CZulStateBitmap* picture = mNoteItemPicture.GetBitmap();
    // Nothing is drawn for items that are not notes, items whose absolute id is below 2, notes at
    // or past the pattern length, or when there is no picture.
    if (note == nullptr || item.GetAbsoluteId() < 2 || static_cast<long>(note->mTick) >= mPatternLength ||
        picture == nullptr) {
        return;
    }
    // A note that shares its cell always shows the last state; a single note shows the state its
    // velocity chose.
    const long state = note->mSingle ? note->mState : picture->GetStateCount() - 1;
    picture->DrawState(drawInfo, {rect.left + mNoteOffsetX, rect.top + mNoteOffsetY}, state);
}

bool CCache::DrawEmbankment(UL::ADrawInfo* drawInfo, bool active, EControlArea area)
{
    // The base draws first; the labels or the ruler are added over it, and the base's result is
    // returned.
    const bool drawn = ACache::DrawEmbankment(drawInfo, active, area);
    if (area == CONTROL_AREA_LEFT) {
        DrawEmbankmentLeft(drawInfo);
    } else if (area == CONTROL_AREA_TOP) {
        DrawEmbankmentTop(drawInfo);
    }
    return drawn;
}

void CCache::DrawEmbankmentLeft(UL::ADrawInfo* drawInfo)
{
    const GT::CRectT<long>& left = mAreaRects[CONTROL_AREA_LEFT];
    const bool selected = mSelectCell != nullptr && !IsEmptyRect(mSelectCell->GetRect());
    const GT::CRectT<long> cell = selected ? ContentsToControl(mSelectCell->GetRect()) : U::NoneRect();
    for (long row = 0; row < kRowCount; ++row) {
        // Each row's y is in control coordinates and follows the vertical scroll; a lattice line
        // is drawn at every row's top.
        const long y = left.top - mVisibleTop + row * mCellHeight;
        if (mGraphDrawer != nullptr) {
            U::DrawSolidLine(*mGraphDrawer, drawInfo, {left.left, y}, {left.left + mLabelRect.right, y}, nLatticeColor);
        }
        GT::CRectT<long> box(left.left, y + 1, left.left + mLabelRect.right, y + mCellHeight);
        // A row is highlighted when its label box overlaps the selected cell vertically; the text
        // is then inset 2 pixels from the left.
        if (selected && box.top <= cell.bottom && box.bottom >= cell.top) {
            DrawCurrentBack(drawInfo, CONTROL_AREA_LEFT);
        }
        box.left += 2;
        if (mTextWriter != nullptr) {
            mTextWriter->Write(drawInfo, box, kRows[row].mLabel);
        }
    }
}

void CCache::DrawEmbankmentTop(UL::ADrawInfo* drawInfo)
{
    // Without measures (a code that names no signature) there is nothing to mark.
    if (mTicksPerMeasure <= 0 || mTicksPerBeat <= 0 || mGuideInterval <= 0) {
        return;
    }
    // Holds the last label written, so the same label is not drawn twice in a row.
    std::string last;
    for (long t = mRulerStartTick; t < mRulerEndTick; t += mGuideInterval) {
        long length = 0;
        // Tick marks are 8 pixels at measures, 5 at beats and 2 at guides; at a resolution of 64
        // or more only measure ticks are marked and labelled.
        if (t % mTicksPerMeasure == 0) {
            length = 8;
        } else if (mTickResolution >= 64) {
            continue;
        } else if (t % mTicksPerBeat == 0) {
            length = 5;
        } else if (t % mGuideInterval == 0) {
            length = 2;
        } else {
            continue;
        }
        const long x = TickToX(t);
        const GT::CPointT<long> lower = ContentsToControl(GT::CPointT<long>(x, mRulerRect.bottom - 1));
        // A mark is drawn only when its lower end lies inside the control rect.
        if (mGraphDrawer != nullptr && IsInside(mControlRect, lower)) {
            U::DrawSolidLine(*mGraphDrawer, drawInfo,
                             ContentsToControl(GT::CPointT<long>(x, mRulerRect.bottom - length)), lower,
                             nMeasureLineColor);
        }
        // A label box is up to four cells wide, is cut at the ruler's right edge, and is skipped
        // unless it fits within the control rect.
        const GT::CRectT<long> box = ContentsToControl(GT::CRectT<long>(
            x, mRulerRect.top, std::min(x + 4 * mCellWidth, mRulerRect.right), mRulerRect.top + mCellHeight));
        if (!U::IsContainRect(mControlRect, box, true)) {
            continue;
        }
        // Labels are measure:beat, both from 1, with :tick added when the guides are finer than a
        // beat. With 1920 ticks per measure, 480 per beat and 240 per guide, t = 2160 gives
        // measure 2, beat 240 / 480 + 1 = 1, tick 240, so "2:1:240".
        const long measure = t / mTicksPerMeasure + 1;
        std::string label;
        if (mTickResolution >= 64) {
            label = GT::FormatString("%ld", measure);
        } else {
            label = GT::FormatString("%ld:%ld", measure, (t % mTicksPerMeasure) / mTicksPerBeat + 1);
            if (mGuideInterval != mTicksPerBeat) {
                label += GT::FormatString(":%ld", t % mTicksPerBeat);
            }
        }
        if (!label.empty() && label != last) {
            if (mTextWriter != nullptr) {
                mTextWriter->Write(drawInfo, box, label);
            }
            last = label;
        }
    }
}

bool CCache::DrawListFrame(UL::ADrawInfo* drawInfo, bool active)
{
    if (mGraphDrawer != nullptr) {
        const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
        // The frame runs from the control's top-left to two pixels past the list's right edge and
        // down to the bottom area's top; it uses the active color only while the control is
        // active.
        U::DrawFrameRect(*mGraphDrawer, drawInfo,
                         {mControlRect.left, mControlRect.top, list.right + 2, mAreaRects[CONTROL_AREA_BOTTOM].top},
                         active ? nActiveFrameColor : nLatticeColor, nullptr);
    }
    // Always reports the frame as drawn.
    return true;
}

void CCache::DrawFeedbackBar(UL::ADrawInfo* drawInfo, long x, bool)
{
    if (U::IsNone(mVisibleGrid) || mMaskCurrentPicture.GetBitmap() == nullptr) {
        return;
    }
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    // The bar covers the cell column that holds x, starting one pixel in from the cell's left
    // edge, over the list's full visible height.
    const long c = XToCellLeft(x);
    const GT::CRectT<long> bar(c + 1, mVisibleTop, c + mCellWidth, mVisibleTop + Height(list));
    const GT::CRectT<long> onControl = ContentsToControl(bar);
    // It is drawn only when it lies wholly inside the visible grid and, once converted, inside the
    // list area.
    if (U::IsContainRect(mVisibleGrid, bar, false) && U::IsContainRect(list, onControl, false)) {
        mMaskCurrentPicture.UniversalDraw(drawInfo, onControl, 0);
        // The bar's picture is opaque: the notes in its column are drawn again over it, so the
        // column where play starts or stands still shows its notes.
        for (const auto& item : GetItems()) {
            SChippedInfo chipped;
            // Each item whose on-screen rect overlaps the bar horizontally is drawn again in the
            // normal state.
            const GT::CRectT<long> r = CheckedContainRect(item->GetRect(), chipped, item.get());
            if (!U::IsNone(r) && r.left < onControl.right && r.right > onControl.left) {
                DrawItem(drawInfo, true, {item.get(), DRAW_STATE_NORMAL, r, chipped}, false);
            }
        }
    }
}

void CCache::DrawFeedbackLine(UL::ADrawInfo* drawInfo, long x)
{
    const GT::CRectT<long>& top = mAreaRects[CONTROL_AREA_TOP];
    // Turns the contents x into control x inside the top area; the line runs only through the
    // ruler.
    const long cx = x + top.left - mVisibleLeft;
    if (mGraphDrawer != nullptr && !IsEmptyRect(top) && cx >= top.left && cx <= top.right) {
        U::DrawSolidLine(*mGraphDrawer, drawInfo, {cx, top.top}, {cx, top.bottom - 1}, nFeedbackColor);
    }
}

GT::CRectT<long> CCache::FeedbackRect(long x) const
{
    const GT::CRectT<long>& top = mAreaRects[CONTROL_AREA_TOP];
    const GT::CRectT<long>& list = mAreaRects[CONTROL_AREA_LIST];
    const long c = XToCellLeft(x);
    const GT::CRectT<long> bar = ContentsToControl(GT::CRectT<long>(c, mVisibleTop, c + mCellWidth + 1, mVisibleTop + 1));
    const long cx = x + top.left - mVisibleLeft;
    return {std::min(bar.left, cx), std::min(top.top, list.top), std::max(bar.right, cx + 1),
            std::max(top.bottom, list.bottom)};
}

// --- Cache: selection ----------------------------------------------------------------------

void CCache::SetSelectCell(CPatternMatrixEdit& control, GT::CPointT<long> point, bool)
{
    // Without a selection cell (the items not yet built) nothing happens.
    if (mSelectCell == nullptr) {
        return;
    }
    // A cell holding exactly one note takes that note's rect and model id. Its velocity is written
    // out unless the control is inside UpdateCache, so a change made there does not come back as a
    // new edit.
    if (const AItem* item = GetExistNoteItem(point, true)) {
        const AModelItem* model = control.FindModelItemByCacheItem(item);
        mSelectCell->SetRect(item->GetRect());
        mSelectCell->mModelItemId = model != nullptr ? model->GetAbsoluteId() : 0;
        control.ChangeSelectCell(mSelectCell);
        const auto* note = dynamic_cast<const CPatternMatrixEdit::CModelItem*>(model);
        if (!control.IsUpdating() && note != nullptr) {
            SetVelocityValue(note->Note().velocity);
        }
        return;
    }
    CZulCursor::Cursor()->ResetCursor();
    // A negative y is made -1 on purpose: C++ division rounds toward zero, so y = -5 with height
    // 20 would otherwise give row 0.
    const long row = point.y >= 0 ? point.y / mCellHeight : -1;
    // A point inside the visible grid selects its snapped empty cell; any other point clears the
    // selection. Either way the id is 0 and the velocity value shows -1.
    if (!U::IsNone(mVisibleGrid) && IsInside(mVisibleGrid, point) && row >= 0 && row < kRowCount) {
        SEQNote note;
        note.tick = static_cast<std::uint32_t>(std::max(0L, XToTick(point.x)));
        note.note = static_cast<std::uint8_t>(RowToNote(row));
        mSelectCell->SetRect(NoteToRect(note, true));
    } else {
        mSelectCell->SetRect(U::NoneRect());
    }
    mSelectCell->mModelItemId = 0;
    control.ChangeSelectCell(mSelectCell);
    if (!control.IsUpdating()) {
        SetVelocityValue(-1);
    }
}

const AItem* CCache::GetNextItemByKey(CPatternMatrixEdit& control, int key, const AItem*)
{
    if (mItems.empty() || mSelectCell == nullptr) {
        return nullptr;
    }
    const GT::CRectT<long> cell = mSelectCell->GetRect();
    GT::CRectT<long> r = cell;
    bool apply = true;
    // With nothing selected, Left and Right pick a visible item through GetVisibleItemH and skip
    // the move below. If no such item exists, r stays empty and null is returned.
    if (IsEmptyRect(r) && (key == CZulKeyInfo::KeyLeft || key == CZulKeyInfo::KeyRight)) {
        if (const AItem* item = GetVisibleItemH(key == CZulKeyInfo::KeyRight)) {
            r = item->GetRect();
        }
        apply = false;
    }
    if (apply) {
        SEQNote note;
        const bool moves = key == CZulKeyInfo::KeyUp || key == CZulKeyInfo::KeyDown || key == CZulKeyInfo::KeyLeft ||
                           key == CZulKeyInfo::KeyRight;
        // Home selects the cowbell row at tick 0; End selects the kick row at the last tick. Both
        // are snapped to their cells by NoteToRect.
        if (key == CZulKeyInfo::KeyHome || key == CZulKeyInfo::KeyEnd) {
            note.tick = key == CZulKeyInfo::KeyHome ? 0 : static_cast<std::uint32_t>(std::max(0L, mPatternLength - 1));
            note.note = static_cast<std::uint8_t>(key == CZulKeyInfo::KeyHome ? kHomeNote : kEndNote);
            r = NoteToRect(note, true);
        } else if (moves && !IsEmptyRect(r)) {
            // Arrow keys move the rect by one cell; any other key leaves it where it is.
            const long dx = key == CZulKeyInfo::KeyLeft ? -mCellWidth : key == CZulKeyInfo::KeyRight ? mCellWidth : 0;
            const long dy = key == CZulKeyInfo::KeyUp ? -mCellHeight : key == CZulKeyInfo::KeyDown ? mCellHeight : 0;
            r = U::OffsetRect(r, dx, dy);
        }
        // A target that is empty or not inside the contents keeps the old cell; for example, Up in
        // the top row gives a negative top and is refused.
        if (IsEmptyRect(r) || !U::IsContainRect({0, 0, CalcContentsWidth(), kRowCount * mCellHeight}, r, true)) {
            r = cell;
        }
    }
    if (IsEmptyRect(r)) {
        return nullptr;
    }
    // Scrolls only when the cell actually moved, then selects by the rect's top-left corner and
    // returns the selection cell as the new current item.
    if (!(r == cell)) {
        control.ScrollToVisible(r, false, 0, true, false, false);
    }
    SetSelectCell(control, {r.left, r.top}, false);
    return mSelectCell;
}

// --- Control -------------------------------------------------------------------------------

const std::string& CPatternMatrixEdit::Type()
{
    static const std::string sType = "patternMatrixEdit";
    return sType;
}

CPatternMatrixEdit::CPatternMatrixEdit()
{
    // Dragging, around-selection, multi-selection and keeping the current item are switched off.
    // Registering with the model lets Handle receive its events.
    SetEnableItemDrag(false);
    SetEnableAroundSelect(false);
    SetEnableMultiSelect(false);
    SetKeepCurrent(false);
    Model().AddListener(*this);
}

// The listener base leaves the model's list.
CPatternMatrixEdit::~CPatternMatrixEdit() = default;

bool CPatternMatrixEdit::CreateCache(const ACache::CSetupInfo& setup, std::string&)
{
    // The note offsets are 2 pixels across and 1 down; the picture-based notes inset by them
    // within each cell.
    mCache = std::make_unique<CCache>(setup, 2, 1);
    return true;
}

bool CPatternMatrixEdit::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!AFreeRectsControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    const std::string name = GetAbsoluteName();
    CZulResourceManager* resources = GetResourceManager();
    CZulStateBitmap* noteItem = nullptr;
    CZulStateBitmap* maskCurrent = nullptr;
    struct SRef {
        const char* mTag;
        CZulValue* CPatternMatrixEdit::*mField;
    };
    static const SRef kRefs[] = {
        {"tickResolutionValueRef", &CPatternMatrixEdit::mTickResolutionValue},
        {"cellWidthValueRef", &CPatternMatrixEdit::mCellWidthValue},
        {"cellHeightValueRef", &CPatternMatrixEdit::mCellHeightValue},
    };
    // Tags handled here are erased from the list; unknown tags are left for others. A known tag
    // whose picture or value cannot be found stops the conversion through ReportInvalid.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& text = it->mContent;
        bool known = true;
        bool ok = false;
        if (tag == "noteItemPictureRef" || tag == "maskCurrentPictureRef") {
            // Pictures are looked up by name; without a resource manager the lookup gives null and
            // is reported.
            CZulStateBitmap* bitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            (tag == "noteItemPictureRef" ? noteItem : maskCurrent) = bitmap;
            ok = bitmap != nullptr;
        } else {
            known = false;
            for (const SRef& ref : kRefs) {
                if (tag == ref.mTag) {
                    known = true;
                    // A ref is resolved by name; on failure the field is left null before the
                    // report.
                    CZulValueRef value{CZulName(text)};
                    ok = value.Associate() && value.GetValue() != nullptr;
                    this->*ref.mField = ok ? value.GetValue() : nullptr;
                }
            }
        }
        if (!known) {
            ++it;
            continue;
        }
        if (!ok) {
            return ReportInvalid(tag, name, text);
        }
        it = elements.erase(it);
    }
    // A ref that was not given stays null, and UpdateCache then keeps the cache's current setting
    // for it.
    for (CZulValue* value : {mTickResolutionValue, mCellWidthValue, mCellHeightValue}) {
        if (value != nullptr) {
            BindValue(value);
        }
    }
    struct SNamed {
        const char* mName;
        CZulValue* CPatternMatrixEdit::*mField;
    };
    // These global values must exist; a missing one is reported with empty content.
    static const SNamed kNamed[] = {
        {"vs.patternEdit.name", &CPatternMatrixEdit::mNameValue},
        {"vs.patternEdit.length", &CPatternMatrixEdit::mLengthValue},
        {"vs.patternEdit.timeSig", &CPatternMatrixEdit::mTimeSigValue},
        {"vs.patternEdit.velocity", &CPatternMatrixEdit::mVelocityValue},
    };
    for (const SNamed& named : kNamed) {
        CZulValue* value = U::FindZulValue(named.mName);
        if (value == nullptr) {
            return ReportInvalid(named.mName, name, "");
        }
        this->*named.mField = value;
        BindValue(value);
    }
    mCache->SetPictures(noteItem, maskCurrent);
    return true;
}

// --- Drawing -------------------------------------------------------------------------------

void CPatternMatrixEdit::Draw(UL::ADrawInfo* drawInfo)
{
    // The feedback line is added over everything the base drew, and only while the preview plays.
    AFreeRectsControl::Draw(drawInfo);
    if (mCache != nullptr && PatternPreviewer()->IsPlaying()) {
        mCache->DrawFeedbackLine(drawInfo, mFeedbackPosition);
    }
}

void CPatternMatrixEdit::PostDrawItemMain(UL::ADrawInfo* drawInfo)
{
    // While playing, the bar follows the live position; otherwise it stands at the tick where the
    // next play starts.
    const long x = PatternPreviewer()->IsPlaying() ? mFeedbackPosition : mCache->TickToX(mPlayTickNext);
    mCache->DrawFeedbackBar(drawInfo, x, false);
}

// --- Selection and editing -----------------------------------------------------------------

void CPatternMatrixEdit::ChangeSelectCell(const ACache::AItem* cell)
{
    ChangeCurrent(cell, false, false, true);
}

// Gives the note item only when the selected cell holds exactly one note.
const AItem* CPatternMatrixEdit::SingleNoteAtSelectCell() const
{
    const CCache::CCell* cell = mCache->GetSelectCell();
    if (cell == nullptr || IsEmptyRect(cell->GetRect())) {
        return nullptr;
    }
    return mCache->GetExistNoteItem({cell->GetRect().left, cell->GetRect().top}, true);
}

// True only when a cell is selected and holds no note at all; single is false here, so a shared
// cell also counts as occupied.
bool CPatternMatrixEdit::IsEmptySelectCell() const
{
    const CCache::CCell* cell = mCache != nullptr ? mCache->GetSelectCell() : nullptr;
    return cell != nullptr && !IsEmptyRect(cell->GetRect()) &&
           mCache->GetExistNoteItem({cell->GetRect().left, cell->GetRect().top}, false) == nullptr;
}

bool CPatternMatrixEdit::IsEditableSelectCell() const
{
    return mCache != nullptr && SingleNoteAtSelectCell() != nullptr;
}

// Looks up the selection's model id and then checks, through FindNote, that the note is still in
// the pattern at that index.
const SEQNote* CPatternMatrixEdit::SelectedNote() const
{
    const CCache::CCell* cell = mCache != nullptr ? mCache->GetSelectCell() : nullptr;
    if (cell == nullptr || cell->mModelItemId == 0) {
        return nullptr;
    }
    const auto* item = dynamic_cast<const CModelItem*>(AModelItem::FindModelItem(mModelItems, cell->mModelItemId));
    return item != nullptr ? item->FindNote(Pattern()) : nullptr;
}

void CPatternMatrixEdit::HandleMousePress(const CMotionInfo& motion)
{
    // Presses inside the right area leave the selection unchanged.
    const GT::CPointT<long> p = mCache->ContentsToControl(motion.mPressPoint);
    if (!IsInside(mCache->GetAreaRect(ACache::CONTROL_AREA_RIGHT), p)) {
        mCache->SetSelectCell(*this, motion.mPressPoint, false);
    }
}

void CPatternMatrixEdit::HandleMouseRelease(const CMotionInfo& motion, bool)
{
    if (!U::IsNone(motion.mPressPoint)) {
        SetVelocityCursor(mCache->ContentsToControl(motion.mPressPoint));
    }
}

void CPatternMatrixEdit::HandleMouseDblClk(const CItemAreaInfo&)
{
    // A double click adds a note to an empty selected cell and then shows the velocity cursor.
    AddNoteItem(true);
}

void CPatternMatrixEdit::HandleMouseContextMenu(const CItemAreaInfo& area)
{
    // A right-click first selects the cell under the point; with no cell there, no menu opens.
    mCache->SetSelectCell(*this, area.mPoint, false);
    const CCache::CCell* cell = mCache->GetSelectCell();
    if (cell == nullptr || IsEmptyRect(cell->GetRect())) {
        return;
    }
    const EPopPattern state = IsEmptySelectCell()                   ? ePopEmpty
                              : SingleNoteAtSelectCell() != nullptr ? ePopSingle
                                                                    : ePopOther;
    switch (PopupContext(state)) {
    case 1:
        DeleteNoteItem();
        break;
    case 2:
        AddNoteItem(false);
        break;
    default:
        break;
    }
}

bool CPatternMatrixEdit::AddNoteItem(bool setCursor)
{
    // Only an empty selected cell takes a note; its row gives the note number, its left edge gives
    // the start tick, and mCurrentVelocity gives the velocity.
    if (!IsEmptySelectCell()) {
        return false;
    }
    const GT::CRectT<long> cell = mCache->GetSelectCell()->GetRect();
    const long row = cell.top / mCache->GetCellHeight();
    SEQNote note;
    note.tick = static_cast<std::uint32_t>(std::max(0L, mCache->XToTick(cell.left)));
    note.note = static_cast<std::uint8_t>(CCache::RowToNote(row));
    note.length = kNewNoteLength;
    note.velocity = mCurrentVelocity;

    CModel::CPatternModifier scope(Model());
    CPattern::EError error = CPattern::ErrorNone;
    // Only a note that went in marks the pattern edited.
    CPattern candidate = Pattern();
    // The note is tried on a copy first, so a refused note never reaches the modifier's target.
    // Only the note-limit refusal shows error dialog 35; any other refusal returns false silently.
    if (!candidate.AddNoteByEdit(note, error)) {
        if (error == CPattern::ErrorNoteLimit) {
            QXE::ErrorDialog(35);
        }
        return false;
    }
    scope.Target().AddNoteByEdit(note, error);
    // The items are rebuilt while the modifier is still alive; the selection is found again by
    // position.
    UpdateTarget(Pattern(), false, false);
    CZulCursor::Cursor()->ResetCursor();
    // The new note is sounded through the drum kit's voice, its level scaled by the velocity; with
    // no kit, or no kit note for that number, nothing sounds.
    if (std::shared_ptr<const CDrumKit> kit = Preview()->GetDrumKit()) {
        if (const CDrumKit::CNote* kitNote = kit->GetKitNote(note.note)) {
            CDrumKit::CNote voice = *kitNote;
            voice.mLevel = kitNote->mLevel * Preview()->VelocityToLevel(note.velocity, false);
            CDrumKit::AddNoteVoice(EditorSynthesizer(), voice, 1);
        }
    }
    if (setCursor) {
        CZulCursor::Cursor()->SetCursor(static_cast<CZulCursor::EType>(kCursorVelocity), *this);
    }
    return true;
}

bool CPatternMatrixEdit::DeleteNoteItem()
{
    const CCache::CCell* cell = mCache->GetSelectCell();
    // Deleting needs exactly one note in the cell and a stored model item that still matches the
    // pattern.
    if (cell == nullptr || SingleNoteAtSelectCell() == nullptr) {
        return false;
    }
    const SEQNote* note = SelectedNote();
    if (note == nullptr) {
        return false;
    }
    CModel::CPatternModifier scope(Model());
    if (!scope.Target().DeleteNote(note)) {
        return false;
    }
    UpdateTarget(Pattern(), false, false);
    CZulCursor::Cursor()->ResetCursor();
    return true;
}

void CPatternMatrixEdit::UpdateTarget(const CPattern& pattern, bool stopPreview, bool resetFeedback)
{
    if (mCache == nullptr) {
        return;
    }
    if (stopPreview && PatternPreviewer()->IsPlaying()) {
        Domain().PatternPreviewerStop();
    }
    const CCache::CCell* cell = mCache->GetSelectCell();
    // The selected rect is saved before the rebuild and selected again by its top-left point
    // afterwards, so the cell picks up its note's new model id.
    const GT::CRectT<long> noted = cell != nullptr ? cell->GetRect() : U::NoneRect();
    mCache->SetTimeSignature(pattern);
    if (resetFeedback) {
        mFeedbackPosition = 0;
        mPlayTickNext = 0;
    }
    // One model item per note, in pattern order, with the note's index.
    mModelItems.clear();
    const auto& notes = pattern.GetNotes();
    for (std::size_t i = 0; i < notes.size(); ++i) {
        mModelItems.push_back(std::make_unique<CModelItem>(&mModelItems, static_cast<long>(i), notes[i]));
    }
    // The rebuild does not keep the selection; the new cell stays empty until the reselection
    // below.
    RestructCacheItems(false, false);
    U::FireUpdateByControlValue(*this, nullptr);
    if (!IsEmptyRect(noted)) {
        mCache->SetSelectCell(*this, {noted.left, noted.top}, false);
    }
}

void CPatternMatrixEdit::SetVelocityCursor(GT::CPointT<long> point)
{
    const CCache::CCell* cell = mCache->GetSelectCell();
    const AItem* under = mCache->GetExistNoteItem(mCache->ControlToContents(point), false);
    if (cell != nullptr && SingleNoteAtSelectCell() != nullptr && under != nullptr &&
        under->GetRect() == cell->GetRect()) {
        CZulCursor::Cursor()->SetCursor(static_cast<CZulCursor::EType>(kCursorVelocity), *this);
    } else {
        CZulCursor::Cursor()->ResetCursor();
    }
}

// --- Events --------------------------------------------------------------------------------

bool CPatternMatrixEdit::HandleMouse(CZulMouseInfo* info)
{
    const bool result = AFreeRectsControl::HandleMouse(info);
    // On pointer moves, and only while active, the cursor is updated.
    if (mCache != nullptr && IsActive() && info->mType == CZulMouseInfo::TypeMove) {
        SetVelocityCursor(info->GetPoint());
    }
    return result;
}

bool CPatternMatrixEdit::HandleWheel(CZulWheelInfo* info)
{
    const CCache::CCell* cell = mCache != nullptr ? mCache->GetSelectCell() : nullptr;
    // A vertical wheel over the selected single note changes the velocity; anything else goes to
    // the base.
    if (info->mHorizontal == 0 && cell != nullptr && mVelocityValue != nullptr) {
        const AItem* item = mCache->GetExistNoteItem(mCache->ControlToContents(info->GetPoint()), true);
        if (item != nullptr && item->GetRect() == cell->GetRect()) {
            // d is the delta in thousandths, truncated. Bit 1 of the modifiers gives 10 * d;
            // otherwise the step is d * |d|, which keeps the sign and grows faster. A delta of
            // 2000 gives +4, a delta of -3000 with the modifier gives -30, and a delta under 1000
            // in size gives 0.
            const long d = static_cast<long>(info->mDelta / 1000.0);
            const long step = (info->mModifiers & 1) != 0 ? 10 * d : d * std::abs(d);
            U::ModifyIntegerValue(mVelocityValue, mVelocityValue->GetInteger() + step, nullptr, true, false);
            U::UpdateViewAndClearModify(nullptr);
            return true;
        }
    }
    return AFreeRectsControl::HandleWheel(info);
}

bool CPatternMatrixEdit::HandleKey(CZulKeyInfo* info)
{
    // The base gets the key first; after that only key-down Return (add) and Delete (delete) are
    // handled.
    if (AFreeRectsControl::HandleKey(info)) {
        return true;
    }
    if (info->mType != CZulKeyInfo::TypeDown || mCache == nullptr) {
        return false;
    }
    if (info->mKeyCode == CZulKeyInfo::KeyReturn) {
        return AddNoteItem(false);
    }
    if (info->mKeyCode == CZulKeyInfo::KeyDelete) {
        return DeleteNoteItem();
    }
    return false;
}

bool CPatternMatrixEdit::ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible,
                                         bool fixHorizontal, bool fixVertical)
{
    const bool scrolled =
        AFreeRectsControl::ScrollToVisible(rect, redraw, interval, checkVisible, fixHorizontal, fixVertical);
    // After a scroll the cache layout is computed again, so the ruler, grid and visible-measure
    // values follow it at once.
    if (scrolled && mCache != nullptr) {
        mCache->UpdateMain(*this);
    }
    return scrolled;
}

const AItem* CPatternMatrixEdit::GetNextItemByKey(int key, const AItem* current)
{
    return mCache->GetNextItemByKey(*this, key, current);
}

bool CPatternMatrixEdit::HandleTimer(CZulTimerInfo* info)
{
    CPatternPreviewer* previewer = PatternPreviewer();
    mPreviewFrame = previewer->GetPreviewFrame();
    if (mCache != nullptr && previewer->IsPlaying() && mPreviewFrame >= 0) {
        // The frame becomes a tick, shifted by the fragment start in fragment mode, and clamped to
        // the pattern.
        long tick = Preview()->FrameToParseTick(mPreviewFrame);
        if (previewer->GetFragmentMode()) {
            tick += static_cast<long>(previewer->GetFragmentStart());
        }
        tick = std::max(0L, std::min(tick, mCache->GetPatternLength() - 1));
        const long x = mCache->TickToX(tick);
        if (x != mFeedbackPosition) {
            const bool backwards = x < mFeedbackPosition;
            const GT::CRectT<long> before = mCache->FeedbackRect(mFeedbackPosition);
            mFeedbackPosition = x;
            const GT::CRectT<long>& grid = mCache->GetVisibleGrid();
            // When the position leaves the visible grid, the control asks for the spot k pixels
            // before x to be visible, where k is one cell, or two when play moved backwards, and
            // then redraws everything.
            if (!U::IsNone(grid) && (x < grid.left || x >= grid.right)) {
                const long k = (backwards ? 2 : 1) * mCache->GetCellWidth();
                ScrollToVisible({x - k, 0, x - k + 1, 1}, false, 0, false, false, false);
                CZulCursor::Cursor()->ResetCursor();
                FireRedraw(nullptr);
            } else {
                // Within the page only the play column and its ruler line move: the rest of the
                // grid, its labels and rulers, stays as it is on the screen.
                const GT::CRectT<long> after = mCache->FeedbackRect(x);
                FireRedraw(&before);
                FireRedraw(&after);
            }
        }
    }
    return AFreeRectsControl::HandleTimer(info);
}

void CPatternMatrixEdit::UpdateCache()
{
    if (mCache == nullptr) {
        return;
    }
    // mUpdating stays set until the method returns; IsUpdating then keeps SetSelectCell from
    // writing velocities back.
    U::CFlagScope updating(mUpdating);
    // The tick at the ruler's left edge is saved, so the same tick can be brought back into view
    // after a resolution change.
    const bool hadRuler = !U::IsNone(mCache->GetRulerRect());
    const long leftTick = hadRuler ? mCache->XToTick(mCache->GetRulerRect().left) : 0;
    bool rebuild = false;
    bool resolutionChanged = false;
    if (mTickResolutionValue != nullptr && mCache->SetTickResolution(mTickResolutionValue->GetInteger())) {
        rebuild = true;
        resolutionChanged = true;
    }
    if (mCellWidthValue != nullptr && mCache->SetCellWidth(mCellWidthValue->GetInteger())) {
        rebuild = true;
    }
    if (mCellHeightValue != nullptr && mCache->SetCellHeight(mCellHeightValue->GetInteger())) {
        rebuild = true;
    }

    const CPattern& pattern = Pattern();
    // Each bound value falls back to the pattern's own value when it is missing; a velocity of -1
    // means no velocity is shown.
    const std::string name = mNameValue != nullptr ? mNameValue->GetString() : pattern.GetName();
    const long length = mLengthValue != nullptr ? mLengthValue->GetInteger() : pattern.GetMeasure();
    const long timeSig = mTimeSigValue != nullptr ? mTimeSigValue->GetInteger() : pattern.GetTimeSignature();
    const long velocity = mVelocityValue != nullptr ? mVelocityValue->GetInteger() : -1;
    const SEQNote* selected = SelectedNote();
    // A velocity written into a note stays within the note's range.
    const unsigned char newVelocity = static_cast<unsigned char>(std::clamp(velocity, 0L, 127L));
    // A velocity edit counts only when a note is selected and its velocity differs; the new
    // velocity is also used for the next note added.
    const bool noteChange = velocity != -1 && selected != nullptr && selected->velocity != newVelocity;
    if (noteChange) {
        mCurrentVelocity = newVelocity;
    }
    // A value that shows the pattern's measure count or code clamped is no change of the user's.
    const bool lengthChange = length != pattern.GetMeasure() && !Model().IsPatternLengthAsShown(pattern.GetMeasure(), length);
    const bool timeSigChange =
        timeSig != pattern.GetTimeSignature() && !Model().IsPatternTimeSigAsShown(pattern.GetTimeSignature(), timeSig);
    const bool restart = lengthChange || timeSigChange;
    // A name change is judged on trimmed text; a time-signature change counts only through
    // restart.
    const bool change = noteChange || TrimRight(name) != TrimRight(pattern.GetName()) || lengthChange;
    if ((change || restart) && nIsScope == 0) {
        nIsScope = 1;
        {
            CModel::CPatternModifier scope(Model());
            CPattern& target = scope.Target();
            // The name is compared again against the target, so an unchanged name is not set.
            if (TrimRight(name) != TrimRight(target.GetName())) {
                target.SetName(TrimRight(name));
            }
            if (lengthChange) {
                target.SetMeasure(length);
            }
            if (timeSigChange) {
                target.SetTimeSignature(timeSig);
            }
            if (noteChange) {
                target.SetVelocity(selected, newVelocity);
                rebuild = true;
            }
            // The cache takes the target's signature, and a length or signature change restarts
            // pattern play through Domain.
            mCache->SetTimeSignature(target);
            if (restart) {
                Domain().PlayPattern(true);
            }
        }
        nIsScope = 0;
    }
    if (rebuild) {
        if (noteChange) {
            // The note list changed: the items take the notes anew, the selection kept.
            const auto& notes = Pattern().GetNotes();
            mModelItems.clear();
            for (std::size_t i = 0; i < notes.size(); ++i) {
                mModelItems.push_back(std::make_unique<CModelItem>(&mModelItems, static_cast<long>(i), notes[i]));
            }
        }
        // Rebuilt with the selection kept, so a velocity edit leaves the same cell selected.
        RestructCacheItems(true, true);
        if (noteChange) {
            // The cell keeps its note: find its new model item.
            const GT::CRectT<long> cell = mCache->GetSelectCell()->GetRect();
            if (const AItem* item = mCache->GetExistNoteItem({cell.left, cell.top}, true)) {
                const AModelItem* model = FindModelItemByCacheItem(item);
                mCache->GetSelectCell()->mModelItemId = model != nullptr ? model->GetAbsoluteId() : 0;
            }
        }
    }
    // After a resolution change the old cell no longer lines up with the grid, so the selection is
    // cleared.
    if (resolutionChanged && mCache->GetSelectCell() != nullptr) {
        mCache->GetSelectCell()->SetRect(U::NoneRect());
        mCache->GetSelectCell()->mModelItemId = 0;
    }
    PatternPreviewer()->SetFragmentMode(true);
    AFreeRectsControl::UpdateCache();
    // If the new resolution moved the saved left tick, it is scrolled back to the left edge; a
    // negative x is not scrolled to.
    if (resolutionChanged && hadRuler && mCache->XToTick(mCache->GetRulerRect().left) != leftTick) {
        const long x = mCache->TickToX(leftTick);
        if (x >= 0) {
            ScrollToVisible({x, 0, x + 1, 1}, false, 0, false, false, false);
        }
    }
    // Must run after the base update, since it reads the new ruler range.
    SetupPlayTickVisibleRange();

    // The values that follow the view are written here, never while drawing.
    const CCache::CCell* cell = mCache->GetSelectCell();
    if (cell != nullptr && IsEmptyRect(cell->GetRect()) && mVelocityValue != nullptr &&
        mVelocityValue->GetInteger() != -1) {
        U::ModifyIntegerValue(mVelocityValue, -1, nullptr, false, false);
        U::UpdateViewAndClearModify(nullptr);
    }
    // The visible-measure value holds the first visible measure counted from 1, and only when
    // measures exist.
    CZulValue* visible = BufferAccessor().VsVisibleMeasure();
    if (visible != nullptr && mCache->GetTicksPerMeasure() > 0 &&
        visible->GetInteger() != mCache->GetFirstVisibleMeasure() + 1) {
        U::ModifyIntegerValue(visible, mCache->GetFirstVisibleMeasure() + 1, nullptr, false, false);
        U::UpdateViewAndClearModify(nullptr);
    }
}

// Sets mPlayStartFloor to the first measure of which enough is visible.
void CPatternMatrixEdit::SetupPlayTickVisibleRange()
{
    const long m = mCache->GetTicksPerMeasure();
    if (m <= 0) {
        mPlayStartFloor = 0;
        return;
    }
    // e is an eighth of a measure. A measure shown by less than e at the left is skipped, and one
    // shown by less than e at the right is dropped. With m = 1920 and first visible measure 1,
    // start is 1920; a left tick of 3700 leaves 1920 - 1780 = 140 < 240 visible, so start becomes
    // 3840.
    const long e = m / 8;
    long start = m * mCache->GetFirstVisibleMeasure();
    long end = m * mCache->GetRulerEndMeasure();
    const long leftTick = mCache->XToTick(mCache->GetRulerRect().left);
    const long rightTick = mCache->XToTick(mCache->GetRulerRect().right);
    if (m - (leftTick - start) < e) {
        start += m;
    }
    if (m - (end - rightTick) < e) {
        end -= m;
    }
    // If the range collapsed, start moves back one measure, and if it is still empty, end moves
    // forward one. The floor is never below 0.
    if (end <= start) {
        start -= m;
        if (end <= start) {
            end += m;
        }
    }
    mPlayStartFloor = std::max(0L, start);
}

void CPatternMatrixEdit::Handle(const CModelEvent& event, long first, long second)
{
    if (mCache == nullptr) {
        return;
    }
    switch (event.GetSubject()) {
    case CModelEvent::eInitialize: {
        // On initialize the view scrolls to the bottom row.
        const long h = mCache->GetContentsHeight();
        ScrollToVisible({0, h - 1, 1, h}, false, 0, true, false, false);
        break;
    }
    case CModelEvent::eTemporaryPattern:
        // A new pattern stops the preview, resets the feedback and rebuilds. Its selection is then
        // cleared, the edit flag is reset when first is not negative, and the view returns to the
        // origin.
        UpdateTarget(Pattern(), true, true);
        if (CCache::CCell* cell = mCache->GetSelectCell()) {
            cell->SetRect(U::NoneRect());
            cell->mModelItemId = 0;
        }
        if (first >= 0 && BufferAccessor().VsIsEditPattern() != nullptr) {
            U::ModifyIntegerValue(BufferAccessor().VsIsEditPattern(), 0, nullptr, false, false);
        }
        ScrollToVisible({0, 0, 1, 1}, false, 0, false, false, false);
        break;
    case CModelEvent::ePreviewStatePatternStop1:
    case CModelEvent::ePreviewStatePatternStop2:
    case CModelEvent::ePreviewStatePatternStop3:
    case CModelEvent::ePreviewStatePatternPlay:
        // Each preview state moves the play locations, then the whole control is redrawn.
        UpdatePreviewLocation(event.GetSubject(), first, second);
        FireRedraw(nullptr);
        break;
    default:
        break;
    }
}

void CPatternMatrixEdit::UpdatePreviewLocation(CModelEvent::ESubject subject, long first, long)
{
    CPatternPreviewer* previewer = PatternPreviewer();
    switch (subject) {
    case CModelEvent::ePreviewStatePatternStop1: {
        // first is a tick, clamped to the pattern. The next play start is snapped to the start of
        // its cell (x / cell width cells times the resolution), and that spot is scrolled into
        // view.
        const long tick = std::max(0L, std::min(first, mCache->GetPatternLength() - 1));
        const long x = mCache->TickToX(tick);
        mPlayTickNext = mCache->GetTickResolution() * (x / mCache->GetCellWidth());
        ScrollToVisible({x, 0, x + 1, 1}, false, 0, true, false, false);
        break;
    }
    case CModelEvent::ePreviewStatePatternStop2:
        // Play resumes from the first well-visible measure that SetupPlayTickVisibleRange chose.
        mPlayTickNext = mPlayStartFloor;
        mFeedbackPosition = mCache->TickToX(mPlayTickNext);
        break;
    case CModelEvent::ePreviewStatePatternStop3:
        // Rewinds to tick 0 and clears the previewer's start and end ticks.
        mFeedbackPosition = 0;
        mPlayTickNext = 0;
        previewer->SetPlayFromTick(0);
        previewer->SetEndTick(0);
        break;
    case CModelEvent::ePreviewStatePatternPlay: {
        // Nothing is set when the domain is already playing or the next tick is -1. A start from 0
        // scrolls back to the origin first.
        if (Domain().GetPatternPreviewState() == CModelEvent::ePreviewStatePatternPlay || mPlayTickNext == -1) {
            break;
        }
        long tick = mPlayTickNext;
        if (tick == 0) {
            ScrollToVisible({0, 0, 1, 1}, false, 0, false, false, false);
        }
        previewer->SetPlayFromTick(static_cast<unsigned long>(std::max(0L, tick)));
        previewer->SetEndTick(0);
        break;
    }
    default:
        break;
    }
}
