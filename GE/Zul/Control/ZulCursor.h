#pragma once
// The cursor service: a view shows a special cursor while the pointer is over it and gives it
// back when the pointer leaves. The host installs its own; the base does nothing.

#include "Library/GT/Com/Geometry.h"

class CZulView;

class CZulCursor {
public:
    // 0 is the plain arrow; the host supplies the shape of every kind.
    enum EType {
        TypeArrow = 0,
        TypeCount = 16,
    };

    virtual ~CZulCursor() = default;
    virtual void SetCursor(EType, CZulView&) {}
    virtual void ResetCursor() {}
    virtual void SetPosition(const GT::CPointT<long>&) {}
    virtual GT::CPointT<long> GetPosition() const { return {}; }

    // The host calls this for every mouse move; the owner gives the cursor back once the
    // pointer has left it.
    void UpdateCursor(const GT::CPointT<long>& screenPoint);

    CZulView* GetOwner() const { return mOwner; }
    // A view that goes away while it owns the cursor must not be asked again.
    void ForgetOwner(const CZulView* view)
    {
        if (mOwner == view) {
            mOwner = nullptr;
        }
    }

    // The installed service; a do-nothing one when the host has not installed its own.
    static CZulCursor* Cursor();
    // Not owned: the host's service lives for the whole program.
    static CZulCursor* sCursor;

protected:
    CZulView* mOwner = nullptr;
};
