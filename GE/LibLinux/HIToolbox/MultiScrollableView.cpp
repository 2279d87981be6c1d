/*
 * Lets views scroll their own content and keeps linked followers' origins in step with a master's.
 * A view answers its scroller's get-info and scroll-to events from mOrigin and its subclass's
 * image and line sizes. Any change to mOrigin goes through Invoke('msoc'), which packs the sizes
 * and origin into a multi-scrollable info event and sends it to each follower that is still linked
 * and valid. Each follower's EventMultiScrollableInfoChanged recomputes its origin per axis by its
 * link mode. When it moved, it repeats 'msoc' for its own followers and asks its scroller to read
 * the info again. Links are kept on both sides: the master's follower list and each follower's
 * master pointer.
 */
#include "GE/LibLinux/HIToolbox/MultiScrollableView.h"

#include "Platform/Ui/WidgetClass.h"

#include <algorithm>

// Both sides of every link are cut so that neither a master nor a follower keeps a pointer to this
// view once it is gone; followers are left unlinked, not destroyed.
CMultiScrollableView::~CMultiScrollableView() {
    if (mMaster) mMaster->UnlinkScrollableView(this);
    for (CMultiScrollableView* follower : mFollowers)
        if (follower->mMaster == this) follower->mMaster = nullptr;
    mFollowers.clear();
}

void CMultiScrollableView::LinkScrollableView(CMultiScrollableView* view) {
    if (!view) return;
    // A view follows one master at a time, so it is first taken from any other master.
    if (view->mMaster && view->mMaster != this) view->mMaster->UnlinkScrollableView(view);
    // Linking the same follower twice adds it only once.
    if (std::find(mFollowers.begin(), mFollowers.end(), view) == mFollowers.end()) {
        mFollowers.push_back(view);
        view->mMaster = this;
    }
}

void CMultiScrollableView::UnlinkScrollableView(CMultiScrollableView* view) {
    if (!view) return;
    auto it = std::find(mFollowers.begin(), mFollowers.end(), view);
    // A view that isn't a follower of this one is left alone.
    if (it == mFollowers.end()) return;
    mFollowers.erase(it);
    if (view->mMaster == this) view->mMaster = nullptr;
}

// The master's current info is sent to this view's own target so it follows at once under the new
// mode, instead of waiting for the master's next scroll; without a master only the mode is stored.
void CMultiScrollableView::SetHorzScrollableLinkMode(int mode) {
    mHorzLinkMode = mode;
    if (mMaster) {
        CCarbonEvent info = mMaster->MakeScrollableInfo(kEventMultiScrollableInfoChanged);
        info.SendTo(GetEventTarget(), 0);
    }
}

void CMultiScrollableView::SetVertScrollableLinkMode(int mode) {
    mVertLinkMode = mode;
    if (mMaster) {
        CCarbonEvent info = mMaster->MakeScrollableInfo(kEventMultiScrollableInfoChanged);
        info.SendTo(GetEventTarget(), 0);
    }
}

// The three events HandleEvent answers are added to the list before the base class registers it.
bool CMultiScrollableView::RegisterSubclass(CObject::Factory factory, CEventList& events) {
    const EventTypeSpec specs[] = {{kEventClassScrollable, kEventScrollableGetInfo},
                                   {kEventClassScrollable, kEventScrollableScrollTo},
                                   {kEventClassMultiScrollable, kEventMultiScrollableInfoChanged}};
    events.Add(specs, 3);
    return CCustomView::RegisterSubclass(factory, events);
}

OSStatus CMultiScrollableView::HandleEvent(EventHandlerCallRef, EventRef eventRef) {
    CCarbonEvent event(eventRef, true);
    if (event.Class() == kEventClassMultiScrollable && event.Kind() == kEventMultiScrollableInfoChanged)
        return EventMultiScrollableInfoChanged(event);
    if (event.Class() == kEventClassScrollable && event.Kind() == kEventScrollableGetInfo)
        return EventScrollableGetInfo(event);
    if (event.Class() == kEventClassScrollable && event.Kind() == kEventScrollableScrollTo)
        return EventScrollableScrollTo(event);
    // Any other event goes back unhandled, to the next handler.
    return eventNotHandledErr;
}

// Packs the image, line and view sizes and the origin into a new event of class 'Mscr' and the
// given kind; a failure at any step gives an empty event, which Invoke tests before sending.
CCarbonEvent CMultiScrollableView::MakeScrollableInfo(UInt32 kind) const {
    CCarbonEvent event;
    if (event.Create(kEventClassMultiScrollable, kind) != noErr) return CCarbonEvent();
    CGRect frame;
    GetFrameRect(frame);
    if (event.SetValue(kParamImageSize, typeHISize, CalcImageSize()) != noErr ||
        event.SetValue(kParamLineSize, typeHISize, CalcScrollableLineSize()) != noErr ||
        event.SetValue(kParamViewSize, typeHISize, frame.size) != noErr ||
        event.SetValue(kParamOrigin, typeHIPoint, mOrigin) != noErr)
        return CCarbonEvent();
    return event;
}

void CMultiScrollableView::SendEventToSubs(EventRef eventRef) {
    CCarbonEvent hold(eventRef, true);
    // A follower may unlink itself while handling the event.
    const std::vector<CMultiScrollableView*> followers = mFollowers;
    // A follower is skipped if it left the list during an earlier send or is no longer valid; one
    // linked during the loop misses this event.
    for (CMultiScrollableView* follower : followers)
        if (std::find(mFollowers.begin(), mFollowers.end(), follower) != mFollowers.end() && follower->IsValid())
            hold.SendTo(follower->GetEventTarget(), 0);
}

void CMultiScrollableView::InvokeSubs(UInt32 action, void* data) {
    // Works on a copy for the same reason as SendEventToSubs; each follower still linked gets the
    // action with this view as sender.
    const std::vector<CMultiScrollableView*> followers = mFollowers;
    for (CMultiScrollableView* follower : followers)
        if (std::find(mFollowers.begin(), mFollowers.end(), follower) != mFollowers.end())
            follower->Invoke(action, this, data);
}

bool CMultiScrollableView::Invoke(UInt32 action, CView* sender, void* data) {
    // 'msic' makes the scroller around the view re-read its info and then sends the view itself a
    // scrollable info-changed event; it returns false only when that event can't be created.
    if (action == FourCC("msic")) {
        CCarbonEvent changed;
        if (changed.Create(kEventClassScrollable, kEventScrollableInfoChanged) != noErr) return false;
        // The scroller containing the view asks for the information again.
        Platform::Ui::UpdateScrollInfo(GetViewRef());
        changed.SendTo(GetEventTarget(), 0);
        return true;
    }
    // 'mssc' and 'msoc' both push this view's info to its followers; an empty info event is
    // dropped.
    if (action == FourCC("mssc") || action == FourCC("msoc")) {
        CCarbonEvent info = MakeScrollableInfo(kEventMultiScrollableInfoChanged);
        if (!info.IsEmpty()) SendEventToSubs(info);
        return true;
    }
    return CCustomView::Invoke(action, sender, data);
}

OSStatus CMultiScrollableView::EventScrollableGetInfo(CCarbonEvent& event) {
    const CGPoint before = mOrigin;
    const CGSize image = CalcImageSize();
    CGRect frame;
    GetFrameRect(frame);
    const CGSize view = frame.size;
    OSStatus status = event.SetValue(kParamImageSize, typeHISize, image);
    if (status == noErr) status = event.SetValue(kParamViewSize, typeHISize, view);
    if (status == noErr) status = event.SetValue(kParamLineSize, typeHISize, CalcScrollableLineSize());
    if (status != noErr) return status;
    // Only the vertical origin is kept in range, and x passes through as it is. When the image is
    // at least as tall as the view, an origin past the end is pulled back: image 500, view 200 and
    // origin y 400 give 300. When the image is shorter, a positive y goes back to 0.
    if (view.height <= image.height) {
        if (mOrigin.y + view.height >= image.height) mOrigin.y = image.height - view.height;
    } else if (mOrigin.y > 0) {
        mOrigin.y = 0;
    }
    status = event.SetValue(kParamOrigin, typeHIPoint, mOrigin);
    if (status != noErr) return status;
    // A clamped origin moves the followers and redraws, since the origin just reported to the
    // scroller differs from the old one.
    if (!(mOrigin == before)) {
        Invoke(FourCC("msoc"), this, nullptr);
        Refresh(nullptr);
    }
    return noErr;
}

OSStatus CMultiScrollableView::EventScrollableScrollTo(CCarbonEvent& event) {
    CGPoint origin;
    const OSStatus status = event.GetValue(kParamOrigin, typeHIPoint, origin);
    if (status != noErr) return status;
    // An origin the view already has does nothing, so followers get no event for it.
    if (origin == mOrigin) return noErr;
    // The new origin is taken as sent, without the clamping that EventScrollableGetInfo applies.
    mOrigin = origin;
    Invoke(FourCC("msoc"), this, nullptr);
    Refresh(nullptr);
    return noErr;
}

namespace {

// One axis of following. The master's scrollable range of 0 or less (its image fits its
// view) puts the follower at 0; the result stays within 0 and the follower's own range.
float Follow(int mode, float masterOrigin, float masterImage, float masterView, float ownImage, float ownView,
             float current) {
    if (mode == kLinkNone) return current;
    const float ownRange = std::max(0.0f, ownImage - ownView);
    float origin = masterOrigin;
    // Proportional mode maps the master's scrolled fraction onto the follower's range. Master
    // image 1000 and view 200 give a range of 800; own image 500 and view 100 give 400. A master
    // origin of 400 then gives 400 / 800 * 400 = 200.
    if (mode == kLinkProportional) {
        const float masterRange = masterImage - masterView;
        origin = masterRange > 0 ? (ownImage - ownView) / masterRange * masterOrigin : 0;
        return std::clamp(origin, 0.0f, ownRange);
    }
    // Any other mode copies the master's origin as it is, with no clamping.
    return origin;
}

}  // namespace

OSStatus CMultiScrollableView::EventMultiScrollableInfoChanged(CCarbonEvent& event) {
    // A view with both axes unlinked lets the event go on unhandled.
    if (mHorzLinkMode == kLinkNone && mVertLinkMode == kLinkNone) return eventNotHandledErr;
    const CGPoint before = mOrigin;
    CGPoint masterOrigin;
    CGSize masterImage, masterView;
    // The master's line size is in the event but is not read here.
    OSStatus status = event.GetValue(kParamOrigin, typeHIPoint, masterOrigin);
    if (status == noErr) status = event.GetValue(kParamImageSize, typeHISize, masterImage);
    if (status == noErr) status = event.GetValue(kParamViewSize, typeHISize, masterView);
    if (status != noErr) return status;
    CGRect frame;
    GetFrameRect(frame);
    const CGSize image = CalcImageSize();
    mOrigin.x = Follow(mHorzLinkMode, masterOrigin.x, masterImage.width, masterView.width, image.width,
                       frame.size.width, mOrigin.x);
    mOrigin.y = Follow(mVertLinkMode, masterOrigin.y, masterImage.height, masterView.height, image.height,
                       frame.size.height, mOrigin.y);
    // Only a real move passes the change on to this view's own followers, so chains of followers
    // update in turn, and makes its scroller re-read the info; the redraw below happens either
    // way.
    if (!(mOrigin == before)) {
        Invoke(FourCC("msoc"), this, nullptr);
        Platform::Ui::UpdateScrollInfo(GetViewRef());
    }
    Refresh(nullptr);
    return noErr;
}
