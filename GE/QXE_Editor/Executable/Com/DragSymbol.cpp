/*
 * The pattern drag symbol's control. It loads a state bitmap from "bitmapRef", sizes itself to one
 * state of that bitmap, and hands mouse, key and drag-drop input to a CDragDropOperator, which
 * calls back DdoDragBegin and DdoDragEnd. Press, drag and item ids live in the class-wide
 * sDraggingInfo, so all instances share one drag. Listeners in IListener::sListeners hear
 * eDragBegin and eDragEnd through Fire. Release, deactivation, EndDrag and destruction each clear
 * that shared state. UpdateCache compares the three edit values with the model's working copies
 * and asks the model to resync when any of them disagree.
 */
#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "GE/Zul/Control/ZulCursor.h"
#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Com/Trace.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>

namespace {

// Turns the header's int cursor constants into the enum that SetCursor takes.
CZulCursor::EType Kind(int kind)
{
    return static_cast<CZulCursor::EType>(kind);
}

} // namespace

// There is one listener list and one drag state for the whole program; they are not per control.
std::vector<CDragSymbol::IListener*> CDragSymbol::IListener::sListeners;
CDragSymbol::SDraggingInfo CDragSymbol::sDraggingInfo;

// Each listener joins on construction. Copying is deleted, so the list never holds the address of
// a copy.
CDragSymbol::IListener::IListener()
{
    sListeners.push_back(this);
}

// Leaving on destruction keeps Fire from calling a destroyed listener. An address not in the list
// is ignored.
CDragSymbol::IListener::~IListener()
{
    const auto it = std::find(sListeners.begin(), sListeners.end(), this);
    if (it != sListeners.end()) {
        sListeners.erase(it);
    }
}

void CDragSymbol::IListener::Fire(EEvent event)
{
    // A listener may go away while it is told; walk a copy and ask the list again.
    const std::vector<IListener*> listeners = sListeners;
    for (IListener* listener : listeners) {
        if (std::find(sListeners.begin(), sListeners.end(), listener) != sListeners.end()) {
            listener->Handle(event);
        }
    }
}

const std::string& CDragSymbol::DragPrefix()
{
    static const std::string sPrefix = "dragPattern";
    return sPrefix;
}

const std::string& CDragSymbol::Type()
{
    static const std::string sType = "dragSymbol";
    return sType;
}

CDragSymbol::CDragSymbol() : mDragDropOperator(true, false, DragPrefix())
{
    // The take-off distance is set to 0 before Create hands the operator this control as view and
    // handler.
    mDragDropOperator.SetTakeOffDistance(0);
}

CDragSymbol::~CDragSymbol()
{
    // A symbol destroyed mid-press or mid-drag resets the shared state and announces the end, so
    // listeners do not stay in drag mode.
    if (sDraggingInfo.mPressed || sDraggingInfo.mDragging) {
        sDraggingInfo.mPressed = false;
        sDraggingInfo.mDragging = false;
        sDraggingInfo.mIds.clear();
        IListener::Fire(IListener::eDragEnd);
    }
}

bool CDragSymbol::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    const std::string name = GetAbsoluteName();
    CZulResourceManager* resources = GetResourceManager();
    // Each "bitmapRef" is looked up and erased, and the last one found wins. An unknown name stops
    // here with a report.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName != "bitmapRef") {
            ++it;
            continue;
        }
        mBitmap = resources != nullptr ? resources->FindBitmap(it->mContent) : nullptr;
        if (mBitmap == nullptr) {
            return Report(GT::FormatString("%s is invalid for %s. : %s : %s\n", it->mName.c_str(), GetType().c_str(),
                                           name.c_str(), it->mContent.c_str()));
        }
        it = elements.erase(it);
    }
    if (mBitmap == nullptr) {
        return Report(GT::FormatString("There is no bitmap reference for %s. : %s\n", GetType().c_str(), name.c_str()));
    }
    // Refs to the arrangement and drum-kit edit values join the control's own value; UpdateCache
    // reads all three.
    for (const char* other : {"vs.arrangeEdit.isEdit", "vs.drumKitEdit.isEdit"}) {
        CZulValueRef ref{CZulName(other)};
        ref.Associate();
        mValueRefs.push_back(ref);
    }
    return true;
}

bool CDragSymbol::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return false;
    }
    if (mBitmap == nullptr || !mBitmap->CreateBitmap()) {
        return Report(GT::FormatString("Unable to create bitmap for %s. : %s\n", GetType().c_str(),
                                       GetAbsoluteName().c_str()));
    }
    const GT::CSizeT<long> size = mBitmap->GetStateSize();
    // The top-left comes from the script. Width and height become one state's size, whatever the
    // script gave.
    mRect = {mRect.left, mRect.top, mRect.left + size.width, mRect.top + size.height};
    return mDragDropOperator.Create(*this, *this);
}

bool CDragSymbol::IsEnabled() const
{
    const CZulValue* value = Value(-1);
    // Enabled when there is no value or the pattern edit value is 0; for example, a value of 1
    // (unsaved pattern edits) disables dragging.
    return value == nullptr || value->GetInteger() == 0;
}

long CDragSymbol::GetState() const
{
    if (!IsEnabled()) {
        return 2;
    }
    // Because the drag state is shared, every symbol shows state 1 while any one of them is
    // pressed.
    return sDraggingInfo.mDragging || sDraggingInfo.mPressed ? 1 : 0;
}

void CDragSymbol::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mBitmap == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mBitmap->DrawState(drawInfo, {mRect.left, mRect.top}, GetState());
}

bool CDragSymbol::HandleMouse(CZulMouseInfo* info)
{
    // Outside the rect, input goes to the base view unless a drag is under way, which keeps
    // following the pointer.
    if (!IsDragging() && !IsInside(mRect, info->GetPoint())) {
        return CZulView::HandleMouse(info);
    }
    bool handled = false;
    if (mOperatorActive) {
        // While the operator is active, a release counts as handled even when the operator
        // declines it. Handled events skip the base view but still reach the switch below.
        handled = mDragDropOperator.MouseOperation(info) || info->mType == CZulMouseInfo::TypeRelease;
    }
    if (!handled && CZulView::HandleMouse(info)) {
        return true;
    }
    switch (info->mType) {
    case CZulMouseInfo::TypeRelease:
        // Any release clears the shared press, drag and ids and redraws, whether or not a drag
        // began.
        sDraggingInfo.mPressed = false;
        sDraggingInfo.mDragging = false;
        sDraggingInfo.mIds.clear();
        Invalidate(nullptr);
        return false;
    case CZulMouseInfo::TypeMove:
        if (!sDraggingInfo.mPressed && IsEnabled()) {
            CZulCursor::Cursor()->SetCursor(Kind(kCursorHover), *this);
        }
        return false;
    case CZulMouseInfo::TypePress:
        // A press on a disabled symbol falls through unconsumed and starts nothing.
        if (mOperatorActive && IsEnabled()) {
            sDraggingInfo.mPressed = true;
            mDragDropOperator.Begin();
            Invalidate(nullptr);
            CZulCursor::Cursor()->SetCursor(Kind(kCursorDragging), *this);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// The base view gets keys first; the operator sees only the rest. False is returned either way.
bool CDragSymbol::HandleKey(CZulKeyInfo* info)
{
    if (CZulView::HandleKey(info)) {
        return true;
    }
    if (mOperatorActive) {
        mDragDropOperator.KeyOperation(info);
    }
    return false;
}

bool CDragSymbol::HandleDragDrop(CZulDragDropInfo* info)
{
    return mDragDropOperator.DragDropOperation(info);
}

void CDragSymbol::DdoDragBegin(const CZulMouseInfo*, bool)
{
    TRACE("CDragSymbol::DdoDragBegin:'%s'\n", GetAbsoluteName().c_str());
    // The pressed or dragging state (1) is drawn before listeners hear of the drag.
    sDraggingInfo.mDragging = true;
    Invalidate(nullptr);
    IListener::Fire(IListener::eDragBegin);
}

void CDragSymbol::DdoDragEnd(const CZulMouseInfo*, bool)
{
    TRACE("CDragSymbol::DdoDragEnd:'%s'\n", GetAbsoluteName().c_str());
    // A press let go without a drag told nobody of a beginning: no end either.
    const bool began = sDraggingInfo.mDragging;
    sDraggingInfo.mPressed = false;
    sDraggingInfo.mDragging = false;
    sDraggingInfo.mIds.clear();
    Invalidate(nullptr);
    if (began) {
        IListener::Fire(IListener::eDragEnd);
    }
}

void CDragSymbol::EndDrag()
{
    // Unlike DdoDragEnd, this fires eDragEnd even when no drag began, so listeners must accept an
    // end without a begin.
    sDraggingInfo.mPressed = false;
    sDraggingInfo.mDragging = false;
    sDraggingInfo.mIds.clear();
    Invalidate(nullptr);
    IListener::Fire(IListener::eDragEnd);
}

void CDragSymbol::Activate(bool active)
{
    CZulView::Activate(active);
    // Losing activation ends any press or drag, so the shared state cannot outlive the panel's
    // focus.
    if (!active) {
        EndDrag();
    }
}

void CDragSymbol::UpdateCache()
{
    const CBufferAccessor& values = BufferAccessor();
    // Nothing is compared until the domain is up and both extra edit values exist in the script.
    if (!Domain().IsInitialized() || values.VsIsEditArrange() == nullptr || values.VsIsEditDrumKit() == nullptr) {
        return;
    }
    const CModel& model = Model();
    const bool pattern = !IsEnabled();
    const bool arrange = values.VsIsEditArrange()->GetInteger() != 0;
    const bool kit = values.VsIsEditDrumKit()->GetInteger() != 0;
    bool agree = true;
    if (pattern != model.GetTemporaryPattern().IsModified()) {
        TRACE(" contradict isEditPattern=%d \n", pattern);
        agree = false;
    }
    if (arrange != model.GetTemporaryArrange().IsModified()) {
        TRACE(" contradict isEditArrange=%d \n", arrange);
        agree = false;
    }
    if (kit != model.GetTemporaryDrumKit().IsModified()) {
        TRACE(" contradict isEditDrumKit=%d \n", kit);
        agree = false;
    }
    // For example, an arrangement edit value of 1 while the working arrangement is unmodified
    // leads UpdateModified to copy all three values into the copies' flags.
    if (!agree) {
        Model().UpdateModified();
    }
}
