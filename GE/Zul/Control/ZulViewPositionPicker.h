#pragma once
// A layout tool for the script's author: while active, the focused view can be moved or
// resized with the mouse or the arrow keys, its geometry shows in the tip bar and the result
// goes to the clipboard output as a "position" or "size" element. Inactive, it only follows
// the focus and hides the tip bar when the tracked view loses it.

#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "Library/GT/Com/Geometry.h"

class CZulView;
class CZulMouseInfo;
class CZulKeyInfo;
class CZulTimerInfo;

class CZulViewPositionPicker {
public:
    enum EMode {
        ModeIdle = 0,
        ModeMouseMoveAxis = 1,
        ModeMouseMove = 2,
        ModeKeyMove = 3,
        ModeMouseResizeAxis = 4,
        ModeMouseResize = 5,
        ModeKeyResize = 6,
    };

    void Initialize();
    void Activate(bool on);
    bool IsActive() const { return mActive; }
    void HandleActivate(CZulView* view, bool active);
    bool HandleMouse(CZulView* view, CZulMouseInfo* info);
    bool HandleKey(CZulView* view, CZulKeyInfo* info);
    bool HandleTimer(CZulView* view, CZulTimerInfo* info);
    void MoveView();
    void ShowInfo();
    void WriteClipboard();

    CZulView* GetTarget() const { return mTarget; }
    long GetMode() const { return mMode; }
    // A view that goes away stops being the target.
    void ForgetView(const CZulView* view);

private:
    bool mActive = false;
    long mMode = ModeIdle;
    CZulView* mTarget = nullptr;
    GT::CPointT<long> mStart;
    GT::CPointT<long> mCurrent;
    GT::CPointT<long> mStep;
    CZulTimeCounter mTimers;
};
