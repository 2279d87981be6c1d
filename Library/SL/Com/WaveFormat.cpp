/*
 * Pairs each wave-format id with its upper-case name and defines one shared constant per id. Every
 * id of CWaveFormat::EId appears exactly once in the table.
 */
#include "Library/SL/Com/WaveFormat.h"

namespace SL {

std::vector<std::pair<int, std::string>> CWaveFormat::NameEntries()
{
    // The upper half of the code is not in the names; the prefix ENVELOPE marks the second group.
    return {{IdNone, "NONE"},
            {IdWave, "WAVE"},
            {IdFft, "FFT"},
            {IdPitch, "PITCH"},
            {IdGeneral, "GENERAL"},
            {IdAmplitudeEnvelope, "AMPLITUDE_ENVELOPE"},
            {IdPitchEnvelope, "PITCH_ENVELOPE"},
            {IdFilterEnvelope, "FILTER_ENVELOPE"},
            {IdPhaseEnvelope, "PHASE_ENVELOPE"}};
}

const CWaveFormat CWaveFormat::None(IdNone);
const CWaveFormat CWaveFormat::Wave(IdWave);
const CWaveFormat CWaveFormat::Fft(IdFft);
const CWaveFormat CWaveFormat::Pitch(IdPitch);
const CWaveFormat CWaveFormat::General(IdGeneral);
const CWaveFormat CWaveFormat::AmplitudeEnvelope(IdAmplitudeEnvelope);
const CWaveFormat CWaveFormat::PitchEnvelope(IdPitchEnvelope);
const CWaveFormat CWaveFormat::FilterEnvelope(IdFilterEnvelope);
const CWaveFormat CWaveFormat::PhaseEnvelope(IdPhaseEnvelope);

} // namespace SL
