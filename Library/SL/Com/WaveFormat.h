/*
 * Gives each kind of sampled content an integer code over GT::CEnumeration, with one shared
 * constant per code. Channels read from WAV or AIFF data are built as Wave, and the AIFF writer
 * refuses any wave whose format is not Wave.
 */
#pragma once
// What a sampled entity holds: sampled data (upper half 1) or an envelope of
// some quantity (upper half 2).

#include <string>
#include <utility>
#include <vector>

#include "Library/GT/Com/Enumeration.h"

namespace SL {

class CWaveFormat : public GT::CEnumeration<CWaveFormat> {
public:
    // Pitch 0x10022 and PitchEnvelope 0x20022 differ only in the upper half, as do Fft and
    // FilterEnvelope, and Wave and AmplitudeEnvelope.
    enum EId : int {
        IdNone = 0,
        IdWave = 0x1000A,
        IdFft = 0x10014,
        IdPitch = 0x10022,
        IdGeneral = 0x10003,
        IdAmplitudeEnvelope = 0x2000A,
        IdPitchEnvelope = 0x20022,
        IdFilterEnvelope = 0x20014,
        IdPhaseEnvelope = 0x20044,
    };

    CWaveFormat() = default;
    CWaveFormat(int code) : GT::CEnumeration<CWaveFormat>(code) {}

    static std::vector<std::pair<int, std::string>> NameEntries();

    static const CWaveFormat None;
    static const CWaveFormat Wave;
    static const CWaveFormat Fft;
    static const CWaveFormat Pitch;
    static const CWaveFormat General;
    static const CWaveFormat AmplitudeEnvelope;
    static const CWaveFormat PitchEnvelope;
    static const CWaveFormat FilterEnvelope;
    static const CWaveFormat PhaseEnvelope;
};

} // namespace SL
