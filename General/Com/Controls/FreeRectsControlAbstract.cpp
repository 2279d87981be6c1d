/*
 * Base of script controls that show model items as free rectangles in a scrolling list. Model
 * items are matched to the cache's drawable items by absolute id and list position; mouse, key,
 * wheel and timer records become selection, a current item, around (rubber-band) selection, move
 * and stretch gestures and scrolling, reported to subclass hooks such as HandleMousePress,
 * HandleMouseRelease and HandleDelKeyDelete. Script attributes bind optional per-axis scroll
 * values and an activate value, which scrolling writes back. Helper operators repeat arrow-key
 * steps on a timer, show tips for hovered items and carry item drags. sDraggingInfo is shared by
 * all instances; ConvertFromElementDefs builds the cache that Create needs.
 */
#include "General/Com/Controls/FreeRectsControlAbstract.h"

#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulPopupEdit.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

using ACache = AFreeRectsControl::ACache;
using AItem = AFreeRectsControl::ACache::AItem;

// Ids start at 2 and wrap back to 2, so no item gets 0 or 1: 0 stands for no item in current and
// motion ids, and selection code never selects an item whose id is 1 or less.
std::uint64_t AFreeRectsControl::AModelItem::sAbsoluteIdCounter = 2;
AFreeRectsControl::SDraggingInfo AFreeRectsControl::sDraggingInfo;
// Indexed by timer state in SetTimeCounter, which reads them only for states TimerFocus through
// TimerRepeat: a long first wait, then shorter repeat steps.
const std::int32_t AFreeRectsControl::CKeyOperator::sTimeouts[3] = {4000, 200, 50};

using U::Height;
using U::Width;

// --- Model items -----------------------------------------------------------------------------

AFreeRectsControl::AModelItem::AModelItem(const CModelItems* owner) : mOwner(owner), mAbsoluteId(sAbsoluteIdCounter)
{
    // The counter moves past the id just taken; when it wraps to 0 it restarts at 2, skipping 0
    // and 1.
    if (++sAbsoluteIdCounter == 0) {
        sAbsoluteIdCounter = 2;
    }
}

AFreeRectsControl::AModelItem* AFreeRectsControl::AModelItem::FindModelItem(const CModelItems& items,
                                                                            std::uint64_t id)
{
    const long index = FindModelItemIndex(items, id);
    return index >= 0 ? items[static_cast<std::size_t>(index)].get() : nullptr;
}

// Linear search that skips null entries; -1 when no item has the id. The index is reused as a
// cache index in FindCacheItemByAbsoluteId.
long AFreeRectsControl::AModelItem::FindModelItemIndex(const CModelItems& items, std::uint64_t id)
{
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] != nullptr && items[i]->GetAbsoluteId() == id) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// --- Construction and script attributes -------------------------------------------------------

AFreeRectsControl::AFreeRectsControl() : mDragDropOperator(true, true, "<unknown>:")
{
    // Constructing any instance clears the shared gesture owner.
    sDraggingInfo.mControl = nullptr;
}

AFreeRectsControl::~AFreeRectsControl()
{
    // Only the owner clears the shared mark, so it never points at a destroyed control, while
    // another control's mark is left alone.
    if (sDraggingInfo.mControl == this) {
        sDraggingInfo.mControl = nullptr;
    }
    for (auto& item : mModelItems) {
        item.reset();
    }
    mModelItems.clear();
    mKeyOperator.reset();
    mTipBarOperator.reset();
    // Removes this control from the drag operator's shared handler list.
    mDragDropOperator.Destroy();
}

const std::string& AFreeRectsControl::Type()
{
    static const std::string sType = "freeRectItemControl";
    return sType;
}

const std::string& AFreeRectsControl::GetType() const
{
    return Type();
}

void AFreeRectsControl::SetTipBarOperator(std::unique_ptr<CItemTipBarOperator> tips)
{
    mTipBarOperator = std::move(tips);
}

void AFreeRectsControl::BindValue(CZulValue* value)
{
    // The reference is associated and kept in mValueRefs for the control's lifetime.
    CZulValueRef ref{CZulName(value->GetAbsoluteName())};
    ref.Associate();
    mValueRefs.push_back(ref);
}

bool AFreeRectsControl::ReportInvalid(const std::string& tag, const std::string& name, const std::string& text) const
{
    return Report(GT::FormatString("%s is invalid for %s. : %s : %s\n", tag.c_str(), GetType().c_str(), name.c_str(),
                                   text.c_str()));
}

bool AFreeRectsControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    const std::string name = GetAbsoluteName();
    auto keys = std::make_unique<CKeyOperator>(*this);
    // A key operator that fails to convert aborts the whole conversion; the tip-bar operator is
    // kept only when the attributes configure a tip bar.
    if (keys->ConvertFromElementDefs(elements) == 0) {
        return Report(GT::FormatString("Unable to convert key operator for %s. : %s\n", GetType().c_str(),
                                       name.c_str()));
    }
    mKeyOperator = std::move(keys);
    auto tips = std::make_unique<CItemTipBarOperator>(*this);
    switch (tips->ConvertFromElementDefs(elements)) {
    case CZulTipBarOperator::ConvertError:
        return Report(GT::FormatString("Unable to convert tip bar operator for %s. : %s\n", GetType().c_str(),
                                       name.c_str()));
    case CZulTipBarOperator::ConvertTipBar:
        mTipBarOperator = std::move(tips);
        break;
    default:
        break;
    }

    ACache::CSetupInfo setup;
    // One slot per value reference; given marks the references that named an existing value.
    enum ERef { VCL, VCU, VSL, VSU, HCL, HCU, HSL, HSU, ACTIVATE, REF_COUNT };
    CZulValueRef refs[REF_COUNT];
    bool given[REF_COUNT] = {};
    CZulTextWriter* writer = nullptr;
    CZulStateBitmap* picture = nullptr;
    struct SRefTag {
        const char* mTag;
        ERef mRef;
    };
    static const SRefTag kRefTags[] = {
        {"activateValueRef", ACTIVATE},          {"vCurrentRangeLowerValueRef", VCL},
        {"vCurrentRangeUpperValueRef", VCU},     {"vScrollRangeLowerValueRef", VSL},
        {"vScrollRangeUpperValueRef", VSU},      {"hCurrentRangeLowerValueRef", HCL},
        {"hCurrentRangeUpperValueRef", HCU},     {"hScrollRangeLowerValueRef", HSL},
        {"hScrollRangeUpperValueRef", HSU},
    };
    struct SLongTag {
        const char* mTag;
        long ACache::CSetupInfo::*mField;
    };
    static const SLongTag kLongTags[] = {
        {"embankmentLeft", &ACache::CSetupInfo::mEmbankmentLeft},
        {"embankmentTop", &ACache::CSetupInfo::mEmbankmentTop},
        {"embankmentRight", &ACache::CSetupInfo::mEmbankmentRight},
        {"embankmentBottom", &ACache::CSetupInfo::mEmbankmentBottom},
    };
    struct SColorTag {
        const char* mTag;
        CZulColor ACache::CSetupInfo::*mField;
    };
    static const SColorTag kColorTags[] = {
        {"embankmentBackColor", &ACache::CSetupInfo::mEmbankmentBackColor},
    };
    static const SLongTag kMarginTags[] = {
        {"contentsMarginRight", &ACache::CSetupInfo::mContentsMarginRight},
        {"contentsMarginBottom", &ACache::CSetupInfo::mContentsMarginBottom},
    };
    static const SColorTag kColorTags2[] = {
        {"listBackColor", &ACache::CSetupInfo::mListBackColor},
        {"itemBackColor", &ACache::CSetupInfo::mItemBackColor},
        {"itemSelectColor", &ACache::CSetupInfo::mItemSelectColor},
        {"itemCurrentColor", &ACache::CSetupInfo::mItemCurrentColor},
        {"dragAroundColor", &ACache::CSetupInfo::mDragAroundColor},
    };
    struct SFlagTag {
        const char* mTag;
        bool AFreeRectsControl::*mField;
    };
    static const SFlagTag kFlagTags[] = {
        {"enableAroundSelect", &AFreeRectsControl::mEnableAroundSelect},
        {"enableMultiSelect", &AFreeRectsControl::mEnableMultiSelect},
        {"enableItemDrag", &AFreeRectsControl::mEnableItemDrag},
        {"enableItemDrop", &AFreeRectsControl::mEnableItemDrop},
    };
    CZulResourceManager* resources = GetResourceManager();

    // Each attribute a table recognises is parsed and erased, so later converters do not see it;
    // unknown attributes are left in place. Within one attribute the first matching table wins,
    // because every check first tests known.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& text = it->mContent;
        bool known = false;
        bool ok = false;
        for (const SRefTag& t : kRefTags) {
            if (!known && tag == t.mTag) {
                known = true;
                refs[t.mRef] = CZulValueRef(CZulName(text));
                // A reference counts only when it associates and resolves to a value; otherwise ok
                // is false and the conversion fails below.
                ok = refs[t.mRef].Associate() && refs[t.mRef].GetValue() != nullptr;
                given[t.mRef] = ok;
            }
        }
        if (!known && tag == "textWriterRef") {
            known = true;
            writer = resources != nullptr ? resources->FindTextWriter(text) : nullptr;
            ok = writer != nullptr;
        }
        if (!known && tag == "panelPictureRef") {
            known = true;
            picture = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            ok = picture != nullptr;
        }
        const auto readLong = [&](const SLongTag& t) {
            if (!known && tag == t.mTag) {
                known = true;
                long value = 0;
                ok = GT::ParseString(text, value);
                if (ok) {
                    // Writes through the member pointer, so one lambda serves every long field of
                    // the setup.
                    setup.*t.mField = value;
                }
            }
        };
        const auto readColor = [&](const SColorTag& t) {
            if (!known && tag == t.mTag) {
                known = true;
                CZulColor color;
                ok = ParseString(text, color);
                if (ok) {
                    setup.*t.mField = color;
                }
            }
        };
        for (const SLongTag& t : kLongTags) {
            readLong(t);
        }
        for (const SColorTag& t : kColorTags) {
            readColor(t);
        }
        for (const SLongTag& t : kMarginTags) {
            readLong(t);
        }
        for (const SColorTag& t : kColorTags2) {
            readColor(t);
        }
        for (const SFlagTag& t : kFlagTags) {
            if (!known && tag == t.mTag) {
                known = true;
                // Parses straight into the control's flag member.
                ok = GT::ParseString(text, this->*t.mField);
            }
        }
        if (!known) {
            ++it;
            continue;
        }
        // A recognised attribute with unparsable text ends the conversion with a report naming the
        // tag, the control and the text.
        if (!ok) {
            return ReportInvalid(tag, name, text);
        }
        it = elements.erase(it);
    }

    if (given[ACTIVATE]) {
        mActivateValue = refs[ACTIVATE].GetValue();
        BindValue(mActivateValue);
    }
    // An axis binds only with all four of its values.
    if (given[VCL] && given[VCU] && given[VSL] && given[VSU]) {
        mVCurrentRangeLower = refs[VCL].GetValue();
        mVCurrentRangeUpper = refs[VCU].GetValue();
        mVScrollRangeLower = refs[VSL].GetValue();
        mVScrollRangeUpper = refs[VSU].GetValue();
        BindValue(mVCurrentRangeLower);
    }
    // Same rule as the vertical axis: with only three horizontal references given, none of the
    // horizontal pointers is assigned here.
    if (given[HCL] && given[HCU] && given[HSL] && given[HSU]) {
        mHCurrentRangeLower = refs[HCL].GetValue();
        mHCurrentRangeUpper = refs[HCU].GetValue();
        mHScrollRangeLower = refs[HSL].GetValue();
        mHScrollRangeUpper = refs[HSU].GetValue();
        BindValue(mHCurrentRangeLower);
    }

    std::string error;
    // CreateCache fills error on failure and the report carries that text. The picture and text
    // writer are passed as null when their attributes were absent.
    if (!CreateCache(setup, error) || Cache() == nullptr) {
        return Report(GT::FormatString("%s for %s. : %s \n", error.c_str(), GetType().c_str(), name.c_str()));
    }
    Cache()->SetPanelPicture(picture);
    Cache()->SetTextWriter(writer);
    return true;
}

bool AFreeRectsControl::Create(CZulPanel* parent)
{
    // Needs the cache built by ConvertFromElementDefs; the drag operator comes last, registering
    // this control as both its view and its handler.
    return CZulControl::Create(parent) && Cache() != nullptr && Cache()->Create(*this) &&
           mDragDropOperator.Create(*this, *this);
}

bool AFreeRectsControl::Open()
{
    // Writes the scroll range and position into the bound values before the view opens, without
    // pushing view updates.
    UpdateScroll(true, false);
    return CZulView::Open();
}

bool AFreeRectsControl::Close()
{
    return CZulView::Close();
}

// --- Items -----------------------------------------------------------------------------------

const AFreeRectsControl::AModelItem* AFreeRectsControl::FindModelItemByCacheItem(const AItem* item) const
{
    // Null for a null item or an item whose id no model item has.
    return item != nullptr ? AModelItem::FindModelItem(mModelItems, item->GetAbsoluteId()) : nullptr;
}

const AItem* AFreeRectsControl::FindCacheItemByAbsoluteId(std::uint64_t id) const
{
    const ACache* cache = Cache();
    const long index = AModelItem::FindModelItemIndex(mModelItems, id);
    // The cache item is taken at the model item's index and then checked by id: id 7 held by model
    // item 3 is returned only if cache item 3 also has id 7.
    if (cache == nullptr || index < 0 || static_cast<std::size_t>(index) >= cache->GetItems().size()) {
        return nullptr;
    }
    // A subclass may reorder or add items after the rebuild; never hand out another item.
    const AItem* item = cache->GetItems()[static_cast<std::size_t>(index)].get();
    return item->GetAbsoluteId() == id ? item : nullptr;
}

void AFreeRectsControl::RestructCacheItems(bool keepSelect, bool keepCurrent)
{
    ACache* cache = Cache();
    if (cache == nullptr) {
        return;
    }
    // Ids are captured before the rebuild because it replaces the cache items; afterwards they are
    // found again by id.
    const std::uint64_t current =
        keepCurrent && cache->GetCurrentItem() != nullptr ? cache->GetCurrentItem()->GetAbsoluteId() : 0;
    std::vector<std::uint64_t> selected;
    if (keepSelect) {
        cache->GetSelectedAbsoluteIds(selected);
    }
    // The tip bar holds pointers to cache items, so its list is dropped before they are rebuilt.
    DisableItemsTip();
    cache->RestructItems(mModelItems, keepSelect, keepCurrent);
    for (std::uint64_t id : selected) {
        const AItem* item = FindCacheItemByAbsoluteId(id);
        // Items with id 1 or less are never reselected.
        if (item != nullptr && item->GetAbsoluteId() > 1) {
            ACache::Writable(item)->SetSelect(true);
        }
    }
    // Current is restored by id and scrolled into view; when it is gone or was not kept, current
    // becomes null.
    ChangeCurrent(FindCacheItemByAbsoluteId(current), false, false, true);
}

void AFreeRectsControl::UpdateCache()
{
    if (ACache* cache = Cache()) {
        cache->UpdateMain(*this);
    }
}

GT::CPointT<long> AFreeRectsControl::ToContents(const GT::CPointT<long>& p) const
{
    return Cache()->ControlToContents(p);
}

// --- Drawing ---------------------------------------------------------------------------------

void AFreeRectsControl::Draw(UL::ADrawInfo* drawInfo)
{
    ACache* cache = Cache();
    // Nothing is drawn without a cache or when the control lies outside the draw region.
    if (cache == nullptr || drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    const bool active = IsActive();
    // Drawing order: list background, the around band, the items, the subclass's PostDrawItemMain,
    // each embankment area from left to right-bottom, then the frame, so embankments and frame are
    // painted over items that spill past the list.
    cache->DrawListBack(drawInfo, active);
    GT::CRectT<long> band(0, 0, 0, 0);
    // The band is in contents coordinates; DrawItemMain gets it so, or an empty rect when no band
    // is shown.
    if (mEnableAroundSelect && mMotion.mState == MOTION_AROUND) {
        band = ACache::GetAroundRect(mMotion.mAroundStart, mMotion.mAroundPoint);
        cache->DrawAroundRect(drawInfo, active, cache->ContentsToControl(band));
    }
    // A context-menu gesture draws no motion item.
    const AItem* motionItem = mMotion.mContext ? nullptr : FindCacheItemByAbsoluteId(mMotion.mModelItemId);
    cache->DrawItemMain(drawInfo, active, band, mMotion, motionItem);
    PostDrawItemMain(drawInfo);
    for (int area = ACache::CONTROL_AREA_LEFT; area <= ACache::CONTROL_AREA_RIGHT_BOTTOM; ++area) {
        cache->DrawEmbankment(drawInfo, active, static_cast<ACache::EControlArea>(area));
    }
    cache->DrawListFrame(drawInfo, active);
}

void AFreeRectsControl::FireRedraw(const GT::CRectT<long>* rect)
{
    // mInRedraw stays set while the control is invalidated and tips are refreshed, and is restored
    // on return.
    U::CFlagScope redrawing(mInRedraw);
    Invalidate(rect);
    RedrawTips();
}

void AFreeRectsControl::RedrawTips()
{
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->Update();
    }
}

void AFreeRectsControl::DisableItemsTip()
{
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->DisableItemsTip();
    }
}

// --- Mouse -----------------------------------------------------------------------------------

void AFreeRectsControl::SetDragging(bool dragging)
{
    CZulControl::SetDragging(dragging);
    // The shared owner follows the capture: set while this control drags, cleared when it stops.
    sDraggingInfo.mControl = dragging ? this : nullptr;
}

void AFreeRectsControl::Capture()
{
    SetDragging(true);
}

AFreeRectsControl::CItemAreaInfo AFreeRectsControl::MakeAreaInfo(ACache::EItemArea area,
                                                                 const GT::CPointT<long>& contents,
                                                                 const AItem* item) const
{
    CItemAreaInfo info;
    info.mArea = area;
    info.mPoint = contents;
    // Without an item the id is 0 and the rect is the none rect.
    info.mAbsoluteId = item != nullptr ? item->GetAbsoluteId() : 0;
    info.mRect = item != nullptr ? item->GetRect() : U::NoneRect();
    return info;
}

bool AFreeRectsControl::HandleMouse(CZulMouseInfo* info)
{
    ACache* cache = Cache();
    if (cache == nullptr) {
        return CZulControl::HandleMouse(info);
    }
    const GT::CPointT<long> p = info->GetPoint();
    // Records outside the control go to the base class unless a gesture holds the capture, and
    // tips are turned off.
    if (!IsCaptured() && !IsInside(mRect, p)) {
        DisableItemsTip();
        return CZulControl::HandleMouse(info);
    }
    // The drag operator lets go of the capture at the release; the gesture still ends there.
    const bool gesture = IsCaptured() || mMotion.IsActiveGesture();
    bool offered = false;
    // Only a move gesture with item drag enabled is offered to the drag operator. A release counts
    // as offered even when the operator declines it, so the base class never sees the release that
    // ends a move.
    if (mEnableItemDrag && mMotion.mState == MOTION_MOVE) {
        offered = mDragDropOperator.MouseOperation(info) || info->mType == CZulMouseInfo::TypeRelease;
    }
    // When the base class consumes the record, tips go off and nothing else here runs.
    if (!offered && CZulControl::HandleMouse(info)) {
        DisableItemsTip();
        return true;
    }
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->HandleMouse(info);
    }
    if (mKeyOperator != nullptr) {
        mKeyOperator->HandleMouse(info);
    }
    switch (info->mType) {
    case CZulMouseInfo::TypePress:
        DisableItemsTip();
        if (!IsActive()) {
            Activate(true);
        }
        MouseOperatePress(info, false);
        return true;
    case CZulMouseInfo::TypeRelease:
        DisableItemsTip();
        // A release with no capture and no gesture is not consumed.
        if (!gesture) {
            return false;
        }
        MouseOperateRelease(info, false);
        // The cache is fetched again after the release hooks have run.
        if (ACache* after = Cache()) {
            after->UpdateContentsArea(*this);
        }
        return true;
    case CZulMouseInfo::TypeDoublePress:
        MouseOperateEtc(info);
        // A double press runs the double-click hook but leaves the record unconsumed.
        return false;
    case CZulMouseInfo::TypeMove:
        if (IsCaptured()) {
            MouseOperateHolding(info);
            return true;
        }
        // Hover runs only when no control holds a gesture, so tips and cursor do not change here
        // during another control's drag.
        if (sDraggingInfo.mControl == nullptr) {
            Hover(info);
        }
        return false;
    case CZulMouseInfo::TypeControlClick:
        DisableItemsTip();
        // A control click activates, redraws, records a context press and then runs the
        // context-menu hook.
        Activate(true);
        Invalidate(nullptr);
        MouseOperatePress(info, true);
        MouseOperateEtc(info);
        return true;
    default:
        return false;
    }
}

void AFreeRectsControl::Hover(const CZulMouseInfo* info)
{
    ACache* cache = Cache();
    const GT::CPointT<long> p = info->GetPoint();
    std::vector<const AItem*> items;
    const AItem* item = cache->GetExistItems(p, &items);
    const GT::CPointT<long> c = ToContents(p);
    const ACache::EItemArea area = cache->GetItemArea(c, item, nullptr);
    const bool enable = IsEnableMotion(MakeAreaInfo(area, c, item));
    SetStateMotionInfo(p, area, false, enable);
    SetMotionCursor(mMotion, area, enable);
    // Tips are shown only over an item body; any other area turns them off.
    if (area == ACache::ITEM_AREA_BODY && mTipBarOperator != nullptr) {
        mTipBarOperator->EnableItemsTip(items, info);
    } else {
        DisableItemsTip();
    }
}

void AFreeRectsControl::SetStateMotionInfo(const GT::CPointT<long>& point, ACache::EItemArea area, bool pressed,
                                           bool enable)
{
    const ACache* cache = Cache();
    // When the area allows motion the state follows where the point lies: outside the list, over
    // empty space, a body or an edge, each with a pressed and a hover form. Example: a press on an
    // edge gives MOTION_STRETCH, a hover over empty space MOTION_OVER_SPACE.
    if (enable) {
        if (!IsInside(cache->GetAreaRect(ACache::CONTROL_AREA_LIST), point)) {
            mMotion.mState = MOTION_OUTSIDE_LIST;
        } else if (area == ACache::ITEM_AREA_OUTSIDE) {
            mMotion.mState = pressed ? MOTION_AROUND : MOTION_OVER_SPACE;
        } else if (area == ACache::ITEM_AREA_BODY) {
            mMotion.mState = pressed ? MOTION_MOVE : MOTION_OVER_BODY;
        } else {
            mMotion.mState = pressed ? MOTION_STRETCH : MOTION_OVER_EDGE;
        }
        return;
    }
    // When motion is refused, a running gesture keeps its state; a plain hover records only
    // whether it is over a body.
    if (pressed || mMotion.IsActiveGesture()) {
        return;
    }
    mMotion.mState = area == ACache::ITEM_AREA_BODY ? MOTION_OVER_BODY : MOTION_NONE;
}

void AFreeRectsControl::MouseOperatePress(const CZulMouseInfo* info, bool context)
{
    ACache* cache = Cache();
    const GT::CPointT<long> p = info->GetPoint();
    // Modifiers are compared exactly: 1 is shift, 2 is command, and any other value, including
    // both together, counts as neither.
    const bool shift = info->mModifiers == 1;
    const bool command = info->mModifiers == 2;
    const GT::CPointT<long> c = ToContents(p);
    const AItem* item = cache->GetExistItems(p);
    const ACache::EItemArea area = cache->GetItemArea(c, item, nullptr);
    // A context press keeps the gesture's point and modifiers and only marks mContext.
    if (!context) {
        mMotion.mPoint = c;
        mMotion.mPressPoint = c;
        mMotion.mModifiers = info->mModifiers;
    } else {
        mMotion.mContext = true;
    }
    const bool enable = IsEnableMotion(MakeAreaInfo(area, c, item));
    const bool inList = IsInside(cache->GetAreaRect(ACache::CONTROL_AREA_LIST), p);
    // A press on empty space inside the list starts an around selection and captures the mouse;
    // without shift or command it first clears the selection and, unless mKeepCurrent, the current
    // item. A context press or a press outside the list changes nothing here.
    if (area == ACache::ITEM_AREA_OUTSIDE) {
        if (!context && inList) {
            if (!shift && !command) {
                ClearItemSelect();
                if (!mKeepCurrent) {
                    ChangeCurrent(nullptr, true, true, true);
                }
                FireRedraw(nullptr);
            }
            mMotion.mState = MOTION_AROUND;
            mMotion.mAroundStart = c;
            mMotion.mAroundPoint = c;
            // A new selection gesture forgets the ids of the last drag; the context and plain item
            // presses below do the same.
            sDraggingInfo.mIds.clear();
            Invalidate(nullptr);
            Capture();
        }
    } else {
        SetStateMotionInfo(p, area, true, enable);
        // The motion item is recorded only when the area allows motion.
        if (enable) {
            if (const AModelItem* model = FindModelItemByCacheItem(item)) {
                mMotion.mModelItemId = model->GetAbsoluteId();
            }
        }
        if (mMotion.mState == MOTION_OUTSIDE_LIST) {
            FireRedraw(nullptr);
        } else {
            if (context) {
                sDraggingInfo.mIds.clear();
                ChangeCurrent(item, true, true, false);
            } else if (command) {
                const bool wasSelected = item->IsSelect();
                if (item->GetAbsoluteId() > 1) {
                    ACache::Writable(item)->SetSelect(!wasSelected);
                }
                if (item->IsSelect()) {
                    ChangeCurrent(item, true, !mEnableMultiSelect, false);
                } else if (mKeepCurrent) {
                    ChangeCurrent(item, !wasSelected, !mEnableMultiSelect, false);
                } else {
                    ChangeCurrent(cache->FindNearSelectedCacheItem(item), !wasSelected, !mEnableMultiSelect, false);
                }
            } else if (shift && mEnableMultiSelect && cache->GetCurrentItem() != nullptr) {
                const GT::CRectT<long> from = cache->GetCurrentItem()->GetRect();
                ClearItemSelect();
                ExtendSelect(from, item->GetRect());
                ChangeCurrent(item, true, false, false);
            } else {
                sDraggingInfo.mIds.clear();
                ChangeCurrent(item, true, true, false);
            }
            FireRedraw(nullptr);
            // A context press does not capture the mouse and skips HandleMousePress.
            if (!context) {
                Capture();
            }
        }
    }
    SetMotionCursor(mMotion, area, enable);
    if (!context) {
        HandleMousePress(mMotion);
    }
}

void AFreeRectsControl::MouseOperateHolding(const CZulMouseInfo* info)
{
    ACache* cache = Cache();
    const GT::CPointT<long> p = info->GetPoint();
    mMotion.mPoint = ToContents(p);
    mMotion.mModifiers = info->mModifiers;
    // Move and stretch gestures autoscroll; an around gesture also clamps the band end to the
    // range from 0 to the visible origin plus the list size. Example: visible left 40, list width
    // 200 and contents x 300 give a band end x of 240; x -5 gives 0.
    if (mMotion.mState == MOTION_MOVE || mMotion.mState == MOTION_STRETCH) {
        HoldingScroll(p, mMotion);
    } else if (mMotion.mState == MOTION_AROUND) {
        if (mEnableAroundSelect) {
            HoldingScroll(p, mMotion);
            const GT::CRectT<long>& list = cache->GetAreaRect(ACache::CONTROL_AREA_LIST);
            const GT::CPointT<long> c = ToContents(p);
            mMotion.mAroundPoint = {std::clamp(c.x, 0L, std::max(0L, cache->GetVisibleLeft() + Width(list))),
                                    std::clamp(c.y, 0L, std::max(0L, cache->GetVisibleTop() + Height(list)))};
        }
    } else {
        // Other states get no holding hook and no redraw.
        return;
    }
    HandleMouseHolding(mMotion);
    FireRedraw(nullptr);
}

void AFreeRectsControl::MouseOperateRelease(const CZulMouseInfo* info, bool deactivate)
{
    mMotion.mPoint = ToContents(info->GetPoint());
    mMotion.mModifiers = info->mModifiers;
    if (mMotion.mState == MOTION_AROUND && mEnableAroundSelect) {
        mMotion.mAroundPoint = mMotion.mPoint;
    }
    MouseOperateReleaseSub(false, info, false);
    // Deactivation on release happens only when the caller asks for it and there is no key
    // operator.
    if (deactivate && mKeyOperator == nullptr) {
        Activate(false);
    }
}

void AFreeRectsControl::MouseOperateReleaseSub(bool cancelled, const CZulMouseInfo*, bool keepIds)
{
    // Order matters: capture and cursor are released, the band selection is committed unless
    // cancelled, then the release hook sees the motion before Reset clears it. keepIds keeps the
    // drag ids, as deactivation through Activate does.
    if (IsCaptured()) {
        SetDragging(false);
    }
    CZulCursor::Cursor()->ResetCursor();
    if (!cancelled && mMotion.mState == MOTION_AROUND && mEnableAroundSelect) {
        ExtendSelect(mMotion.mAroundStart, mMotion.mAroundPoint);
    }
    HandleMouseRelease(mMotion, cancelled);
    sDraggingInfo.mControl = nullptr;
    mMotion.Reset();
    if (!keepIds) {
        sDraggingInfo.mIds.clear();
    }
    FireRedraw(nullptr);
    // Views are updated with mInContentsUpdate set for the rest of the call.
    U::CFlagScope updating(mInContentsUpdate);
    U::UpdateViewAndClearModify(nullptr);
}

void AFreeRectsControl::MouseOperateEtc(const CZulMouseInfo* info)
{
    ACache* cache = Cache();
    const GT::CPointT<long> p = info->GetPoint();
    // Double presses and context clicks outside the list area are ignored.
    if (!IsInside(cache->GetAreaRect(ACache::CONTROL_AREA_LIST), p)) {
        return;
    }
    CZulCursor::Cursor()->ResetCursor();
    const GT::CPointT<long> c = ToContents(p);
    const AItem* item = cache->GetExistItems(p);
    const CItemAreaInfo area = MakeAreaInfo(cache->GetItemArea(c, item, nullptr), c, item);
    if (info->mType == CZulMouseInfo::TypeDoublePress) {
        HandleMouseDblClk(area);
    } else if (info->mType == CZulMouseInfo::TypeControlClick) {
        HandleMouseContextMenu(area);
    }
    // Ends the gesture without the release hook.
    sDraggingInfo.mControl = nullptr;
    mMotion.Reset();
}

bool AFreeRectsControl::HandleDragDrop(CZulDragDropInfo* info)
{
    return mDragDropOperator.DragDropOperation(info);
}

// --- Selection -------------------------------------------------------------------------------

void AFreeRectsControl::SetItemSelect(const AItem* item, bool select)
{
    // Items with id 1 or less are never selected or deselected.
    if (item != nullptr && item->GetAbsoluteId() > 1) {
        ACache::Writable(item)->SetSelect(select);
    }
}

void AFreeRectsControl::ClearItemSelect()
{
    if (ACache* cache = Cache()) {
        for (const auto& item : cache->GetItems()) {
            SetItemSelect(item.get(), false);
        }
    }
}

void AFreeRectsControl::ChangeCurrent(const AItem* item, bool select, bool clear, bool scroll)
{
    ACache* cache = Cache();
    if (cache == nullptr) {
        return;
    }
    cache->SetCurrentItem(item);
    // Example: with multi-select off, selecting clears all others first; with it on and clear
    // false, the item joins the selection. Current changes even when item is null.
    if (clear || (select && !mEnableMultiSelect)) {
        ClearItemSelect();
    }
    if (item != nullptr && select) {
        SetItemSelect(item, true);
    }
    // The buffer manager pushes the view update at once.
    if (CZulBufferManager* buffers = GetBufferManager()) {
        buffers->UpdateView();
    }
    if (scroll) {
        ScrollToVisibleCurrent({0, 0});
    }
}

void AFreeRectsControl::ExtendSelect(const GT::CPointT<long>& a, const GT::CPointT<long>& b)
{
    const ACache* cache = Cache();
    // Only with multi-select does a band or range select anything; the items the cache reports for
    // the rect between the two points are selected, and nothing is deselected.
    if (!mEnableMultiSelect || cache == nullptr) {
        return;
    }
    std::vector<const AItem*> items;
    cache->GetContainItemInAroundRect(a, b, items);
    for (const AItem* item : items) {
        SetItemSelect(item, true);
    }
}

void AFreeRectsControl::ExtendSelect(const GT::CRectT<long>& a, const GT::CRectT<long>& b)
{
    // The bounding rect of both: (10,10)-(30,20) and (50,5)-(70,15) give the points (10,5) and
    // (70,20).
    ExtendSelect(GT::CPointT<long>(std::min(a.left, b.left), std::min(a.top, b.top)),
                 GT::CPointT<long>(std::max(a.right, b.right), std::max(a.bottom, b.bottom)));
}

void AFreeRectsControl::SelectItemByAbsoluteId(std::uint64_t id)
{
    SetItemSelect(FindCacheItemByAbsoluteId(id), true);
}

void AFreeRectsControl::CurrentItemByAbsoluteId(std::uint64_t id, bool scroll)
{
    ChangeCurrent(FindCacheItemByAbsoluteId(id), false, false, scroll);
}

GT::CRectT<long> AFreeRectsControl::GetMotionRect(const CMotionInfo& motion, const AModelItem** modelItem)
{
    // The none rect, and a null model item, when the motion item is gone.
    const AItem* item = FindCacheItemByAbsoluteId(motion.mModelItemId);
    if (item == nullptr) {
        if (modelItem != nullptr) {
            *modelItem = nullptr;
        }
        return U::NoneRect();
    }
    if (modelItem != nullptr) {
        *modelItem = AModelItem::FindModelItem(mModelItems, item->GetAbsoluteId());
    }
    ACache* cache = Cache();
    GT::CRectT<long> rect = cache->GetProhibitionMotionRect(
        motion, *item, cache->GetItemArea(motion.mPressPoint, item, nullptr), false, false, false);
    if (U::IsNone(rect)) {
        return rect;
    }
    // A rect with no width or height is widened to one unit, e.g. left 30 and right 30 becomes 30
    // to 31.
    if (rect.right <= rect.left) {
        rect.right = rect.left + 1;
    }
    if (rect.bottom <= rect.top) {
        rect.bottom = rect.top + 1;
    }
    return rect;
}

// --- Keys ------------------------------------------------------------------------------------

bool AFreeRectsControl::HandleKey(CZulKeyInfo* info)
{
    if (CZulControl::HandleKey(info)) {
        return true;
    }
    // Escape is also offered to the drag operator, which broadcasts a cancel.
    if (mEnableItemDrag) {
        mDragDropOperator.KeyOperation(info);
    }
    // Only shift alone extends; other modifier sets replace the selection.
    const bool extend = info->mModifiers == 1;
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->HandleKey(info);
    }
    DisableItemsTip();
    bool result = false;
    ACache* cache = Cache();
    if (info->mType == CZulKeyInfo::TypeDown && cache != nullptr) {
        // During a gesture every key-down is consumed, but only Escape acts: it cancels the
        // gesture through MouseOperateReleaseSub, dropping the drag ids, and brings the current
        // item back into view.
        result = mMotion.IsActiveGesture();
        if (!result || info->mKeyCode == CZulKeyInfo::KeyEscape) {
            switch (info->mKeyCode) {
            case CZulKeyInfo::KeyHome:
            case CZulKeyInfo::KeyEnd:
                // Home and End move current to the item GetNextItemByKey gives, extending over the
                // bounding rect with shift.
                if (const AItem* next = GetNextItemByKey(info->mKeyCode, cache->GetCurrentItem())) {
                    if (extend && cache->GetCurrentItem() != nullptr) {
                        ExtendSelect(cache->GetCurrentItem()->GetRect(), next->GetRect());
                    }
                    ChangeCurrent(next, true, !extend, true);
                    FireRedraw(nullptr);
                    result = true;
                }
                break;
            case CZulKeyInfo::KeyEscape:
                TRACE("<%#x>AFreeRectsControl [ESC] key \n", this);
                MouseOperateReleaseSub(true, nullptr, false);
                ScrollToVisibleCurrent({0, 0});
                break;
            case CZulKeyInfo::KeyDelete: {
                TRACE("<%#x>AFreeRectsControl [DEL] key \n", this);
                std::vector<std::uint64_t> ids;
                cache->GetSelectedAbsoluteIds(ids);
                // Delete reaches the hook only with a selection, and the hook's result becomes the
                // result.
                if (!ids.empty()) {
                    result = HandleDelKeyDelete(ids);
                }
                break;
            }
            default:
                break;
            }
        }
    }
    // The key operator still sees the record, and its true wins.
    if (mKeyOperator != nullptr && mKeyOperator->HandleKey(info)) {
        return true;
    }
    return result;
}

AFreeRectsControl::CKeyOperator::CKeyOperator(AFreeRectsControl& control) : CZulKeyOperator(control), mFreeRects(&control)
{
}

bool AFreeRectsControl::CKeyOperator::HandleKey(CZulKeyInfo* info)
{
    // Unlike in the control, modifiers are tested as bits here, so shift and command can be set
    // together.
    const bool shift = (info->mModifiers & 1) != 0;
    const bool command = (info->mModifiers & 2) != 0;
    // Records other than key-down and type 3 end the walk for their key; a command walk that was
    // repeating pushes view updates first.
    if (info->mType != CZulKeyInfo::TypeDown && info->mType != 3) {
        if (mRepeatKey != 0 && mCommand) {
            U::UpdateViewAndClearModify(nullptr);
        }
        ResetRepeatChar(*info);
        return false;
    }
    mShift = shift;
    mCommand = command;
    const int key = info->mKeyCode;
    // Outside a gesture a key in the Home to End range becomes the repeat key: without modifiers
    // any of them, with shift alone those from Up to PageDown, with command alone those from Up to
    // Right; with both, none.
    if (!mFreeRects->mMotion.IsActiveGesture() && key >= CZulKeyInfo::KeyHome && key <= CZulKeyInfo::KeyEnd) {
        bool repeats = false;
        if (!shift && !command) {
            repeats = true;
        } else if (shift && !command) {
            repeats = key >= CZulKeyInfo::KeyUp && key <= CZulKeyInfo::KeyPageDown;
        } else if (command && !shift) {
            repeats = key >= CZulKeyInfo::KeyUp && key <= CZulKeyInfo::KeyRight;
        }
        if (repeats) {
            mRepeatKey = key;
        }
    }
    // Keys that are not the repeat key are left to others.
    if (key != mRepeatKey) {
        return false;
    }
    // Only a key-down takes a first step and starts the first-repeat wait; a type 3 record of the
    // repeat key is consumed without a step.
    if (info->mType == CZulKeyInfo::TypeDown) {
        RepeatOperation();
        SetTimeCounter(TimerFirstRepeat);
    }
    return true;
}

void AFreeRectsControl::CKeyOperator::ResetRepeatChar(const CZulKeyInfo& info)
{
    if (info.mKeyCode == mRepeatKey) {
        StopRepeat();
    }
}

void AFreeRectsControl::CKeyOperator::StopRepeat()
{
    mRepeatKey = 0;
    mShift = false;
    mCommand = false;
}

void AFreeRectsControl::CKeyOperator::RepeatOperation()
{
    AFreeRectsControl& control = *mFreeRects;
    ACache* cache = control.Cache();
    // Only keys from Up to Right step; any other repeat key does nothing here.
    if (cache == nullptr || control.mMotion.IsActiveGesture() || mRepeatKey < CZulKeyInfo::KeyUp ||
        mRepeatKey > CZulKeyInfo::KeyRight) {
        return;
    }
    const AItem* current = cache->GetCurrentItem();
    const AItem* next = control.GetNextItemByKey(mRepeatKey, current);
    if (next == nullptr) {
        return;
    }
    if (mShift && current != nullptr) {
        control.ExtendSelect(current->GetRect(), next->GetRect());
    }
    control.ChangeCurrent(next, true, !mShift, true);
    control.FireRedraw(nullptr);
}

bool AFreeRectsControl::CKeyOperator::HandleTimer(CZulTimerInfo*)
{
    // Each timeout while active takes a step and rearms with the shorter repeat wait; the tick is
    // never consumed.
    if (mFreeRects->IsActive() && IsTimeout() && mRepeatKey != 0) {
        RepeatOperation();
        SetTimeCounter(TimerRepeat);
    }
    return false;
}

void AFreeRectsControl::CKeyOperator::Activate(bool active)
{
    // A key-up that goes to another view would leave the walk running.
    if (!active) {
        StopRepeat();
    }
    // Either way the timer restarts with the focus wait.
    SetTimeCounter(TimerFocus);
}

long AFreeRectsControl::CKeyOperator::GetIndexRange() const
{
    const CZulValue* value = mFreeRects->Value(-1);
    // 0 without a value or its spec.
    return value != nullptr && value->Spec() != nullptr ? value->Spec()->GetIndexRange() : 0;
}

void AFreeRectsControl::CKeyOperator::SetTimeCounter(int state)
{
    // One timer in slot 0; TimerRemove stops it and other states are ignored.
    if (state >= TimerFocus && state <= TimerRepeat) {
        mTimers.Set(0, sTimeouts[state]);
    } else if (state == TimerRemove) {
        mTimers.Remove(0);
    }
}

bool AFreeRectsControl::CKeyOperator::IsTimeout() const
{
    return mTimers.IsTimeout(0);
}

// --- Scrolling -------------------------------------------------------------------------------

bool AFreeRectsControl::WriteScrollAxis(CZulValue* lower, CZulValue* upper, CZulValue* rangeLower,
                                        CZulValue* rangeUpper, long contents, long visible, long area, long unit,
                                        bool writeRange)
{
    // An axis without a current lower value, or with a unit of 0 or less, is not written.
    if (lower == nullptr || unit <= 0) {
        return false;
    }
    // Example: contents 1050, visible 200, area 300 and unit 20 give a total of 53 (rounded up),
    // position 10 and page 15, so the range becomes 0 to 53 and the current values 10 and 25.
    const long total = U::RoundUpDivide(contents, unit);
    const long position = visible / unit;
    const long page = area / unit;
    // While the flag is set UpdateScroll returns at once, so notices raised by these writes do not
    // write again.
    U::CFlagScope updating(mInScrollUpdate);
    if (writeRange) {
        U::ModifyIntegerValue(rangeLower, 0);
        U::ModifyIntegerValue(rangeUpper, total);
    }
    U::ModifyIntegerValue(lower, position);
    U::ModifyIntegerValue(upper, position + page);
    return true;
}

void AFreeRectsControl::UpdateScroll(bool writeRange, bool updateViews)
{
    const ACache* cache = Cache();
    if (cache == nullptr || mInScrollUpdate) {
        return;
    }
    // Each bound axis is written on its own: a control with only horizontal values bound
    // still moves its scroll bar.
    const GT::CRectT<long>& list = cache->GetAreaRect(ACache::CONTROL_AREA_LIST);
    WriteScrollAxis(mVCurrentRangeLower, mVCurrentRangeUpper, mVScrollRangeLower, mVScrollRangeUpper,
                    cache->GetContentsHeight(), cache->GetVisibleTop(), Height(list), mVerticalScrollUnit, writeRange);
    WriteScrollAxis(mHCurrentRangeLower, mHCurrentRangeUpper, mHScrollRangeLower, mHScrollRangeUpper,
                    cache->GetContentsWidth(), cache->GetVisibleLeft(), Width(list), mHorizontalScrollUnit,
                    writeRange);
    if (updateViews) {
        U::CFlagScope updating(mInContentsUpdate);
        U::UpdateViewAndClearModify(nullptr);
    }
}

bool AFreeRectsControl::ScrollToVisible(GT::CRectT<long> rect, bool redraw, long interval, bool checkVisible,
                                        bool fixHorizontal, bool fixVertical)
{
    ACache* cache = Cache();
    if (cache == nullptr) {
        return false;
    }
    const std::int64_t now = CZulTimeCounter::GetCurrentTime();
    // A call within interval of the last one scrolls nothing. The time is stored before the
    // none-rect check, so a none rect still restarts the interval.
    if (interval != 0 && now - mLastScrollTime < interval) {
        return false;
    }
    mLastScrollTime = now;
    if (U::IsNone(rect)) {
        return false;
    }
    const long maxLeft = cache->GetMaxVisibleLeft();
    const long maxTop = cache->GetMaxVisibleTop();
    // right and bottom are the last covered coordinates.
    const long right = rect.right - 1;
    const long bottom = rect.bottom - 1;
    const GT::CRectT<long>& list = cache->GetAreaRect(ACache::CONTROL_AREA_LIST);
    const long w = Width(list);
    const long h = Height(list);
    const long oldLeft = cache->GetVisibleLeft();
    const long oldTop = cache->GetVisibleTop();
    const GT::CRectT<long> window(oldLeft, oldTop, oldLeft + w, oldTop + h);
    const bool visible = IsInside(window, {rect.left, rect.top}) && IsInside(window, {right, bottom});
    // With checkVisible a fully visible rect leaves the position alone. Horizontally, without
    // checkVisible the left edge always aligns; with it, a rect left of the view aligns its left
    // edge and one past the right aligns its right edge plus one scroll unit. Example: list width
    // 200, view at 0, rect 250 to 300: right 299 gives a new left of 99 plus the unit.
    if (!(checkVisible && visible)) {
        if (!fixHorizontal) {
            if (!checkVisible || rect.left < oldLeft) {
                cache->SetVisibleLeft(std::clamp(rect.left, 0L, maxLeft));
            } else if (right >= oldLeft + w) {
                cache->SetVisibleLeft(std::clamp(right - w, 0L, maxLeft) + mHorizontalScrollUnit);
            }
        }
        // Vertically only the rect's position decides, whether checkVisible is set or not.
        if (!fixVertical) {
            if (rect.top < oldTop) {
                cache->SetVisibleTop(std::clamp(rect.top, 0L, maxTop));
            } else if (bottom >= oldTop + h) {
                cache->SetVisibleTop(std::clamp(bottom - h, 0L, maxTop) + mVerticalScrollUnit);
            }
        }
    }
    if (redraw) {
        FireRedraw(nullptr);
    }
    // True only when the position changed; then the bound current values and views are updated,
    // the range values untouched.
    if (cache->GetVisibleLeft() != oldLeft || cache->GetVisibleTop() != oldTop) {
        UpdateScroll(false, true);
        return true;
    }
    return false;
}

bool AFreeRectsControl::ScrollToVisibleCurrent(GT::CPointT<long> margin)
{
    const ACache* cache = Cache();
    const AItem* current = cache != nullptr ? cache->GetCurrentItem() : nullptr;
    // No current item, or one narrower or lower than 1, scrolls nothing.
    if (current == nullptr || Width(current->GetRect()) < 1 || Height(current->GetRect()) < 1) {
        return false;
    }
    const GT::CRectT<long>& list = cache->GetAreaRect(ACache::CONTROL_AREA_LIST);
    // The room is the list size minus the contents margin on the right or bottom.
    const long availableW = Width(list) - cache->GetContentsMarginRight();
    const long availableH = Height(list) - cache->GetContentsMarginBottom();
    const GT::CRectT<long>& r = current->GetRect();
    // An item that fits is shown whole; a larger one is cut to a slice of the room, from its start
    // when margin is smaller than the room, otherwise ending margin past its start. Example: top
    // 100, bottom 600, room 300: margin 0 gives 100 to 400, margin 350 gives 150 to 450.
    const auto cut = [](long low, long high, long available, long margin, long& outLow, long& outHigh) {
        outLow = low;
        outHigh = high;
        if (high - low <= available) {
            return;
        }
        if (margin >= available) {
            outLow = low + margin - available;
            outHigh = low + margin;
        } else {
            outHigh = low + available;
        }
    };
    GT::CRectT<long> target;
    cut(r.left, r.right, availableW, margin.x, target.left, target.right);
    cut(r.top, r.bottom, availableH, margin.y, target.top, target.bottom);
    return ScrollToVisible(target, false, 0, true, false, false);
}

void AFreeRectsControl::HoldingScroll(const GT::CPointT<long>& point, const CMotionInfo&)
{
    ACache* cache = Cache();
    // Autoscroll works only within 10 units around the control.
    const GT::CRectT<long> grown(mRect.left - 10, mRect.top - 10, mRect.right + 10, mRect.bottom + 10);
    if (cache == nullptr || !IsInside(grown, point)) {
        return;
    }
    GT::CPointT<long> c = ToContents(point);
    // Each step is the scroll unit or the contents margin, whichever is larger; a point past a
    // visible edge is pushed one step further out. Example: visible top 0, list height 300, unit
    // 20, margin 0 and contents y 310 give a target from 320 to 340.
    const long stepX = std::max(mHorizontalScrollUnit, cache->GetContentsMarginRight());
    const long stepY = std::max(mVerticalScrollUnit, cache->GetContentsMarginBottom());
    const GT::CRectT<long>& list = cache->GetAreaRect(ACache::CONTROL_AREA_LIST);
    if (c.x < cache->GetVisibleLeft()) {
        c.x = cache->GetVisibleLeft() - stepX;
    } else if (c.x > cache->GetVisibleLeft() + Width(list)) {
        c.x = cache->GetVisibleLeft() + Width(list) + stepX;
    }
    if (c.y < cache->GetVisibleTop()) {
        c.y = cache->GetVisibleTop() - stepY;
    } else if (c.y > cache->GetVisibleTop() + Height(list)) {
        c.y = cache->GetVisibleTop() + Height(list) + stepY;
    }
    // The 50 interval limits how often holding scrolls.
    ScrollToVisible({c.x, c.y, c.x + stepX, c.y + stepY}, false, 50, true, false, false);
}

bool AFreeRectsControl::HandleWheel(CZulWheelInfo* info)
{
    if (CZulControl::HandleWheel(info)) {
        return true;
    }
    ACache* cache = Cache();
    // mHorizontal 0 means vertical and 1 horizontal; any other value is not handled.
    if (cache == nullptr || (info->mHorizontal != 0 && info->mHorizontal != 1)) {
        return false;
    }
    const bool vertical = info->mHorizontal == 0;
    const GT::CPointT<long> p = info->GetPoint();
    const auto in = [cache, &p](ACache::EControlArea area) { return IsInside(cache->GetAreaRect(area), p); };
    // While captured the wheel scrolls anywhere; otherwise only over the list or the embankments
    // along the scrolled axis.
    const bool over = IsCaptured() || in(ACache::CONTROL_AREA_LIST) ||
                      (vertical && (in(ACache::CONTROL_AREA_LEFT) || in(ACache::CONTROL_AREA_RIGHT))) ||
                      (!vertical && (in(ACache::CONTROL_AREA_TOP) || in(ACache::CONTROL_AREA_BOTTOM)));
    if (!over) {
        return false;
    }
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->HandleWheel(info);
    }
    // Example: delta 2500 truncates to 2 steps, so a unit of 20 moves the view back 40, kept
    // between 0 and the maximum; delta 999 gives 0 steps yet the record is still consumed. Both
    // axes move by mVerticalScrollUnit.
    const long steps = static_cast<long>(info->mDelta / 1000.0);
    const long amount = steps * mVerticalScrollUnit;
    if (vertical) {
        cache->SetVisibleTop(std::clamp(cache->GetVisibleTop() - amount, 0L, cache->GetMaxVisibleTop()));
    } else {
        cache->SetVisibleLeft(std::clamp(cache->GetVisibleLeft() - amount, 0L, cache->GetMaxVisibleLeft()));
    }
    UpdateScroll(false, true);
    return true;
}

// --- Timer, activation, values ---------------------------------------------------------------

bool AFreeRectsControl::HandleTimer(CZulTimerInfo* info)
{
    // mInTimer makes Activate ignore deactivation for the rest of the tick.
    U::CFlagScope ticking(mInTimer);
    if (CZulControl::HandleTimer(info)) {
        return true;
    }
    // The key operator never consumes a tick, so the tip bar also gets it unless the base class
    // did.
    if (mKeyOperator != nullptr && mKeyOperator->HandleTimer(info)) {
        return true;
    }
    if (mTipBarOperator != nullptr) {
        mTipBarOperator->HandleTimer(info);
    }
    return false;
}

void AFreeRectsControl::Activate(bool active)
{
    if (!active && mInTimer) {
        return;
    }
    CZulControl::Activate(active);
    if (!active) {
        // Losing activation cancels any gesture but keeps the drag ids.
        MouseOperateReleaseSub(true, nullptr, true);
    }
    if (mKeyOperator != nullptr) {
        mKeyOperator->Activate(active);
    }
    if (!active && mTipBarOperator != nullptr) {
        mTipBarOperator->Activate(false);
    }
}

bool AFreeRectsControl::Update(const std::vector<CZulValue*>& values)
{
    const bool changed = CZulControl::Update(values);
    RedrawTips();
    // With a bound axis, a nonzero activate value is a one-shot request: it is set back to 0 and
    // the control activates.
    if ((mVCurrentRangeLower != nullptr || mHCurrentRangeLower != nullptr) && mActivateValue != nullptr &&
        mActivateValue->GetInteger() != 0) {
        mActivateValue->SetIntegerDirect(0);
        Activate(true);
    }
    return changed;
}

// --- In-place editing ------------------------------------------------------------------------

bool AFreeRectsControl::DoPopupEdit(std::string& text, const std::string& initial, GT::CRectT<long> rect)
{
    ACache* cache = Cache();
    CZulPopupEdit* editor = PopupEdit();
    auto* root = dynamic_cast<CZulRootPanel*>(GetRootPanel());
    // Editing needs a text writer, a popup editor and a root panel.
    if (cache == nullptr || cache->GetTextWriter() == nullptr || editor == nullptr || root == nullptr) {
        return false;
    }
    DisableItemsTip();
    sDraggingInfo.mIds.clear();
    // A none rect edits over the whole control; the rect is scrolled into view first so the editor
    // appears where the text is.
    const GT::CRectT<long> contents = cache->ControlToContents(U::IsNone(rect) ? mRect : rect);
    ScrollToVisible(contents, false, 0, true, false, false);
    const GT::CRectT<long> shown = cache->ContentsToControl(contents);
    // The editor runs a nested loop: timer ticks and notices may rebuild the cache meanwhile,
    // so nothing here holds a cache item across it.
    CZulTextWriter* writer = cache->GetTextWriter();
    // Activating before and after the popup keeps the control active across the editor's loop.
    Activate(true);
    const bool accepted = editor->Popup(*root, shown, text, initial, *writer);
    Activate(true);
    return accepted;
}

// --- Item tips -------------------------------------------------------------------------------

AFreeRectsControl::CItemTipBarOperator::CItemTipBarOperator(AFreeRectsControl& control)
    : CTipBarOperator(control), mFreeRects(control)
{
}

void AFreeRectsControl::CItemTipBarOperator::Activate(bool active)
{
    // Tips turn on only while hovering an item body.
    CTipBarOperator::Activate(active && mFreeRects.mMotion.mState == MOTION_OVER_BODY);
}

void AFreeRectsControl::CItemTipBarOperator::Update()
{
    CZulTipBar* tipBar = CZulView::sViewManager != nullptr ? CZulView::sViewManager->GetTipBar() : nullptr;
    if (tipBar == nullptr || !mFreeRects.IsActive()) {
        return;
    }
    std::vector<std::string> lines;
    // Each item adds its lines, with "--" between items.
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        if (i != 0) {
            lines.push_back("--");
        }
        mItems[i]->MakeTipbarTexts(lines);
    }
    tipBar->SetTexts(lines);
}

void AFreeRectsControl::CItemTipBarOperator::EnableItemsTip(const std::vector<const AItem*>& items,
                                                            const CZulMouseInfo* info)
{
    mItems = items;
    Setup(info);
    Activate(true);
}

void AFreeRectsControl::CItemTipBarOperator::DisableItemsTip()
{
    Activate(false);
    // Dropping the items keeps cache pointers that a rebuild may replace out of later updates.
    mItems.clear();
}
