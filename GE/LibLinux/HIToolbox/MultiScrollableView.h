/*
 * Declares the scroll-linking view: subclasses give the image and line sizes, and the base keeps
 * the origin and the links between one master and its followers.
 */
#pragma once
// A view of ours that answers its scroller itself (image size, line size, view size, origin)
// and can make other such views follow its origin, proportionally or one to one, per axis.

#include "GE/LibLinux/HIToolbox/CustomView.h"

#include <vector>

constexpr UInt32 kEventClassMultiScrollable = FourCC("Mscr");
constexpr UInt32 kEventMultiScrollableInfoChanged = FourCC("Ichg");

// Link modes per axis, as Follow reads them; any value other than 0 and 1 acts as same-origin.
enum ELinkMode { kLinkNone = 0, kLinkProportional = 1, kLinkSameOrigin = 2 };

class CMultiScrollableView : public CCustomView {
public:
    CMultiScrollableView() = default;
    ~CMultiScrollableView() override;

    void LinkScrollableView(CMultiScrollableView* view);
    void UnlinkScrollableView(CMultiScrollableView* view);
    void SetHorzScrollableLinkMode(int mode);
    void SetVertScrollableLinkMode(int mode);

    bool RegisterSubclass(CObject::Factory factory, CEventList& events) override;
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    bool Invoke(UInt32 action, CView* sender, void* data) override;

    // Content size, against which the origin is clamped and followed.
    virtual CGSize CalcImageSize() const = 0;
    virtual CGSize CalcScrollableLineSize() const = 0;
    virtual CCarbonEvent MakeScrollableInfo(UInt32 kind) const;
    virtual void SendEventToSubs(EventRef event);
    virtual void InvokeSubs(UInt32 action, void* data);
    virtual OSStatus EventScrollableGetInfo(CCarbonEvent& event);
    virtual OSStatus EventScrollableScrollTo(CCarbonEvent& event);
    virtual OSStatus EventMultiScrollableInfoChanged(CCarbonEvent& event);

    CGPoint GetOrigin() const { return mOrigin; }
    CMultiScrollableView* GetMaster() const { return mMaster; }
    const std::vector<CMultiScrollableView*>& GetFollowers() const { return mFollowers; }

protected:
    CGPoint mOrigin;

private:
    // Followers are not owned; each has its mMaster pointing here.
    std::vector<CMultiScrollableView*> mFollowers;
    CMultiScrollableView* mMaster = nullptr;
    // Both axes start unlinked, so a new follower ignores its master's info until a mode is set.
    int mVertLinkMode = kLinkNone;
    int mHorzLinkMode = kLinkNone;
};
