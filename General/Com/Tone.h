#pragma once
// A tone: how one sampled wave of the wave cache is played (loop, start and end, envelope).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

template <class T> class CBufferedWaveSample;
struct SVoiceSetupInfo;

class CTone {
public:
    struct SEnvelopePoint {
        long mTime = 0;     // frames
        double mLevel = 0.0;
        bool operator==(const SEnvelopePoint&) const = default;
    };
    using CEnvelope = std::array<SEnvelopePoint, 4>;

    static constexpr long kSampleMaxLimit = 32767;

    CTone() = default;
    bool operator==(const CTone&) const = default;

    static long GetSampleMaxLimit() { return kSampleMaxLimit; }
    // Size of a tone file of that many frames: the 84-byte head and 16-bit mono samples.
    static std::int64_t ToFileSize(std::int64_t frames) { return 84 + 2 * frames; }
    static CEnvelope DefaultEnvelope();

    // The cached wave of this tone's wave id, or null; never loads anything.
    const CBufferedWaveSample<double>* GetBufferedWaveSample() const;
    std::int64_t GetFileSize() const;

    std::string mFileName;
    std::string mToneId;
    std::string mWaveId;   // key in the wave cache; empty for an unused slot
    long mLoopType = 0;    // an SL::CLoopMode identifier
    long mLoopPoint = 0;
    long mStart = 0;
    long mEnd = -1;        // -1: the wave's last frame
    CEnvelope mEnvelope = DefaultEnvelope(); // the fourth point is the release point
};

class CTones : public std::vector<CTone> {
public:
    using std::vector<CTone>::vector;
    virtual ~CTones() = default;

    static constexpr long kSongToneCount = 200;

    const CTone* GetTone(long index) const;
    CTone* GetTone(long index);
    long GetToneNumber(const std::string& toneId) const;
    // Fills the voice id, wave id, loop and envelope of a voice setup from tone index; false
    // for an index outside the list.
    bool MakeToneVoiceInfo(long index, SVoiceSetupInfo& info) const;
};
