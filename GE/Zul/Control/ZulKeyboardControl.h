#pragma once
// A piano keyboard drawn from pieces of one bitmap: the script marks the image of every kind of
// key, up and pressed, by rectangles, and the control works out where every key lies. Each key
// shows pressed while its note sounds in the note value; pressing or dragging over the keys
// sets the sounding note.

#include "GE/Zul/Control/ZulControl.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CZulStateBitmap;

class CZulKeyboardControl : public CZulControl {
public:
    enum EBitmap {
        BitmapC = 0,
        BitmapD,
        BitmapE,
        BitmapF,
        BitmapG,
        BitmapA,
        BitmapB,
        BitmapEbony,
        BitmapLowest,
        BitmapHighest,
        BitmapPressed = 10,
        BitmapCount = 20,
    };
    // Upside, then downside rectangle.
    using TRegion = std::pair<GT::CRectT<long>, GT::CRectT<long>>;

    CZulKeyboardControl();
    ~CZulKeyboardControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    bool HandleMouse(CZulMouseInfo* info) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    static long KeyToChromatic(long key);
    static bool IsIvory(long key);
    long KeyToBitmap(long key, bool pressed, bool bySemitone) const;
    TRegion CalculateSourceBitmapRegion(long key, bool pressed) const;
    TRegion CalculateDestinationKeyRegion(const GT::CPointT<long>& origin, long key) const;
    GT::CSizeT<long> CalculateControlSize(long lowKey, long highKey) const;
    long PointToKey(const GT::CPointT<long>& point) const;
    void DrawKey(UL::ADrawInfo* drawInfo, long key, bool pressed);
    bool InitializeBitmapRegions(const std::map<long, TRegion>& images);
    bool InitializeKeyRegions();
    void InitializeKeyRange(long lowest, long highest);
    void SetNotes(const std::vector<long>& notes);

    long GetLowestKey() const { return mLowestKey; }
    long GetKeyEnd() const { return mKeyEnd; }
    const std::vector<TRegion>& GetKeyRegions() const { return mKeyRegions; }
    // The note a key plays with the current octave; outside 0 .. 127 it plays nothing.
    long KeyToNote(long key) const;

private:
    long OctaveWidth() const;

    CZulStateBitmap* mBitmap = nullptr;
    long mLowestKey = 0;
    long mKeyEnd = 128;
    std::vector<TRegion> mBitmapRegions;
    std::vector<TRegion> mKeyRegions;
    std::vector<long> mNotes;
};
