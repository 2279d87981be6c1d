#pragma once
// The small base the table, header, scroller and radio-group panes stand on: a pane with an
// id, a frame in its superview, sub-panes, active and enabled states and redraw requests;
// broadcasters and listeners of messages.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

using MessageT = SInt32;
using PaneIDT = SInt32;

// A refusal of a broken precondition ('asrt') or a missing object ('nilP').
class CPaneError : public std::runtime_error {
public:
    explicit CPaneError(OSType code) : std::runtime_error("pane error"), mCode(code) {}
    OSType Code() const { return mCode; }

private:
    OSType mCode;
};

class CListener;

class CBroadcaster {
public:
    virtual ~CBroadcaster();
    void AddListener(CListener* listener);
    void RemoveListener(CListener* listener);
    void BroadcastMessage(MessageT message, void* param);

private:
    friend class CListener;
    std::vector<CListener*> mListeners;
};

class CListener {
public:
    virtual ~CListener();
    virtual void ListenToMessage(MessageT message, void* param) = 0;

private:
    friend class CBroadcaster;
    std::vector<CBroadcaster*> mBroadcasters;
};

class CPane {
public:
    explicit CPane(PaneIDT id = 0) : mId(id) {}
    virtual ~CPane();
    CPane(const CPane&) = delete;
    CPane& operator=(const CPane&) = delete;

    PaneIDT GetPaneID() const { return mId; }
    // Frame in the superview, whole pixels.
    const Rect& GetFrame() const { return mFrame; }
    void SetFrame(const Rect& frame) { mFrame = frame; }
    SInt16 Width() const { return SInt16(mFrame.right - mFrame.left); }
    SInt16 Height() const { return SInt16(mFrame.bottom - mFrame.top); }

    // Takes the pane among its sub-panes (not owned).
    void AddSubPane(CPane* pane);
    CPane* GetSuperView() const { return mSuper; }
    // This pane or the first sub-pane (depth first) with the id.
    CPane* FindPaneByID(PaneIDT id);
    // Called once the window's panes all exist.
    virtual void FinishCreateSelf() {}

    bool IsActive() const { return mActive; }
    void Activate();
    void Deactivate();
    bool IsEnabled() const { return mEnabled; }
    void Enable();
    void Disable();
    virtual void ActivateSelf() {}
    virtual void DeactivateSelf() {}
    virtual void EnableSelf() {}
    virtual void DisableSelf() {}

    // A redraw of a rectangle in the pane's own coordinates (null: all of it).
    virtual void RefreshRect(const Rect* rect);
    const std::vector<Rect>& Refreshes() const { return mRefreshes; }
    void ClearRefreshes() { mRefreshes.clear(); }

private:
    PaneIDT mId;
    Rect mFrame;
    CPane* mSuper = nullptr;
    std::vector<CPane*> mSubPanes;
    bool mActive = true;
    bool mEnabled = true;
    std::vector<Rect> mRefreshes;
};
