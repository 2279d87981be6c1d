/*
 * Opens the wave-cache change scope. With a synthesizer, it holds that synthesizer's modifier for
 * the object's lifetime and removes the voices playing the named waves first. With none, it holds
 * nothing.
 */
#include "General/Com/WaveCacheChange.h"

#include "General/Com/Preview.h"

namespace {

CSynthesizeGenerator* SoundingSynthesizer()
{
    CPreview::IOutput* output = Preview()->GetOutput();
    // This is null while the preview has no output.
    return output != nullptr ? &output->GetSynthesizer() : nullptr;
}

} // namespace

StWaveCacheChange::StWaveCacheChange(const std::vector<std::string>& waveIds)
    : StWaveCacheChange(SoundingSynthesizer(), waveIds)
{
}

StWaveCacheChange::StWaveCacheChange(CSynthesizeGenerator* synth, const std::vector<std::string>& waveIds)
{
    if (synth == nullptr) {
        return;
    }
    mModifier.emplace(*synth);
    // An empty list still takes the modifier, so the scope is held even when no voice needs
    // removing.
    if (!waveIds.empty()) {
        mRemoved = synth->RemoveVoicesOfWaves(mModifier->mLocker, waveIds);
    }
}

StWaveCacheChange::~StWaveCacheChange() = default;
