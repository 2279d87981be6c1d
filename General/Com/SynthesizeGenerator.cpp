/*
 * Renders fixed-size blocks of interleaved doubles, mixes the sounding voices into them and turns
 * the stream into 16-bit samples. Get and Read pull values. When the read position is back at 0,
 * they call PreRendering without a lock and then Rendering under the render mutex, so a block is
 * made only after the last one has been fully handed out. The synthesizer's Rendering takes its
 * own mutex through a CModifier, mixes every voice by runs or sample by sample, stores each
 * voice's state and drops the voices that ended. Voice changes from other threads go through the
 * same mutex, with a CModifiedMutexLocker as proof.
 */
#include "General/Com/SynthesizeGenerator.h"

#include "General/Com/PanLaw.h"
#include "General/Com/SampleIteratorEnvelopeDeco.h"
#include "General/Com/WaveInputSampleIterator.h"
#include "Library/GT/Com/FormatString.h"
#include "Library/GT/Linux/MutexFactory.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---- ASynthWaveGenerator

ASynthWaveGenerator::ASynthWaveGenerator(const SL::CSampleAttribute& attribute, long blockFrames)
    : mRenderMutex(GT::CMutexFactory::Create()), mAttribute(attribute), mBlockFrames(std::max(blockFrames, 0L)),
      mChannelCount(std::max<long>(attribute.mChannelCount, 0)),
      mBlock(static_cast<std::size_t>(mBlockFrames * mChannelCount), 0.0)
{
}

ASynthWaveGenerator::~ASynthWaveGenerator() = default;

void ASynthWaveGenerator::PreRendering(long, long, long) {}

double ASynthWaveGenerator::Get()
{
    // The buffer's size is fixed at construction, so its emptiness needs no lock.
    if (mBlock.empty()) {
        return 0.0;
    }
    // A read index of 0 means every value of the last block has gone out, or none has been
    // rendered yet.
    if (mReadIndex == 0) {
        const long counter = mSampleCounter.load(std::memory_order_relaxed);
        // The counter counts values over all channels, so the frame is counter / channels, with a
        // shift for stereo: 1000 values give frame 500. mChannelCount is not 0 here, since a zero
        // count leaves the block empty and returns above.
        PreRendering(mChannelCount == 2 ? (counter >> 1) : counter / mChannelCount, mBlockFrames, mChannelCount);
        // This lock ends with the if block, so PreRendering above runs unlocked and the read below
        // locks again.
        GT::IMutex::CLock lock(*mRenderMutex);
        Rendering(*mRenderMutex, mBlock.data(), mBlockFrames, mChannelCount);
    }
    GT::IMutex::CLock lock(*mRenderMutex);
    const double value = mBlock[static_cast<std::size_t>(mReadIndex)];
    // Wrapping to 0 makes the next call render a fresh block.
    if (++mReadIndex >= static_cast<long>(mBlock.size())) {
        mReadIndex = 0;
    }
    mSampleCounter.fetch_add(1, std::memory_order_relaxed);
    return value;
}

void ASynthWaveGenerator::Read(double* values, long count)
{
    if (mBlock.empty()) {
        // A negative count fills nothing.
        std::fill(values, values + std::max(count, 0L), 0.0);
        return;
    }
    const long blockValues = static_cast<long>(mBlock.size());
    while (count > 0) {
        if (mReadIndex == 0) {
            const long counter = mSampleCounter.load(std::memory_order_relaxed);
            PreRendering(mChannelCount == 2 ? (counter >> 1) : counter / mChannelCount, mBlockFrames, mChannelCount);
        }
        // The lock lives for one pass of the loop; continue and the loop's end let it go between
        // blocks.
        GT::IMutex::CLock lock(*mRenderMutex);
        // Rendering straight into values skips the copy through mBlock. Take a 32-value block and
        // a count of 100. Three blocks go straight out (96 values). Then one block is rendered
        // into mBlock, 4 values are copied, and the read index stays at 4 for the next call.
        if (mReadIndex == 0 && count >= blockValues) {
            // The whole block goes out: it is mixed straight into the caller's values.
            Rendering(*mRenderMutex, values, mBlockFrames, mChannelCount);
            mSampleCounter.fetch_add(blockValues, std::memory_order_relaxed);
            values += blockValues;
            count -= blockValues;
            continue;
        }
        if (mReadIndex == 0) {
            Rendering(*mRenderMutex, mBlock.data(), mBlockFrames, mChannelCount);
        }
        const long n = std::min(count, blockValues - mReadIndex);
        std::copy(mBlock.data() + mReadIndex, mBlock.data() + mReadIndex + n, values);
        // Back to 0 once the block is used up, so the next pass or call renders anew.
        mReadIndex = mReadIndex + n >= blockValues ? 0 : mReadIndex + n;
        mSampleCounter.fetch_add(n, std::memory_order_relaxed);
        values += n;
        count -= n;
    }
}

double CSinWaveGenerator::Generate(double phase, double amplitude)
{
    // Phase 0.25 with amplitude 2.0 gives 2.0, a quarter cycle.
    return std::sin(2.0 * 3.14159265358979323846 * phase) * amplitude;
}

// ---- ASynthSampleIterator

namespace {

// ToSample over many values; eight at a time where SSE2 is there, with the same steps: NaN to 0,
// the range bound, the shift by a half of the value's sign, truncation and the symmetric clip.
void ToSamples(const double* in, std::int16_t* out, long count)
{
    long i = 0;
#if defined(__SSE2__)
    const __m128d low = _mm_set1_pd(-32768.0);
    const __m128d high = _mm_set1_pd(32768.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128i floor16 = _mm_set1_epi16(-32767);
    auto truncated = [&](const double* at) {
        __m128d x = _mm_loadu_pd(at);
        // cmpord is all ones except in NaN lanes, so the and turns NaN into 0.0.
        x = _mm_and_pd(x, _mm_cmpord_pd(x, x));
        x = _mm_min_pd(_mm_max_pd(x, low), high);
        // And with -0.0 keeps only x's sign bit, and or with 0.5 gives 0.5 of that sign. So -2.5
        // becomes -3.0 and truncates to -3, while 2.4 becomes 2.9 and truncates to 2.
        x = _mm_add_pd(x, _mm_or_pd(half, _mm_and_pd(x, sign)));
        // Truncates the two doubles into the low two 32-bit lanes; the upper two are zero and the
        // unpack below drops them.
        return _mm_cvttpd_epi32(x);
    };
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_unpacklo_epi64(truncated(in + i), truncated(in + i + 2));
        const __m128i b = _mm_unpacklo_epi64(truncated(in + i + 4), truncated(in + i + 6));
        // packs_epi32 saturates to -32768..32767, so 32768 becomes 32767; max with -32767 then
        // lifts -32768 to -32767, the symmetric clip of ToSample.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_max_epi16(_mm_packs_epi32(a, b), floor16));
    }
#endif
    // Takes the remainder after the groups of eight, or every value in a build without SSE2.
    for (; i < count; ++i) {
        out[i] = ASynthSampleIterator<SL::CBitDepth::IdInteger16>::ToSample(in[i]);
    }
}

} // namespace

unsigned long ASynthSampleIterator<SL::CBitDepth::IdInteger16>::ReadValues(std::int16_t* values, unsigned long count)
{
    // Values pass through this stack buffer in pieces of at most 256: a count of 600 goes as 256,
    // 256 and 88.
    double block[256];
    for (unsigned long done = 0; done < count;) {
        const long n = static_cast<long>(std::min<unsigned long>(count - done, 256));
        mGenerator.Read(block, n);
        ToSamples(block, values + done, n);
        done += static_cast<unsigned long>(n);
    }
    // Always the full count, since the stream never ends.
    return count;
}

void CSynthesizeGenerator::CSampleIterator::SetLocation(long location)
{
    if (location == 0) {
        // The modifier holds the synthesizer mutex while every voice's source goes back to
        // location 0.
        CModifier modifier(mSynth);
        mSynth.ClearLocation(modifier.mLocker);
    }
}

// ---- CSynthesizeGenerator

thread_local CSynthesizeGenerator::StHoldVoiceAdded* CSynthesizeGenerator::StHoldVoiceAdded::sHeld = nullptr;

CSynthesizeGenerator::CSynthesizeGenerator(long blockFrames, SL::CSampleAttribute attribute)
    : ASynthWaveGenerator(attribute, blockFrames), mSynthMutex(GT::CMutexFactory::Create())
{
    // Room for the voices of a busy kit, so that adding one rarely allocates on the IO thread.
    mVoices.reserve(64);
}

CSynthesizeGenerator::~CSynthesizeGenerator()
{
    // Voices are held by raw pointer, so they are destroyed here, under the synthesizer mutex,
    // before the vector goes.
    CModifier modifier(*this);
    RemoveAllVoices(modifier.mLocker);
}

long CSynthesizeGenerator::CalcLimitMax(const SL::CBitDepth& depth)
{
    // The low 16 bits of the depth's value are taken as the bit count: 16 gives 32767, 24 gives
    // 8388607, and 0 or more than 32 gives 0.
    const int bits = static_cast<int>(static_cast<unsigned>(depth.GetValue()) & 0xFFFFu);
    if (bits <= 0 || bits > 32) {
        return 0;
    }
    return static_cast<long>((1LL << (bits - 1)) - 1);
}

void CSynthesizeGenerator::SetVolumeLevel(const CModifiedMutexLocker&, double level)
{
    // Only the target is set. The mixers move mCurrentVolume toward it by 0.0004 per frame, so
    // going from 1.0 to 0.0 takes 2500 frames.
    mTargetVolume = level;
}

// Returns the first match as a pointer into mVoices, which a later push_back can invalidate.
CSynthesizeGenerator::SEntry* CSynthesizeGenerator::FindVoiceDescription(const std::string& id)
{
    for (SEntry& entry : mVoices) {
        if (entry.mVoice->mVoiceId == id) {
            return &entry;
        }
    }
    return nullptr;
}

CSynthesizeGenerator::CVoice* CSynthesizeGenerator::FindVoice(const CModifiedMutexLocker&, const std::string& id) const
{
    for (const SEntry& entry : mVoices) {
        if (entry.mVoice->mVoiceId == id) {
            return entry.mVoice;
        }
    }
    return nullptr;
}

bool CSynthesizeGenerator::SetupFadeout(CState& state)
{
    // A fade of 1.0 means not fading, and 0.99 starts the countdown the mixers run by 0.0001 per
    // value. A voice already fading is left alone and gives false.
    if (state.mFade >= 1.0) {
        state.mFade = 0.99;
        return true;
    }
    return false;
}

std::string CSynthesizeGenerator::GetUniqueId(const std::string& id) const
{
    auto taken = [this](const std::string& candidate) {
        return std::any_of(mVoices.begin(), mVoices.end(),
                           [&candidate](const SEntry& e) { return e.mVoice->mVoiceId == candidate; });
    };
    // With kick and kick.000 taken, kick.001 is returned; from 1000 on, the number has four
    // digits.
    if (!taken(id)) {
        return id;
    }
    for (long n = 0;; ++n) {
        std::string candidate = GT::FormatString("%s.%03ld", id.c_str(), n);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

int CSynthesizeGenerator::GetOnVoiceCount(const CModifiedMutexLocker&) const
{
    return static_cast<int>(
        std::count_if(mVoices.begin(), mVoices.end(), [](const SEntry& e) { return e.mVoice->mLevel != 0.0; }));
}

// Acts on one voice per call: the first fitting one in list order, which is the oldest added.
void CSynthesizeGenerator::MuteVoiceAtOverPolyCount(const CModifiedMutexLocker&, bool fade)
{
    for (SEntry& entry : mVoices) {
        // A cut sets level and fade to 0.0, so the voice is silent at once and Rendering drops it
        // at the end of the next block.
        if (!fade && entry.mVoice->mLevel != 0.0) {
            entry.mVoice->mLevel = 0.0;
            entry.mState.mFade = 0.0;
            return;
        }
        // The fade branch passes over voices already fading and starts the first one still at full
        // fade.
        if (fade && entry.mState.mFade >= 1.0) {
            entry.mState.mFade = 0.99;
            return;
        }
    }
}

int CSynthesizeGenerator::AddVoice(const CModifiedMutexLocker& locker, SVoiceSetupInfo& setup, EAddVoiceMode mode)
{
    // A zero scale is refused before anything else changes.
    if (setup.mSampleScale == 0.0) {
        return 0;
    }
    // Set before the checks below, so an update or a failed creation still makes the modifier
    // report an added voice.
    mVoiceAdded = true;
    if (SEntry* existing = FindVoiceDescription(setup.mVoiceId)) {
        // Update keeps the sounding voice, sets its level and pan and restarts its source at
        // location 0. No new voice is made, and the polyphony check is skipped.
        if (mode == AddVoiceModeUpdate) {
            existing->mVoice->mLevel = setup.mLevel;
            existing->mVoice->SetPan(locker, setup.mPan);
            existing->mVoice->mSource->SetLocation(0);
            return 2;
        }
        if (mode == AddVoiceModeAdd) {
            // The new voice takes a fresh id, such as snare.000 beside snare, and the old one
            // keeps sounding.
            setup.mVoiceId = GetUniqueId(setup.mVoiceId);
        } else {
            // In fade mode the sounding voice is handed a fresh unique id and its state through
            // ExistVoiceToFadeout, while the new voice keeps the requested id.
            const std::string unique = GetUniqueId(existing->mVoice->mVoiceId);
            existing->mVoice->ExistVoiceToFadeout(locker, existing->mState, unique);
        }
    }
    // Counted before the new voice goes in. With a limit of 8 and 8 voices at non-zero level, one
    // is cut, leaving 7, and the new one makes 8.
    if (GetOnVoiceCount(locker) >= mPolyphonyLimit) {
        MuteVoiceAtOverPolyCount(locker, false);
    }
    CVoice* voice = CVoice::CreateVoice(setup, static_cast<int>(GetChannelCount()));
    if (voice == nullptr) {
        return 0;
    }
    if (voice->mVoiceId.empty()) {
        CVoice::DestroyVoice(voice);
        return 0;
    }
    // The pan is applied only to a stereo output with two channel levels; otherwise the levels
    // from CreateVoice stand.
    if (GetChannelCount() == 2 && voice->mChannelLevels.size() == 2) {
        voice->SetPan(locker, setup.mPan);
    }
    // The fresh state starts with a fade of 1.0, meaning not fading.
    mVoices.push_back({voice, CState{}});
    return 1;
}

int CSynthesizeGenerator::AddVoices(CSynthesizeGenerator& synth, std::vector<SVoiceSetupInfo>& setups)
{
    // One modifier covers all setups, so VoiceAdded is told at most once, after the last.
    CModifier modifier(synth);
    int added = 0;
    for (SVoiceSetupInfo& setup : setups) {
        const int result = synth.AddVoice(modifier.mLocker, setup, AddVoiceModeUpdate);
        // Voices added before the failure stay in, yet 0 is returned.
        if (result == 0) {
            return 0;
        }
        // Updates (result 2) are not counted.
        if (result == 1) {
            ++added;
        }
    }
    return added;
}

namespace {

// Destroys and drops the voices whose key is one of `keys`; how many it dropped.
template <class Entries>
int DestroyVoicesWithKeys(Entries& entries, const std::vector<std::string>& keys,
                          const std::string& (CSynthesizeGenerator::CVoice::*key)() const)
{
    int removed = 0;
    // Each entry whose key is among the keys goes, so several voices on one wave all go; erase
    // keeps the rest in order.
    for (auto it = entries.begin(); it != entries.end();) {
        if (std::find(keys.begin(), keys.end(), (it->mVoice->*key)()) != keys.end()) {
            CSynthesizeGenerator::CVoice::DestroyVoice(it->mVoice);
            it = entries.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

} // namespace

int CSynthesizeGenerator::RemoveVoices(const CModifiedMutexLocker&, const std::vector<std::string>& ids)
{
    return DestroyVoicesWithKeys(mVoices, ids, &CVoice::GetVoiceId);
}

bool CSynthesizeGenerator::RemoveVoice(const CModifiedMutexLocker& locker, const std::string& id)
{
    // True only when exactly one voice had the id.
    return RemoveVoices(locker, std::vector<std::string>{id}) == 1;
}

void CSynthesizeGenerator::RemoveAllVoices(const CModifiedMutexLocker&)
{
    // Destroyed before clear, since the entries hold raw pointers.
    for (SEntry& entry : mVoices) {
        CVoice::DestroyVoice(entry.mVoice);
    }
    mVoices.clear();
}

int CSynthesizeGenerator::RemoveVoicesOfWaves(const CModifiedMutexLocker&, const std::vector<std::string>& waveIds)
{
    return DestroyVoicesWithKeys(mVoices, waveIds, &CVoice::GetWaveId);
}

void CSynthesizeGenerator::ClearLocation(const CModifiedMutexLocker&)
{
    // States keep their old locations until the next block stores new ones.
    for (SEntry& entry : mVoices) {
        entry.mVoice->mSource->SetLocation(0);
    }
}

void CSynthesizeGenerator::GetVoiceStates(const CModifiedMutexLocker&,
                                          std::vector<std::pair<std::string, CState>>& states) const
{
    // Overwrites states; the pairs come in list order.
    states.clear();
    for (const SEntry& entry : mVoices) {
        states.emplace_back(entry.mVoice->mVoiceId, entry.mState);
    }
}

// Each value is the sample, times the channel level when the source is narrower, times the level,
// times the fade while it is not 1.0, times the volume. That product is kept as mValue, and the
// result times the sample scale goes out.
void CSynthesizeGenerator::MixVoice(SEntry& entry, double* buffer, long frames, long channels, bool first)
{
    CVoice& voice = *entry.mVoice;
    CState& state = entry.mState;
    auto& source = *voice.mTypedSource;
    const double level = voice.mLevel;
    const double scale = voice.mSampleScale;
    const long sourceChannels = voice.mChannelCount;
    const long levelCount = static_cast<long>(voice.mChannelLevels.size());
    const double* channelLevels = voice.mChannelLevels.data();

    // Locals, so that writing the buffer does not make the compiler reload them every sample.
    double volume = mCurrentVolume;
    const double target = mTargetVolume;
    double fade = state.mFade;
    double value = state.mValue;
    auto shape = [&](double v) {
        v *= level;
        if (fade != 1.0) {
            fade = std::max(fade - 0.0001, 0.0);
            v *= fade;
        }
        v *= volume;
        value = v;
        return v * scale;
    };
    for (long f = 0; f < frames; ++f) {
        // The master volume steps once per frame, before any channel of it.
        if (volume < target) {
            volume = std::min(volume + 0.0004, target);
        } else if (volume > target) {
            volume = std::max(volume - 0.0004, target);
        }
        double* out = buffer + f * channels;
        // A mono source into stereo is one example: one sample is scaled by each channel's level
        // (the pan), then the source moves on by its own channel count.
        if (sourceChannels < channels) {
            // The source stays on one sample for every output channel of the frame, so its value
            // is read once.
            const double sample = source.Get();
            for (long c = 0; c < channels; ++c) {
                const double v = shape(c < levelCount ? sample * channelLevels[c] : sample);
                // The first voice writes and later ones add, so the buffer never needs clearing.
                out[c] = first ? v : out[c] + v;
            }
            for (long s = 0; s < sourceChannels; ++s) {
                source.Next();
            }
        } else {
            // Consecutive source values fill the channels; channel levels are not applied on this
            // path.
            for (long c = 0; c < channels; ++c) {
                const double sample = source.Get();
                source.Next();
                const double v = shape(sample);
                out[c] = first ? v : out[c] + v;
            }
            // Source channels beyond the output's are skipped.
            for (long s = channels; s < sourceChannels; ++s) {
                source.Next();
            }
        }
    }
    // Written back per voice, so in a block with a ramp the next voice carries on from where this
    // one left the volume.
    mCurrentVolume = volume;
    state.mFade = fade;
    state.mValue = value;
    StoreState(entry);
}

namespace {

// One voice's channel c over a run of frames: the per-sample mixer's products in its order, so that
// every value is the same to the last bit.
// Both channels of a stereo output in one pass over the run.
template <bool kFirst, bool kFading, bool kRamp>
void MixStereoRun(const double* samples, const double* volumes, const double* fades, long frames,
                  const double* channelLevels, double level, double scale, double* out)
{
    // Without a ramp only volumes[0] and the last entry are filled, so the first is read once
    // here.
    const double volume = volumes[0];
    const double left = channelLevels[0];
    const double right = channelLevels[1];
    for (long k = 0; k < frames; ++k) {
        const double sample = samples[k];
        double l = sample * left;
        double r = sample * right;
        l *= level;
        r *= level;
        if (kFading) {
            // The fade steps once per channel value, so left and right have their own entries.
            l *= fades[2 * k];
            r *= fades[2 * k + 1];
        }
        const double v = kRamp ? volumes[k] : volume;
        l *= v;
        r *= v;
        if (kFirst) {
            out[2 * k] = l * scale;
            out[2 * k + 1] = r * scale;
        } else {
            out[2 * k] += l * scale;
            out[2 * k + 1] += r * scale;
        }
    }
}

// Mixes output channel c of any width. Fades and output are indexed k * channels + c, with the
// products in the per-sample order.
template <bool kFirst, bool kFading, bool kRamp>
void MixChannelRun(const double* samples, const double* volumes, const double* fades, long frames, long channels,
                   long c, double channelLevel, double level, double scale, double* out)
{
    const double volume = volumes[0];
    for (long k = 0; k < frames; ++k) {
        double v = samples[k] * channelLevel;
        v *= level;
        if (kFading) {
            v *= fades[k * channels + c];
        }
        v *= kRamp ? volumes[k] : volume;
        if (kFirst) {
            out[k * channels + c] = v * scale;
        } else {
            out[k * channels + c] += v * scale;
        }
    }
}

} // namespace

// Used only for mono voices with a wave source under outputs of 2 to 64 channels. Chunks of frames
// go through the envelope and then the templated kernels.
void CSynthesizeGenerator::MixVoiceRuns(SEntry& entry, double* buffer, long frames, long channels, bool first)
{
    constexpr long kChunkSamples = 256;
    CVoice& voice = *entry.mVoice;
    CState& state = entry.mState;
    const double level = voice.mLevel;
    const double scale = voice.mSampleScale;
    const long levelCount = static_cast<long>(voice.mChannelLevels.size());
    // A whole block in one chunk when it fits (it always does for the player's 16 stereo frames),
    // which also spares a division per voice.
    const long chunkFrames = frames * channels <= kChunkSamples ? std::max(frames, 1L) : kChunkSamples / channels;

    // At most 64 channels keeps chunkFrames at least 4 and n * channels within the 256 entries of
    // each array; 3 channels give 85 frames, or 255 entries.
    double samples[kChunkSamples];
    double volumes[kChunkSamples];
    double fades[kChunkSamples];
    double volume = mCurrentVolume;
    const double target = mTargetVolume;
    double fade = state.mFade;
    for (long f0 = 0; f0 < frames; f0 += chunkFrames) {
        const long n = std::min(chunkFrames, frames - f0);
        // The chunk's wave frames are read, then shaped by the envelope in place.
        voice.mWaveSource->ReadFrames(samples, n);
        voice.mEnvelopeSource->ShapeFrames(samples, n);
        // The master volume steps once per voice per frame, the fade once per channel sample.
        const bool ramp = volume != target;
        if (ramp) {
            for (long k = 0; k < n; ++k) {
                volume = volume < target ? std::min(volume + 0.0004, target) : std::max(volume - 0.0004, target);
                volumes[k] = volume;
            }
        } else {
            // Only two entries are needed: the first, read by the run mixers, and the last, read
            // for mValue below.
            volumes[0] = volume;
            volumes[n - 1] = volume;
        }
        const bool fading = fade != 1.0;
        if (fading) {
            for (long i = 0; i < n * channels; ++i) {
                fade = std::max(fade - 0.0001, 0.0);
                fades[i] = fade;
            }
        }
        auto channelLevel = [&voice, levelCount](long c) {
            return c < levelCount ? voice.mChannelLevels[static_cast<std::size_t>(c)] : 1.0;
        };
        double* out = buffer + f0 * channels;
        // A stereo output with two channel levels takes the paired kernel; any other output mixes
        // one channel at a time.
        if (channels == 2 && levelCount == 2) {
            using CMix = void (*)(const double*, const double*, const double*, long, const double*, double, double,
                                  double*);
            static constexpr CMix kMixes[8] = {
                MixStereoRun<false, false, false>, MixStereoRun<false, false, true>,
                MixStereoRun<false, true, false>,  MixStereoRun<false, true, true>,
                MixStereoRun<true, false, false>,  MixStereoRun<true, false, true>,
                MixStereoRun<true, true, false>,   MixStereoRun<true, true, true>};
            // The index is first * 4 + fading * 2 + ramp. The block's first voice, fading without
            // a ramp, takes 6, which is MixStereoRun<true, true, false>.
            kMixes[(first ? 4 : 0) + (fading ? 2 : 0) + (ramp ? 1 : 0)](
                samples, volumes, fades, n, voice.mChannelLevels.data(), level, scale, out);
        } else {
            for (long c = 0; c < channels; ++c) {
                using CMix = void (*)(const double*, const double*, const double*, long, long, long, double, double,
                                      double, double*);
                static constexpr CMix kMixes[8] = {
                    MixChannelRun<false, false, false>, MixChannelRun<false, false, true>,
                    MixChannelRun<false, true, false>,  MixChannelRun<false, true, true>,
                    MixChannelRun<true, false, false>,  MixChannelRun<true, false, true>,
                    MixChannelRun<true, true, false>,   MixChannelRun<true, true, true>};
                const CMix mix = kMixes[(first ? 4 : 0) + (fading ? 2 : 0) + (ramp ? 1 : 0)];
                mix(samples, volumes, fades, n, channels, c, channelLevel(c), level, scale, out);
            }
        }
        if (n > 0) {
            // The last value of the run before the sample scale, as the per-sample mixer keeps it.
            double v = samples[n - 1] * channelLevel(channels - 1);
            v *= level;
            if (fading) {
                // The last fade entry is the last channel's step of the chunk, the one the
                // per-sample path ends on.
                v *= fades[n * channels - 1];
            }
            state.mValue = v * volumes[n - 1];
        }
    }
    // Carried to the next voice, as in MixVoice.
    mCurrentVolume = volume;
    state.mFade = fade;
    StoreState(entry);
}

void CSynthesizeGenerator::StoreState(SEntry& entry)
{
    CVoice& voice = *entry.mVoice;
    CState& state = entry.mState;
    // The envelope decorator hands location and end through from the wave, which is asked directly.
    if (voice.mWaveSource != nullptr) {
        state.mLocation = voice.mWaveSource->GetLocation();
        state.mHasNext = voice.mWaveSource->HasNext() ? 1 : 0;
    } else {
        state.mLocation = voice.mTypedSource->GetLocation();
        state.mHasNext = voice.mTypedSource->HasNext() ? 1 : 0;
    }
    const SL::CEnvelope& envelope = voice.mEnvelope;
    // An empty envelope gives an end of 0x7FFFFFFF, so a looped voice without one never passes it.
    state.mEndLocation = envelope.empty() ? 0x7FFFFFFF : static_cast<long>(envelope.back().x);
    state.mLooped = voice.mLooped;
    // Looped voices finish once their location passes the envelope's last x; others finish once
    // the source has no next value.
    state.mFinished = voice.mLooped ? (state.mLocation > state.mEndLocation ? 1 : 0) : (state.mHasNext ? 0 : 1);
    state.mEnvelopeLevel = voice.mEnvelopeSource->GetLastGain();
    state.mLevel = voice.mLevel;
}

void CSynthesizeGenerator::Rendering(const GT::IMutex&, double* buffer, long frames, long channels)
{
    // Get and Read call this under the render mutex; the modifier then takes the synthesizer
    // mutex, in the order the locks require.
    CModifier modifier(*this);
    if (mVoices.empty()) {
        // With no voice, the volume jumps to its target and the block is zeroed, which a block
        // rendered straight into Read's values needs.
        mCurrentVolume = mTargetVolume;
        std::fill(buffer, buffer + frames * channels, 0.0);
        return;
    }
    // The first voice overwrites the buffer instead of adding to it.
    bool first = true;
    for (SEntry& entry : mVoices) {
        // Runs serve the program's waves, one channel under a wider output; anything else is mixed
        // sample by sample.
        const bool runs = mMixPath == MixPathRuns && entry.mVoice->mChannelCount == 1 && channels > 1 &&
                          channels <= 64 && entry.mVoice->mWaveSource != nullptr;
        if (runs) {
            MixVoiceRuns(entry, buffer, frames, channels, first);
        } else {
            MixVoice(entry, buffer, frames, channels, first);
        }
        first = false;
    }
    // A voice leaves at the end of the block in which its sample ran out, its envelope ended
    // (looping voices) or its fade reached 0.0. Done in place: no list is built on this thread.
    for (auto it = mVoices.begin(); it != mVoices.end();) {
        if (it->mState.mFinished || it->mState.mFade == 0.0) {
            CVoice::DestroyVoice(it->mVoice);
            it = mVoices.erase(it);
        } else {
            ++it;
        }
    }
}
