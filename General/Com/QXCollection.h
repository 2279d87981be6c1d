#pragma once
// One complete set of rhythm data: patterns, arrangements, drum kits and tones. The preset
// library and a song read from the device are the two kinds; references between them go by
// group and number, resolved through the current collection reference.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Tone.h"

#include <string>
#include <utility>
#include <vector>

class CQXCollection {
public:
    CQXCollection() = default;
    CQXCollection(const CQXCollection&) = default;
    CQXCollection& operator=(const CQXCollection&) = default;
    virtual ~CQXCollection() = default;

    virtual std::string GetName() const = 0;

    // The device folder below a volume's root.
    static const std::string& QXPath();
    // The mounted volumes holding the device folder, as (root path, display name); the root
    // path of the one volume when there is exactly one, else empty.
    static std::string FindDrive(std::vector<std::pair<std::string, std::string>>& volumes);

    const CPattern* GetPattern(long index) const;
    const CArrange* GetArrange(long index) const;
    const CDrumKit* GetDrumKit(long index) const;
    const CTone* GetTone(long index) const;

    const CPatterns& GetPatterns() const { return mPatterns; }
    CPatterns& GetPatterns() { return mPatterns; }
    const CArranges& GetArranges() const { return mArranges; }
    CArranges& GetArranges() { return mArranges; }
    const CDrumKits& GetDrumKits() const { return mDrumKits; }
    CDrumKits& GetDrumKits() { return mDrumKits; }
    const CTones& GetTones() const { return mTones; }
    CTones& GetTones() { return mTones; }

protected:
    CPatterns mPatterns;
    CArranges mArranges;
    CDrumKits mDrumKits;
    CTones mTones;
};

// Tells the data model which preset library and song are current; the editor core supplies
// the implementation. The most recently constructed reference is the current one.
class AQXCollectionRef {
public:
    AQXCollectionRef();
    AQXCollectionRef(const AQXCollectionRef&) = delete;
    AQXCollectionRef& operator=(const AQXCollectionRef&) = delete;
    virtual ~AQXCollectionRef();

    virtual const CQXCollection* GetPreset() const = 0;
    virtual const CQXCollection* GetSong() const = 0;

    static AQXCollectionRef* GetCurrent();
    // The pattern a map plays: group 0 in the preset library, any other group in the song.
    static const CPattern* GetPattern(const _SEQArngMap_& map);

private:
    static AQXCollectionRef* sCurrent;
};
