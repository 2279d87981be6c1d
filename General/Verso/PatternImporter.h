#pragma once
// Turns a Standard MIDI File into a pattern: the channel-10 note-ons of 15 drum keys become
// notes at 96 ticks per quarter note, the first time signature gives the pattern's code, and
// the latest end of track, rounded up to whole measures, its measure count. One object per
// import.

#include "General/Com/Pattern.h"
#include "Library/ML/Com/SmfReader.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

class CPatternImporter : public ML::CSmfReader {
public:
    // Larger files are refused before anything is read.
    static constexpr std::int64_t kMaxFileSize = 0x200000;
    static constexpr long kTicksPerQuarter = 96;

    CPatternImporter();
    ~CPatternImporter() override;

    // On false the pattern may be partly filled; the caller puts its copy back.
    bool Import(std::ifstream& stream, CPattern& pattern);
    bool ReadBuffer(std::ifstream& stream);

    // File ticks to pattern ticks, truncated toward zero.
    std::int64_t ToTick(std::int64_t time) const;
    static long ToNoteNumber(long key);
    static std::uint8_t ToTimeSignatureNumerator(std::uint8_t numerator);
    long FixTimeSignature();
    long FixMeasureCount();
    bool FixNotes() const;

protected:
    void ReadHeaderChunk(const ML::CSmf::CHeaderChunk& chunk) override;
    void ReadTrackChunk(const ML::CSmf::CTrackChunk& chunk) override;
    void ReadShortMessage(std::int32_t deltaTime, const ML::CShortMessage& message) override;
    void ReadLongMessage(std::int32_t deltaTime, const ML::CLongMessage& message) override;
    void ReadMetaEvent(std::int32_t deltaTime, const ML::CSmf::CMetaEvent& event) override;
    std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) override;

private:
    // Notes still sounding when the file ends last to the end of the pattern.
    void CloseOpenNotes();

    std::vector<unsigned char> mBuffer;
    std::int32_t mDivision = 0;
    // 64-bit: a file's deltas can add up past what 32 bits hold.
    std::int64_t mTrackTime = 0;
    std::int64_t mEndTick = 0;
    std::array<std::uint8_t, 4> mTimeSignature{};
    bool mAccepted = false;
    std::vector<SEQNote>* mTarget = nullptr;
    // Per target note: whether its note-off has been seen.
    std::vector<bool> mClosed;
    std::array<std::int32_t, 128> mOpenNotes;
};
