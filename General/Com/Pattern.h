#pragma once
// A named, looping drum phrase: timed drum notes, a time-signature code and a measure count.

#include "General/Com/QXEntity.h"

#include <cstdint>
#include <vector>

// One drum note as the device stores it: 96 ticks per quarter note.
struct SEQNote {
    std::uint32_t tick = 0;
    std::uint16_t length = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;

    bool operator==(const SEQNote&) const = default;
};

// A preset pattern record of the built-in tables; its note list ends with a terminator.
struct _SEQPtnInfo_ {
    char name[12];
    std::uint8_t timeSignature;
    std::uint8_t reserved0;
    std::int16_t measure;
    std::uint32_t length;
    const SEQNote* notes;
    std::uint8_t reserved1[4];
};

class CPattern : public AQXEntity {
public:
    enum EError { ErrorNone = 0, ErrorFailure = 1, ErrorNoteLimit = 2 };

    static constexpr long kMaxNoteCount = 4999;
    static constexpr long kTicksPerWholeNote = 384;
    // The longest pattern any measure arithmetic will use.
    static constexpr long kMaxPlayMeasureCount = 999;

    CPattern() = default;
    explicit CPattern(const _SEQPtnInfo_& record);

    bool operator==(const CPattern&) const = default;

    // A note is a terminator when any of its fields is all ones.
    static bool IsTerminateNote(const SEQNote& note);
    static SEQNote GetTerminateNote();

    const std::vector<SEQNote>& GetNotes() const { return mNotes; }
    std::vector<SEQNote>& GetNotes() { return mNotes; }

    // The code as stored; codes of 32 and more are kept so that a rewrite keeps them.
    long GetTimeSignature(long* numerator = nullptr, long* denominator = nullptr) const;
    void SetTimeSignature(long code) { mTimeSignature = code; }
    std::string GetTimeSignatureString() const;
    static std::string TimeSignatureToString(long code);
    static bool IsValidTimeSignature(long code) { return code >= 0 && code < 32; }

    // The measure count as stored (0 and huge counts are kept for a rewrite).
    long GetMeasure() const { return mMeasure; }
    void SetMeasure(long measure) { mMeasure = measure; }
    // The count every measure computation uses: at least 1, at most kMaxPlayMeasureCount.
    long GetPlayMeasureCount() const;

    // Ticks per measure; 0 for a time-signature code that names no valid signature, so
    // that nothing takes an unplayable pattern for a negative or huge length.
    long GetMeasureTick() const;

    bool AddNoteByEdit(const SEQNote& note, EError& error);
    bool DeleteNote(const SEQNote* note);
    bool SetVelocity(const SEQNote* note, unsigned char velocity);
    void SetClipName(const std::string& name);
    void CutoffNoteOverMeasureLength();

private:
    bool Owns(const SEQNote* note) const;

    std::vector<SEQNote> mNotes;
    long mTimeSignature = 19;
    long mMeasure = 1;
};

class CPatterns : public std::vector<CPattern> {
public:
    using std::vector<CPattern>::vector;
    virtual ~CPatterns() = default;

    static constexpr long kSongPatternCount = 100;
    static constexpr long kNoteAreaCount = 5000;

    static std::int64_t GetFileSize() { return 42864; }
    static const std::string& FileName();

    // Notes plus one terminator of every non-empty pattern except exceptIndex.
    long GetTotalNoteCount(long exceptIndex) const;
    void GetMinMaxNoteCount(long& minimum, long& maximum) const;
};
