#pragma once
// Turns a WAV or AIFF file into a song tone for one note of a drum kit: mixed to mono, checked
// against the tone minimum and the kit's frame budget, written to the song's tone file, and
// only then put into the kit note, the song's tone slot, the song wave buffer and the cache.

#include "General/Com/DrumKit.h"
#include "General/Com/Tone.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSong;
class CToneSlotsOnCard;

class CToneImporter {
public:
    static constexpr std::int64_t kMaxFileSize = 0x480000;
    static constexpr long kSampleRate = 44100;
    static constexpr long kMinFrameCount = 4410;
    static constexpr long kMaxKitFrames = 0x90000;
    static constexpr long kFrameGranule = 16;

    // The song and the kit change only on success.
    bool Import(const std::string& path, CSong& song, CDrumKit& kit, long noteNumber) const;

    std::unique_ptr<std::vector<double>> ReadFile(const std::string& path) const;
    bool FixFrameCount(std::vector<double>& samples, const CDrumKit& kit, const CDrumKit::CNote& note) const;
    // The song folder as the card holds it now counts as the song's own: another copy of the
    // editor may have loaded a tone into a slot this song holds empty, written a kit that plays
    // the note's tone, or put a file of its own at the tone's name. None of them is written over.
    long FixToneNumber(const CDrumKit::CNote& note, const CSong& song, const CDrumKit& kit) const;
    bool SharesToneA(const CDrumKit::CNote& note, const CSong& song, const CDrumKit& kit) const;
    // The first slot whose tone is empty and that nothing on the card takes: no tone file at its
    // name, no kit of the folder's kit file playing it.
    long FindUnusedTone(const CTones& tones, const CToneSlotsOnCard& card) const;
    CTone CreateTone(long slot, long frameCount) const;
};
