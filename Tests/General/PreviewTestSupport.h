#pragma once
// Offline stand-ins for the audio output: a synthesizer pulled block by block with no device,
// cached test waves, and a WAV writer for rendered mixes.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Preview.h"
#include "General/Com/QXCollection.h"
#include "General/Com/SynthesizeGenerator.h"
#include "Library/GT/Com/Endian.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QxTest {

inline SL::CSampleAttribute SynthAttribute()
{
    return SL::CSampleAttribute(SL::CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::sPlatform);
}

// The player's arrangement without a device: its synthesizer lets the sequencer parse before
// every block, and the progress counts the frames pulled since the last reset.
class COfflineOutput : public CPreview::IOutput {
public:
    class CGenerator : public CSynthesizeGenerator {
    public:
        CGenerator() : CSynthesizeGenerator(16, SynthAttribute()) {}
        void PreRendering(long frame, long frames, long) override { Preview()->DoParseAtPreRendering(frame, frames); }
    };

    COfflineOutput() : mStream(mSynth) {}

    CSynthesizeGenerator& GetSynthesizer() override { return mSynth; }
    void ResetProgressFrame() override
    {
        mReference.store(mPulledFrames.load());
        mSynth.SetSampleCounter(0);
    }
    long GetProgressFrame() const override { return mPulledFrames.load() - mReference.load(); }

    // Pulls whole frames through the synthesizer's 16-bit stream, appending interleaved samples.
    void Pull(long frames, std::vector<std::int16_t>& out)
    {
        for (long f = 0; f < frames; ++f) {
            out.push_back(mStream.Get());
            out.push_back(mStream.Get());
            mPulledFrames.fetch_add(1);
        }
    }
    // The same frames taken through the stream's block read.
    void PullValues(long frames, std::vector<std::int16_t>& out)
    {
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(frames) * 2);
        PullValues(frames, out.data() + at);
    }
    void PullValues(long frames, std::int16_t* out)
    {
        mStream.ReadValues(out, static_cast<unsigned long>(frames) * 2);
        mPulledFrames.fetch_add(frames);
    }
    long PulledFrames() const { return mPulledFrames.load(); }

    CGenerator mSynth;
    CSynthesizeGenerator::CSampleIterator mStream;

private:
    std::atomic<long> mPulledFrames{0};
    std::atomic<long> mReference{0};
};

// A song of no patterns, arrangements or kits, for previews of the presets alone.
class CEmptySong : public CQXCollection {
public:
    std::string GetName() const override { return "song"; }
};

// Puts a mono wave of the given values into the wave cache under id (replacing one of that id).
inline CBufferedWaveSamples::CEntry* CacheWave(const std::string& id, const std::vector<double>& samples)
{
    BufferedWaveSamples().RemoveObject(id);
    CBufferedWaveSamples::CEntry* entry = BufferedWaveSamples().AddEmptyObject();
    entry->mId = id;
    entry->mBuffer = samples;
    entry->mData = entry->mBuffer.data();
    entry->mSize = static_cast<long>(entry->mBuffer.size());
    entry->mAttribute = MonoFloat64Attribute(entry->mSize);
    return entry;
}

// A 16-bit stereo 44.1 kHz WAV file of interleaved samples.
inline void WriteStereoWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream file(path, std::ios::binary);
    auto put32 = [&file](std::uint32_t v) {
        const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        file.write(bytes, 4);
    };
    auto put16 = [&file](std::uint32_t v) {
        const char bytes[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
        file.write(bytes, 2);
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    file.write("RIFF", 4);
    put32(36 + dataBytes);
    file.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(2);
    put32(44100);
    put32(44100 * 4);
    put16(4);
    put16(16);
    file.write("data", 4);
    put32(dataBytes);
    for (std::int16_t s : samples) {
        put16(static_cast<std::uint16_t>(s));
    }
}

// A kit whose snare (note 38) sounds the cached wave waveId at full level, every other note
// silent: what the recording tests play, so that each note shows as one click.
struct SSnareKit {
    explicit SSnareKit(const std::string& waveId) : tones(1), kit(tones, nullptr)
    {
        tones[0].mWaveId = waveId;
        kit.GetNotes().resize(CDrumKit::kNoteCount);
        for (long i = 0; i < CDrumKit::kNoteCount; ++i)
            kit.GetNotes()[static_cast<std::size_t>(i)].mNoteNumber = CDrumKit::IndexToNoteNumber(i);
        CDrumKit::CNote* snare = kit.GetKitNote(38);
        snare->mToneGroup = 0;
        snare->mToneNumber = 0;
        snare->mVoiceId = "snare";
        snare->mLevel = 1.0;
        kit.AdoptNotes();
    }
    SSnareKit(const SSnareKit&) = delete;
    SSnareKit& operator=(const SSnareKit&) = delete;

    CDrumKit::CNote* Snare() { return kit.GetKitNote(38); }

    CTones tones;
    CDrumKit kit;
};

} // namespace QxTest
