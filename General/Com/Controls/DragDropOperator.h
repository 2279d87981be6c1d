#pragma once
// Drag and drop inside one window for a script control. As a source it turns a mouse drag that
// leaves a small dead zone into drag records carrying a payload; as a target it decodes the
// records that reach it and asks its owner whether and what to drop. Host file drops arrive
// through the same path as records whose text begins "file:". The owner forwards its mouse,
// key and drag-drop records and implements IHandler.
//
// Payload: the source's prefix (ending in ":"), a number naming the source's item list, "/".
// The number is the serial of a live CItemIds, never an address, so a payload that names a
// list that is gone, or was never made, decodes as no items and drops nothing.

#include "GE/Zul/Control/ZulCursor.h"
#include "Library/GT/Com/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

class CZulView;
class CZulMouseInfo;
class CZulKeyInfo;
class CZulDragDropInfo;

class CDragDropOperator {
public:
    // The ids a drag carries; only the source and its partners read them. Each list has a
    // serial of its own for as long as it lives.
    class CItemIds : public std::vector<std::uint64_t> {
    public:
        CItemIds();
        CItemIds(const CItemIds& other);
        CItemIds& operator=(const CItemIds& other);
        ~CItemIds();
        std::uint64_t GetSerial() const { return mSerial; }
        // The live list of that serial, or null.
        static const CItemIds* Find(std::uint64_t serial);

    private:
        std::uint64_t mSerial;
    };

    class IHandler {
    public:
        struct CInfo {
            // The payload's text before the first ":".
            std::string mPrefix;
            // The decoded list; null for a foreign payload or one that names no live list.
            const CItemIds* mItems = nullptr;
            bool mIsFile = false;
        };

        // At take-off, with the move record and true.
        virtual void DdoDragBegin(const CZulMouseInfo*, bool) {}
        // With the release record and whether a drop was sent; null and false when cancelled.
        virtual void DdoDragEnd(const CZulMouseInfo*, bool) {}
        virtual const CItemIds* DdoDragGetItems(const CZulMouseInfo*) { return nullptr; }
        virtual bool DdoIsDraggingEnable(const GT::CPointT<long>&, CInfo) { return false; }
        virtual bool DdoIsDraggingEnable(const std::string&, CInfo) { return false; }
        virtual void DdoDropedItem(const std::string&, CInfo) {}

    protected:
        ~IHandler() = default;
    };

    // Cursor kinds of the host's resources.
    static constexpr int kCursorOutside = 13;
    static constexpr int kCursorInside = 14;
    static constexpr int kCursorTargetOutside = 15;

    CDragDropOperator(bool dragEnabled, bool dropEnabled, const std::string& prefix);
    virtual ~CDragDropOperator();
    CDragDropOperator(const CDragDropOperator&) = delete;
    CDragDropOperator& operator=(const CDragDropOperator&) = delete;

    virtual void ResetCursor();
    // inside when the point lies in the owning view, else outside.
    virtual void ChangeCursor(const GT::CPointT<long>& point, CZulCursor::EType inside, CZulCursor::EType outside);

    bool Create(CZulView& view, IHandler& handler);
    void Destroy();
    static void Dispose(IHandler* handler);
    // Captures the mouse for the owner that starts a drag on a press.
    void Begin();

    bool MouseOperation(CZulMouseInfo* info);
    bool KeyOperation(CZulKeyInfo* info);
    bool DragDropOperation(CZulDragDropInfo* info);

    void EncodeDropObject(std::string& text, const CItemIds* items) const;
    // Reads the number after the prefix; null when it names no live list.
    void DecodeDropObject(const std::string& text, const CItemIds** items) const;
    bool IsDragTakeOffDistance(const GT::CPointT<long>& a, const GT::CPointT<long>& b) const;
    void ClearDragInfo();

    const std::string& GetPrefix() const { return mPrefix; }
    bool IsDragEnabled() const { return mDragEnabled; }
    void SetDragEnabled(bool enabled) { mDragEnabled = enabled; }
    bool IsDropEnabled() const { return mDropEnabled; }
    void SetDropEnabled(bool enabled) { mDropEnabled = enabled; }
    long GetTakeOffDistance() const { return mTakeOffDistance; }
    void SetTakeOffDistance(long distance) { mTakeOffDistance = distance; }
    void SetCursorTypes(CZulCursor::EType sourceInside, CZulCursor::EType sourceOutside,
                        CZulCursor::EType targetInside, CZulCursor::EType targetOutside);
    bool IsTakenOff() const { return mTakeOffView != nullptr; }

    static const std::vector<IHandler*>& Handlers() { return sHandlers; }
    static const GT::CPointT<long>& NullPoint();

private:
    void Send(int type, const GT::CPointT<long>& point, const std::string& text);
    bool IsOwnPayload(const std::string& text) const;
    IHandler::CInfo MakeInfo(const std::string& text) const;

    std::string mPrefix;
    bool mDragEnabled;
    bool mDropEnabled;
    long mTakeOffDistance = 10;
    CZulView* mView = nullptr;
    IHandler* mHandler = nullptr;
    CZulView* mTakeOffView = nullptr;
    GT::CPointT<long> mPressPoint;
    bool mBeginPending = false;
    CZulCursor::EType mSourceInside = static_cast<CZulCursor::EType>(kCursorInside);
    CZulCursor::EType mSourceOutside = static_cast<CZulCursor::EType>(kCursorOutside);
    CZulCursor::EType mTargetInside = static_cast<CZulCursor::EType>(kCursorInside);
    CZulCursor::EType mTargetOutside = static_cast<CZulCursor::EType>(kCursorTargetOutside);

    static std::vector<IHandler*> sHandlers;
};
