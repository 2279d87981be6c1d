#pragma once
// The wave's attribute block and its range rules.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

class AWave {
public:
    AWave();
    // Loop and envelope are cloned: the copy shares nothing with the source.
    AWave(const AWave& other);
    AWave& operator=(const AWave& other);
    void Swap(AWave& other);
    bool operator==(const AWave& other) const;

    // Rate, notes and tempos not above 0 (or NaN) become 0; a negative FFT
    // frame count becomes 0; then the loop and the envelope normalise.
    void Normalize();
    bool HasNormalized() const;
    void SetIdentifier(const std::string& text);
    std::string GetIdentifier() const;
    bool ClassInvariant() const { return mLoop != nullptr && mEnvelope != nullptr; }

    CWaveFormat mFormat;
    double mSampleRate = 32000.0;
    CBitDepth mRecordBitDepth;
    double mRecordNote = 60.0;
    double mActualNote = 60.0;
    double mPlayNote = 60.0;
    double mRecordTempo = 120.0;
    double mActualTempo = 120.0;
    double mPlayTempo = 120.0;
    GT::CRange<long> mTargetLocation;
    std::int32_t mFftFrameCount = 0;
    std::vector<std::string> mIdentifiers;
    std::string mHistory;
    GT::CRange<double> mHorizontalSelection;
    GT::CRange<double> mVerticalSelection;
    std::shared_ptr<ILoop> mLoop;
    std::shared_ptr<CEnvelope> mEnvelope;
};

} // namespace SL
