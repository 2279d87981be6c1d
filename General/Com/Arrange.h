#pragma once
// A named song structure: at most 50 ordered pattern maps, each with its own tempo, and the
// drum kit that sounds them.

#include "General/Com/QXEntity.h"

#include <cstdint>
#include <string>
#include <vector>

// One map as the device stores it (12 bytes in the files and the preset tables).
struct _SEQArngMap_ {
    std::uint16_t measure = 0;       // start measure, 0-based
    std::uint16_t tempo = 0;         // beats per minute times ten
    std::uint8_t reserved0 = 0;
    std::uint8_t patternGroup = 0;   // 0 the preset library, anything else the song
    std::uint16_t patternNumber = 0; // 0-based
    std::uint8_t reserved1[4] = {0, 0, 0, 0};

    bool operator==(const _SEQArngMap_&) const = default;
};

// A preset arrangement record of the built-in tables.
struct _SEQArngInfo_ {
    char name[12];
    std::uint8_t kitGroup;
    std::uint8_t kitNumber;
    std::uint8_t reserved[2];
};

class CArrange : public AQXEntity {
public:
    enum EError { ErrorNone = 0, ErrorFailure = 1, ErrorMapLimit = 2, ErrorLastMeasure = 3 };

    static constexpr long kMaxMapCount = 50;
    static constexpr long kMaxLastMeasure = 998;
    static constexpr long kMaxMeasureLength = 999;

    // A map and the number of measures it plays (at least 1).
    struct CMap : public _SEQArngMap_ {
        CMap() = default;
        CMap(const _SEQArngMap_& map, long length) : _SEQArngMap_(map), mLength(length) {}
        bool operator==(const CMap&) const = default;
        long mLength = 1;
    };
    using CMaps = std::vector<CMap>;

    // Transactions on the maps of one arrangement; a step that would put the last map after
    // measure 998 is undone.
    class CEditMaps {
    public:
        explicit CEditMaps(CArrange& arrange) : mArrange(&arrange) {}
        bool Add(const _SEQArngMap_& map, EError& error);
        bool Insert(long measure, const _SEQArngMap_* map, EError& error, bool oneMeasure);
        bool Delete(long measure);
        bool Replace(long measure, const _SEQArngMap_& map, EError& error);
        bool Move(long fromMeasure, long toMeasure, EError& error);
        bool Stretch(long measure, int delta, EError& error);

    private:
        template <class FWorker> bool Transact(FWorker worker, EError& error);
        bool DoAdd(const _SEQArngMap_& map, EError& error);
        bool DoInsert(long measure, const _SEQArngMap_* map, EError& error, bool oneMeasure);
        bool DoReplace(long measure, const _SEQArngMap_& map, EError& error);
        bool DoMove(long fromMeasure, long toMeasure, EError& error);
        bool DoStretch(long measure, int delta, EError& error);

        CArrange* mArrange;
    };

    CArrange() = default;
    CArrange(const _SEQArngInfo_& info, const _SEQArngMap_* maps);

    bool operator==(const CArrange&) const = default;

    unsigned char GetKitGroup() const { return mKitGroup; }
    unsigned char GetKitNumber() const { return mKitNumber; }
    void SetKit(unsigned char group, unsigned char number) { mKitGroup = group; mKitNumber = number; }
    const CMaps& GetMaps() const { return mMaps; }
    CMaps& GetMaps() { return mMaps; }

    const CMap* FindMap(long measure) const;
    CMap* FindMap(long measure);
    bool IsInsertable(long measure) const;
    long GetBeforeMeasure(long measure) const;
    long GetLastMeasure() const;
    long GetTotalMeasureCount(long exceptStart) const;
    unsigned short GetFirstMeasureTempo() const;
    unsigned short GetAllTogetherTempo() const;
    bool IsDeletable() const { return mMaps.size() > 1; }

    static bool IsTerminateMap(const _SEQArngMap_& map);
    static _SEQArngMap_ GetTerminateMap();

    CMap* SetTempo(long measure, unsigned short tempo);
    CMap* SetTempo(long measure, const std::string& text);
    bool SetAllTogetherTempo(unsigned short tempo);
    CMap* SetPatternNumber(long measure, const std::string& text, bool* unchanged);
    void RearrangementMeasure();
    void AdjustMapToConsistent();

    // The measure count of the pattern a map plays, through the collection reference; 1 when
    // it cannot be found.
    static long GetPatternMeasureCount(const _SEQArngMap_& map);

private:
    unsigned char mKitGroup = 0;
    unsigned char mKitNumber = 0;
    CMaps mMaps;
};

class CArranges : public std::vector<CArrange> {
public:
    using std::vector<CArrange>::vector;
    virtual ~CArranges() = default;

    static constexpr long kSongArrangeCount = 5;

    static std::int64_t GetFileSize() { return 3144; }
    static const std::string& FileName();
};
