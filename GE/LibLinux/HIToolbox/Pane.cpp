/*
 * Two-way links between broadcasters and listeners, and the pane tree with its state flags and
 * redraw list; each side of a link removes itself from the other when it is destroyed.
 */
#include "GE/LibLinux/HIToolbox/Pane.h"

// Each listener forgets this broadcaster, so its own destructor won't reach back into a destroyed
// one.
CBroadcaster::~CBroadcaster() {
    for (CListener* l : mListeners) {
        auto& b = l->mBroadcasters;
        b.erase(std::remove(b.begin(), b.end(), this), b.end());
    }
}

void CBroadcaster::AddListener(CListener* listener) {
    // A null or already added listener is ignored, which keeps each link once on both sides.
    if (!listener || std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end()) return;
    mListeners.push_back(listener);
    listener->mBroadcasters.push_back(this);
}

void CBroadcaster::RemoveListener(CListener* listener) {
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
    if (listener) {
        auto& b = listener->mBroadcasters;
        b.erase(std::remove(b.begin(), b.end(), this), b.end());
    }
}

void CBroadcaster::BroadcastMessage(MessageT message, void* param) {
    // A listener removed during the broadcast is skipped, and one added during it waits for the
    // next message.
    const std::vector<CListener*> listeners = mListeners;
    for (CListener* l : listeners)
        if (std::find(mListeners.begin(), mListeners.end(), l) != mListeners.end()) l->ListenToMessage(message, param);
}

CListener::~CListener() {
    // Copied because RemoveListener erases from mBroadcasters while the loop runs.
    const std::vector<CBroadcaster*> broadcasters = mBroadcasters;
    for (CBroadcaster* b : broadcasters) b->RemoveListener(this);
}

CPane::~CPane() {
    if (mSuper) {
        auto& s = mSuper->mSubPanes;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }
    // Sub-panes are orphaned, not deleted, since they aren't owned.
    for (CPane* p : mSubPanes) p->mSuper = nullptr;
}

void CPane::AddSubPane(CPane* pane) {
    // A pane that already has a superview is not moved.
    if (!pane || pane->mSuper) return;
    pane->mSuper = this;
    mSubPanes.push_back(pane);
}

CPane* CPane::FindPaneByID(PaneIDT id) {
    if (mId == id) return this;
    for (CPane* p : mSubPanes)
        if (CPane* found = p->FindPaneByID(id)) return found;
    return nullptr;
}

void CPane::Activate() {
    // The Self hooks run only on a real change of state.
    if (mActive) return;
    mActive = true;
    ActivateSelf();
}
void CPane::Deactivate() {
    if (!mActive) return;
    mActive = false;
    DeactivateSelf();
}
void CPane::Enable() {
    if (mEnabled) return;
    mEnabled = true;
    EnableSelf();
}
void CPane::Disable() {
    if (!mEnabled) return;
    mEnabled = false;
    DisableSelf();
}

void CPane::RefreshRect(const Rect* rect) {
    // Null records the whole pane, from 0,0 to its height and width.
    mRefreshes.push_back(rect ? *rect : Rect{0, 0, Height(), Width()});
}
