#pragma once
// The scope in which the wave cache may change. Voices read their cached waves without owning
// them and are built on the audio IO thread by looking waves up, so a wave is removed, replaced
// or added only while the sounding synthesizer's lock is held, and only once the voices playing
// the waves that go are gone.
//
// The synthesizer is the one the preview sequencer sounds through (the player's); where there is
// none yet (start-up before the player, tests without output), the scope holds nothing and the
// change simply runs. Lock order: it takes the synthesizer mutex, so open it with the preview
// mutex held or with no lock, and call nothing inside that locks the synthesizer or the preview
// (CDrumKit::AddNoteVoice, CSynthesizeGenerator::AddVoices, CPreview). Keep the work inside
// short: decode or read files before opening it and only swap storage inside.

#include "General/Com/SynthesizeGenerator.h"

#include <optional>
#include <string>
#include <vector>

class StWaveCacheChange {
public:
    // Silences the waves named on the sequencer's output synthesizer, if there is one.
    explicit StWaveCacheChange(const std::vector<std::string>& waveIds);
    // Silences them on the synthesizer given; null for none.
    StWaveCacheChange(CSynthesizeGenerator* synth, const std::vector<std::string>& waveIds);
    StWaveCacheChange(const StWaveCacheChange&) = delete;
    StWaveCacheChange& operator=(const StWaveCacheChange&) = delete;
    ~StWaveCacheChange();

    // The voices removed on entry.
    int GetRemovedVoiceCount() const { return mRemoved; }

private:
    std::optional<CSynthesizeGenerator::CModifier> mModifier;
    int mRemoved = 0;
};
