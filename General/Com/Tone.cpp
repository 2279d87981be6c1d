/*
 * Looks tones up by index or by tone id, and finds each tone's wave in the wave cache without
 * loading it. A tone whose wave is not cached counts as zero bytes. The non-const GetTone reuses
 * the const bounds check.
 */
#include "General/Com/Tone.h"

#include "General/Com/BufferedWaveSamples.h"

CTone::CEnvelope CTone::DefaultEnvelope()
{
    // This falls in CVoice::BuildEnvelope's constant-gain case: the first time is 0, every level
    // is 1.0, and the negative release level falls back to the third level.
    return CEnvelope{SEnvelopePoint{0, 1.0}, SEnvelopePoint{1, 1.0}, SEnvelopePoint{1, 1.0}, SEnvelopePoint{0, -1.0}};
}

const CBufferedWaveSample<double>* CTone::GetBufferedWaveSample() const
{
    return BufferedWaveSamples().FindObject(mWaveId);
}

std::int64_t CTone::GetFileSize() const
{
    const CBufferedWaveSample<double>* wave = GetBufferedWaveSample();
    // For a GetSize() of 1000 this gives 84 + 2 × 1000 = 2084.
    return wave == nullptr ? 0 : ToFileSize(wave->GetSize());
}

const CTone* CTones::GetTone(long index) const
{
    if (index < 0 || index >= static_cast<long>(size())) {
        return nullptr;
    }
    return &(*this)[static_cast<std::size_t>(index)];
}

CTone* CTones::GetTone(long index)
{
    return const_cast<CTone*>(static_cast<const CTones&>(*this).GetTone(index));
}

long CTones::GetToneNumber(const std::string& toneId) const
{
    // A linear search: when ids repeat the first match wins, and -1 means there is no match.
    for (std::size_t i = 0; i < size(); ++i) {
        if ((*this)[i].mToneId == toneId) {
            return static_cast<long>(i);
        }
    }
    return -1;
}
