/*
 * Runs drag and drop for one script view. As a source it watches mouse records after a press,
 * waits for the pointer to leave a dead zone, then sends dragging-over and dropped records to the
 * root panel. As a target it decodes the records that reach it and asks its IHandler whether and
 * what to drop. Payload text carries the source's prefix and the serial of a CItemIds, found
 * through a registry that each list joins on construction and leaves on destruction. Create sets
 * the view and handler that each operation checks first; Destroy, also run by the destructor,
 * clears them.
 */
#include "General/Com/Controls/DragDropOperator.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulView.h"
#include "Library/GT/Com/Trace.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

namespace {

const std::string& FileDropType()
{
    static const std::string sText = "file:";
    return sText;
}

const std::string& PrefixDelimiter()
{
    static const std::string sText = ":";
    return sText;
}

const std::string& ContentsSeparator()
{
    static const std::string sText = "/";
    return sText;
}

const std::string& UnknownPrefix()
{
    static const std::string sText = "<unknown>:";
    return sText;
}

// Every live CItemIds by serial: the constructors add the object, the destructor removes it, and
// Find reads it, so a serial never leads to a destroyed list.
std::map<std::uint64_t, const CDragDropOperator::CItemIds*>& LiveItemIds()
{
    static std::map<std::uint64_t, const CDragDropOperator::CItemIds*> sLists;
    return sLists;
}

// The first serial handed out is 1, so 0 never names a list; EncodeDropObject writes 0 for a drag
// without items and DecodeDropObject rejects any number up to 0.
std::uint64_t NextSerial()
{
    static std::uint64_t sSerial = 0;
    return ++sSerial;
}

} // namespace

std::vector<CDragDropOperator::IHandler*> CDragDropOperator::sHandlers;

CDragDropOperator::CItemIds::CItemIds() : mSerial(NextSerial())
{
    LiveItemIds()[mSerial] = this;
}

// A copy is a separate object, so it registers under a fresh serial; a payload encoded for the
// original still finds only the original.
CDragDropOperator::CItemIds::CItemIds(const CItemIds& other) : std::vector<std::uint64_t>(other), mSerial(NextSerial())
{
    LiveItemIds()[mSerial] = this;
}

CDragDropOperator::CItemIds& CDragDropOperator::CItemIds::operator=(const CItemIds& other)
{
    // Only the ids are copied: the object keeps its own serial, so its registry entry stays right
    // and payloads naming either list keep their meaning.
    std::vector<std::uint64_t>::operator=(other);
    return *this;
}

CDragDropOperator::CItemIds::~CItemIds()
{
    LiveItemIds().erase(mSerial);
}

const CDragDropOperator::CItemIds* CDragDropOperator::CItemIds::Find(std::uint64_t serial)
{
    const auto it = LiveItemIds().find(serial);
    return it != LiveItemIds().end() ? it->second : nullptr;
}

CDragDropOperator::CDragDropOperator(bool dragEnabled, bool dropEnabled, const std::string& prefix)
    : mPrefix(prefix), mDragEnabled(dragEnabled), mDropEnabled(dropEnabled)
{
    // The prefix ends in ":" unless it is empty: "list" becomes "list:", and "list:" stays as it
    // is. An empty prefix never matches a payload as its own.
    if (!mPrefix.empty() && mPrefix.back() != ':') {
        mPrefix += PrefixDelimiter();
    }
}

CDragDropOperator::~CDragDropOperator()
{
    Destroy();
}

void CDragDropOperator::ResetCursor()
{
    CZulCursor::Cursor()->ResetCursor();
}

void CDragDropOperator::ChangeCursor(const GT::CPointT<long>& point, CZulCursor::EType inside,
                                     CZulCursor::EType outside)
{
    if (mView == nullptr) {
        return;
    }
    CZulCursor::Cursor()->SetCursor(IsInside(mView->GetRect(), point) ? inside : outside, *mView);
}

bool CDragDropOperator::Create(CZulView& view, IHandler& handler)
{
    mView = &view;
    mHandler = &handler;
    // Each Create adds the handler to the shared list, and each Dispose call takes out one
    // matching entry.
    sHandlers.push_back(&handler);
    return true;
}

void CDragDropOperator::Destroy()
{
    Dispose(mHandler);
    mView = nullptr;
    mHandler = nullptr;
    mTakeOffView = nullptr;
}

void CDragDropOperator::Dispose(IHandler* handler)
{
    const auto it = std::find(sHandlers.begin(), sHandlers.end(), handler);
    if (it != sHandlers.end()) {
        sHandlers.erase(it);
    }
}

void CDragDropOperator::Begin()
{
    // A second Begin during a drag changes nothing; an inactive view is activated before it is
    // marked as dragging.
    if (mView == nullptr || mView->IsDragging()) {
        return;
    }
    if (!mView->IsActive()) {
        mView->Activate(true);
    }
    mView->SetDragging(true);
}

void CDragDropOperator::SetCursorTypes(CZulCursor::EType sourceInside, CZulCursor::EType sourceOutside,
                                       CZulCursor::EType targetInside, CZulCursor::EType targetOutside)
{
    mSourceInside = sourceInside;
    mSourceOutside = sourceOutside;
    mTargetInside = targetInside;
    mTargetOutside = targetOutside;
}

const GT::CPointT<long>& CDragDropOperator::NullPoint()
{
    static const GT::CPointT<long> sPoint(0, 0);
    return sPoint;
}

void CDragDropOperator::Send(int type, const GT::CPointT<long>& point, const std::string& text)
{
    CZulDragDropInfo record;
    record.mType = type;
    record.mPoint = point;
    record.mModifiers = 0;
    record.mText = text;
    record.mFlag = 1;
    // The record goes to the root panel rather than to this view, so a target elsewhere in the
    // window can receive it; mView must be set.
    mView->GetRootPanel()->HandleDragDrop(&record);
}

bool CDragDropOperator::MouseOperation(CZulMouseInfo* info)
{
    if (mView == nullptr || mHandler == nullptr || !mView->IsDragging()) {
        return false;
    }
    const GT::CPointT<long> p = info->GetPoint();
    // A release ends the drag: the cursor and dragging mark are cleared first, and a drop record
    // goes out only when the release point lies outside the owning view, so releasing over the
    // source drops nothing and the handler gets DdoDragEnd with false.
    if (info->mType == CZulMouseInfo::TypeRelease) {
        ResetCursor();
        mView->SetDragging(false);
        bool dropped = false;
        // A handler may end the owner while the record travels; keep what we need.
        IHandler* handler = mHandler;
        if (mView != nullptr && !IsInside(mView->GetRect(), p)) {
            std::string text;
            EncodeDropObject(text, handler->DdoDragGetItems(info));
            Send(CZulDragDropInfo::TypeDropped, p, text);
            dropped = true;
        }
        handler->DdoDragEnd(info, dropped);
        ClearDragInfo();
        return dropped;
    }
    // Any record other than a move or release tells the handler the drag ended without a drop; the
    // take-off state is left for ClearDragInfo.
    if (info->mType != CZulMouseInfo::TypeMove) {
        mHandler->DdoDragEnd(info, false);
        return false;
    }
    // A press point equal to (0, 0) means none is recorded yet, so the first move after
    // ClearDragInfo becomes the press point.
    if (mPressPoint == NullPoint()) {
        mPressPoint = p;
        mTakeOffView = nullptr;
    }
    if (mTakeOffView == nullptr) {
        // With the default distance of 10 and a press at (100, 50), a move to (105, 58) stays in
        // the dead zone and is consumed; a move to (111, 50) takes off.
        if (IsDragTakeOffDistance(mPressPoint, p)) {
            mBeginPending = true;
            mTakeOffView = mView;
        }
        if (mTakeOffView == nullptr) {
            return true;
        }
    }
    // Outside the root panel the cursor is reset and the move is consumed, but no record is sent.
    if (!IsInside(mView->GetRootPanel()->GetRect(), p)) {
        ResetCursor();
        return true;
    }
    if (!mDragEnabled) {
        return false;
    }
    ChangeCursor(p, mSourceInside, mSourceOutside);
    // DdoDragBegin runs once per drag, on the first taken-off move that is inside the root panel
    // while dragging is enabled.
    if (mBeginPending) {
        mBeginPending = false;
        mHandler->DdoDragBegin(info, true);
    }
    // Items are asked for and encoded again on every move, so the payload follows the handler's
    // current list.
    std::string text;
    EncodeDropObject(text, mHandler->DdoDragGetItems(info));
    Send(CZulDragDropInfo::TypeDraggingOver, p, text);
    return true;
}

bool CDragDropOperator::KeyOperation(CZulKeyInfo* info)
{
    if (mView == nullptr || mHandler == nullptr || info->mType != CZulKeyInfo::TypeDown ||
        info->mKeyCode != CZulKeyInfo::KeyEscape) {
        return false;
    }
    // Escape only clears the take-off state here; an operator whose DragDropOperation receives the
    // cancelled record clears its dragging mark and calls DdoDragEnd.
    ClearDragInfo();
    Send(CZulDragDropInfo::TypeCancelled, NullPoint(), std::string());
    return true;
}

bool CDragDropOperator::IsOwnPayload(const std::string& text) const
{
    // An operator whose prefix is empty or the "<unknown>:" marker never claims a payload;
    // otherwise any text starting with its prefix is its own.
    return mPrefix != UnknownPrefix() && !mPrefix.empty() && text.compare(0, mPrefix.size(), mPrefix) == 0;
}

CDragDropOperator::IHandler::CInfo CDragDropOperator::MakeInfo(const std::string& text) const
{
    IHandler::CInfo info;
    // Example: "file:/a" gives prefix "file" and, being foreign, mIsFile true; text with no colon
    // gives an empty prefix and mIsFile false. An own payload leaves mIsFile false and carries the
    // decoded list.
    const std::size_t colon = text.find(':');
    info.mPrefix = colon != std::string::npos ? text.substr(0, colon) : std::string();
    if (IsOwnPayload(text)) {
        DecodeDropObject(text, &info.mItems);
    } else {
        info.mIsFile = info.mPrefix + PrefixDelimiter() == FileDropType();
    }
    return info;
}

bool CDragDropOperator::DragDropOperation(CZulDragDropInfo* info)
{
    if (mView == nullptr || mHandler == nullptr) {
        return false;
    }
    // A cancel is acted on wherever the point lies, and returns false, leaving the record
    // unconsumed.
    if (info->mType == CZulDragDropInfo::TypeCancelled) {
        TRACE("CZulDragDropInfo::eventCanceled: \n");
        ResetCursor();
        mView->SetDragging(false);
        mHandler->DdoDragEnd(nullptr, false);
        return false;
    }
    const GT::CPointT<long> p = info->GetPoint();
    if (!IsInside(mView->GetRect(), p)) {
        return false;
    }
    const std::string text = info->mText;
    const IHandler::CInfo payload = MakeInfo(text);
    if (info->mType == CZulDragDropInfo::TypeDropped) {
        if (!mDropEnabled) {
            return false;
        }
        ResetCursor();
        // An own payload that names no live list carries nothing to drop.
        const bool offer = !IsOwnPayload(text) || payload.mItems != nullptr;
        if (offer && mHandler->DdoIsDraggingEnable(text, payload)) {
            mHandler->DdoDropedItem(text, payload);
        }
        // A drop inside the view is consumed even when the handler declines it or it names no live
        // list.
        return true;
    }
    if (info->mType == CZulDragDropInfo::TypeDraggingOver) {
        if (!mDropEnabled) {
            return false;
        }
        // Both overloads must accept: one judges the point, the other the payload text.
        if (mHandler->DdoIsDraggingEnable(p, payload) && mHandler->DdoIsDraggingEnable(text, payload)) {
            ChangeCursor(p, mTargetInside, mTargetOutside);
            return true;
        }
        return false;
    }
    return false;
}

void CDragDropOperator::EncodeDropObject(std::string& text, const CItemIds* items) const
{
    // Example: prefix "list:" and a list with serial 7 give "list:7/"; no list gives "list:0/".
    text = mPrefix + std::to_string(items != nullptr ? items->GetSerial() : 0) + ContentsSeparator();
}

void CDragDropOperator::DecodeDropObject(const std::string& text, const CItemIds** items) const
{
    *items = nullptr;
    // Reads the leading decimal number between the prefix and the first "/" after it. "list:7/"
    // looks up serial 7; "list:/", "list:-3/", "list:0/" and "list:7" with no "/" all leave items
    // null.
    if (text.compare(0, mPrefix.size(), mPrefix) != 0) {
        return;
    }
    const std::size_t start = mPrefix.size();
    const std::size_t end = text.find(ContentsSeparator(), start);
    if (end == std::string::npos) {
        return;
    }
    long long number = 0;
    const char* first = text.data() + start;
    const auto [next, error] = std::from_chars(first, text.data() + end, number);
    if (error != std::errc() || next == first || number <= 0) {
        return;
    }
    *items = CItemIds::Find(static_cast<std::uint64_t>(number));
}

bool CDragDropOperator::IsDragTakeOffDistance(const GT::CPointT<long>& a, const GT::CPointT<long>& b) const
{
    // Either axis must move strictly more than the distance; a move of exactly 10 on both axes
    // stays inside the dead zone.
    return std::labs(a.x - b.x) > mTakeOffDistance || std::labs(a.y - b.y) > mTakeOffDistance;
}

void CDragDropOperator::ClearDragInfo()
{
    mTakeOffView = nullptr;
    // Putting back the (0, 0) marker makes the next move record a new press point.
    mPressPoint = NullPoint();
    mBeginPending = false;
}
