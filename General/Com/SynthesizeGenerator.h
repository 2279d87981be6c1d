#pragma once
// The sample-playback drum synthesizer behind every sound of the editor: a list of sounding
// voices, each one cached wave with its loop, envelope, level and pan, mixed block by block into
// a stream of 16-bit samples.
//
// Locks: the render-block mutex guards the block buffer and its read position; the synthesizer
// mutex guards the voices, the volume levels and the polyphony limit. Operations on the latter
// take a CModifiedMutexLocker as proof that the caller holds the synthesizer mutex (open a
// CModifier). Order: render-block before synthesizer, preview before synthesizer.
//
// A voice reads its cached wave without owning it. Code that removes or replaces cached waves
// does so inside a CModifier after RemoveVoicesOfWaves, so that no voice plays a wave that goes
// and no voice is being created while the cache changes.

#include "Library/GT/Com/MutexInterface.h"
#include "Library/SL/Com/Envelope.h"
#include "Library/SL/Com/Loop.h"
#include "Library/SL/Com/SampleAttribute.h"
#include "Library/SL/Com/SampleIterator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <class T> class CBufferedWaveSample;
class CWaveInputSampleIterator;
namespace SL {
template <int N> class CSampleIteratorEnvelopeDecorator;
}

// The description of one voice to sound. The fields from the loop type on are those of a tone,
// in the same order.
struct SVoiceSetupInfo {
    struct SEnvelopePoint {
        long mTime = 0;     // frames
        double mLevel = 0.0;
    };

    std::string mVoiceId;
    double mLevel = 1.0;
    unsigned char mPan = 64;
    double mSampleScale = 32767.0;
    std::string mWaveId;
    long mLoopType = 0; // an SL::CLoopMode identifier
    long mLoopPoint = 0;
    long mStart = 0;
    long mEnd = -1; // -1: the wave's last frame
    // Point 1, point 2, point 3 and the release point; a negative release level stands for
    // the level of point 3.
    SEnvelopePoint mEnvelope[4] = {{0, 1.0}, {0, 1.0}, {0, 1.0}, {0, -1.0}};
};

// Renders blocks of a fixed number of frames and hands their interleaved values out one by one.
class ASynthWaveGenerator {
public:
    ASynthWaveGenerator(const SL::CSampleAttribute& attribute, long blockFrames);
    ASynthWaveGenerator(const ASynthWaveGenerator&) = delete;
    ASynthWaveGenerator& operator=(const ASynthWaveGenerator&) = delete;
    virtual ~ASynthWaveGenerator();

    // The next interleaved value; renders a new block when the last one has been handed out.
    // One thread pulls.
    virtual double Get();
    // The next count values, as count calls of Get would give them, taken a block at a time: one
    // lock and one counter update per block.
    void Read(double* values, long count);
    virtual void Rendering(const GT::IMutex& renderMutex, double* buffer, long frames, long channels) = 0;
    // Called before each block is rendered, with no lock held.
    virtual void PreRendering(long frame, long frames, long channels);

    const SL::CSampleAttribute& GetAttribute() const { return mAttribute; }
    long GetBlockFrames() const { return mBlockFrames; }
    long GetChannelCount() const { return mChannelCount; }

    // Values handed out so far, all channels counted. The player sets it with its progress.
    long GetSampleCounter() const { return mSampleCounter.load(std::memory_order_relaxed); }
    void SetSampleCounter(long count) { mSampleCounter.store(count, std::memory_order_relaxed); }

protected:
    std::unique_ptr<GT::IMutex> mRenderMutex;

private:
    SL::CSampleAttribute mAttribute;
    long mBlockFrames;
    long mChannelCount;
    std::vector<double> mBlock;
    long mReadIndex = 0;
    std::atomic<long> mSampleCounter{0};
};

class CSynthesizeGenerator : public ASynthWaveGenerator {
public:
    enum EAddVoiceMode : int { AddVoiceModeUpdate = 0, AddVoiceModeFade = 1, AddVoiceModeAdd = 2 };

    class CModifier;

    // While one lives on a thread, a voice added there is not told (VoiceAdded) as its modifier
    // ends, only noted: for a caller that adds voices under a lock of its own, which whoever is
    // told must not be made to wait behind. That caller tells, when WasAdded, once it has let its
    // lock go.
    class StHoldVoiceAdded {
    public:
        StHoldVoiceAdded() : mOuter(sHeld) { sHeld = this; }
        ~StHoldVoiceAdded()
        {
            sHeld = mOuter;
            if (mOuter != nullptr)
                mOuter->mAdded = mOuter->mAdded || mAdded;
        }
        StHoldVoiceAdded(const StHoldVoiceAdded&) = delete;
        StHoldVoiceAdded& operator=(const StHoldVoiceAdded&) = delete;
        bool WasAdded() const { return mAdded; }

    private:
        friend class CModifier;
        StHoldVoiceAdded* mOuter;
        bool mAdded = false;
        static thread_local StHoldVoiceAdded* sHeld;
    };

    // Proof that the synthesizer mutex is held.
    class CModifiedMutexLocker {
    public:
        explicit CModifiedMutexLocker(GT::IMutex& mutex) : mLock(mutex, false) {}
        virtual ~CModifiedMutexLocker() = default;

    private:
        friend class CModifier;
        GT::IMutex::CLock mLock;
    };

    // The scope that holds the synthesizer mutex; pass mLocker to the voice operations.
    class CModifier {
    public:
        explicit CModifier(CSynthesizeGenerator& synth) : mSynth(synth), mLocker(*synth.mSynthMutex)
        {
            mLocker.mLock.Lock();
        }
        CModifier(const CModifier&) = delete;
        CModifier& operator=(const CModifier&) = delete;
        // Told after the lock is let go, so that whoever is told may wait for the IO thread.
        virtual ~CModifier()
        {
            const bool added = mSynth.mVoiceAdded;
            mSynth.mVoiceAdded = false;
            mLocker.mLock.Unlock();
            if (added && StHoldVoiceAdded::sHeld != nullptr)
                StHoldVoiceAdded::sHeld->mAdded = true;
            else if (added)
                mSynth.VoiceAdded();
        }

        CSynthesizeGenerator& mSynth;
        CModifiedMutexLocker mLocker;
    };

    class CVoice;

    // The INTEGER16 stream over the synthesizer that the player hands to its device.
    class CSampleIterator;

    CSynthesizeGenerator(long blockFrames, SL::CSampleAttribute attribute);
    ~CSynthesizeGenerator() override;

    void SetVolumeLevel(const CModifiedMutexLocker&, double level);
    double GetVolumeLevel(const CModifiedMutexLocker&) const { return mCurrentVolume; }
    void SetPolyphonyLimit(const CModifiedMutexLocker&, long limit) { mPolyphonyLimit = limit; }
    long GetPolyphonyLimit(const CModifiedMutexLocker&) const { return mPolyphonyLimit; }

    // How a voice is mixed: in straight runs of frames (the default), or sample by sample through
    // its stream, the plain reference the runs are checked against. Both give the same values.
    enum EMixPath : int { MixPathRuns = 0, MixPathSamples = 1 };
    void SetMixPath(const CModifiedMutexLocker&, EMixPath path) { mMixPath = path; }

    // 0 refused or failed, 1 a voice was added, 2 a sounding voice was updated (mode 0).
    int AddVoice(const CModifiedMutexLocker&, SVoiceSetupInfo& setup, EAddVoiceMode mode);
    // Locks for itself; adds with mode 0 and stops at the first failure (returning 0).
    static int AddVoices(CSynthesizeGenerator& synth, std::vector<SVoiceSetupInfo>& setups);
    int RemoveVoices(const CModifiedMutexLocker&, const std::vector<std::string>& ids);
    bool RemoveVoice(const CModifiedMutexLocker&, const std::string& id);
    void RemoveAllVoices(const CModifiedMutexLocker&);
    // Removes every voice that plays one of the cached waves named; the number removed.
    int RemoveVoicesOfWaves(const CModifiedMutexLocker&, const std::vector<std::string>& waveIds);
    CVoice* FindVoice(const CModifiedMutexLocker&, const std::string& id) const;
    // Voices whose level is not 0.0 (fading ones count, cut ones do not).
    int GetOnVoiceCount(const CModifiedMutexLocker&) const;
    void MuteVoiceAtOverPolyCount(const CModifiedMutexLocker&, bool fade);
    void ClearLocation(const CModifiedMutexLocker&);

    struct CState;
    void GetVoiceStates(const CModifiedMutexLocker&, std::vector<std::pair<std::string, CState>>& states) const;
    std::string GetUniqueId(const std::string& id) const;

    void Rendering(const GT::IMutex& renderMutex, double* buffer, long frames, long channels) override;
    bool HasVoices(const CModifiedMutexLocker&) const { return !mVoices.empty(); }

    // 2^(bits - 1) - 1 of the format.
    static long CalcLimitMax(const SL::CBitDepth& depth);

    // The per-voice state the mixer keeps beside each voice.
    struct CState {
        long mLocation = 0;
        long mEndLocation = 0;
        double mValue = 0.0;
        long mHasNext = 0;
        long mFinished = 0;
        long mLooped = 0;
        double mEnvelopeLevel = -1.0;
        double mLevel = -1.0;
        double mFade = 1.0;
    };

protected:
    // Called when a modifier that added a voice ends, with the lock let go.
    virtual void VoiceAdded() {}

private:
    struct SEntry {
        CVoice* mVoice;
        CState mState;
    };
    SEntry* FindVoiceDescription(const std::string& id);
    static bool SetupFadeout(CState& state);
    void MixVoice(SEntry& entry, double* buffer, long frames, long channels, bool first);
    void MixVoiceRuns(SEntry& entry, double* buffer, long frames, long channels, bool first);
    void StoreState(SEntry& entry);

    std::unique_ptr<GT::IMutex> mSynthMutex;
    std::vector<SEntry> mVoices;
    double mCurrentVolume = 1.0;
    double mTargetVolume = 1.0;
    long mPolyphonyLimit = 0x7FFFFFFF;
    EMixPath mMixPath = MixPathRuns;
    bool mVoiceAdded = false; // under the lock
};

// A voice: one cached wave played from its beginning through the tone's loop and envelope, with
// a level, a gain per output channel (the pan) and a sample scale. Created and destroyed only by
// the synthesizer, under its mutex.
class CSynthesizeGenerator::CVoice {
public:
    using CSetupInfo = SVoiceSetupInfo;
    using CState = CSynthesizeGenerator::CState;

    // Looks the wave up in the cache (never loads a file); null when it is not cached.
    static CVoice* CreateVoice(const CSetupInfo& setup, int channels);
    static void DestroyVoice(CVoice* voice);

    CVoice(const CBufferedWaveSample<double>& wave, const CSetupInfo& setup, int channels);
    CVoice(const CVoice&) = delete;
    CVoice& operator=(const CVoice&) = delete;
    virtual ~CVoice();

    void SetPan(const CModifiedMutexLocker&, unsigned char pan);
    void ExistVoiceToFadeout(const CModifiedMutexLocker&, CState& state, const std::string& id);

    // Inserts the point unless one with the same x is there; true when one was added.
    static bool AddEnvelopePoint(SL::CEnvelope& envelope, const SL::CEnvelopePoint& point);

    const std::string& GetVoiceId() const { return mVoiceId; }
    const std::string& GetWaveId() const { return mWaveId; }
    const SL::CLoop& GetLoop() const { return mLoop; }
    const SL::CEnvelope& GetEnvelope() const { return mEnvelope; }
    const std::vector<double>& GetChannelLevels() const { return mChannelLevels; }
    double GetLevel() const { return mLevel; }
    double GetSampleScale() const { return mSampleScale; }
    long GetFrameCount() const { return mFrameCount; }
    long IsLooped() const { return mLooped; }
    SL::IInputSampleIterator* GetSource() const { return mSource.get(); }

private:
    friend class CSynthesizeGenerator;
    void BuildEnvelope(const CSetupInfo& setup);

    std::string mVoiceId;
    std::string mWaveId;
    // The loop and the envelope come before the source, which refers to them and goes first.
    SL::CLoop mLoop;
    SL::CEnvelope mEnvelope;
    std::shared_ptr<SL::IInputSampleIterator> mSource;
    SL::CSampleIteratorEnvelopeDecorator<SL::CBitDepth::IdFloat64>* mEnvelopeSource = nullptr;
    SL::ITypedInputSampleIterator<SL::CBitDepth::IdFloat64>* mTypedSource = nullptr;
    CWaveInputSampleIterator* mWaveSource = nullptr;
    long mFrameCount = 0;
    long mChannelCount = 1;
    long mLooped = 0;
    double mLevel = 1.0;
    std::vector<double> mChannelLevels;
    double mSampleScale = 32767.0;
};

// A sine of the given amplitude at a phase counted in cycles.
class CSinWaveGenerator {
public:
    static double Generate(double phase, double amplitude);
};

// The INTEGER16 stream over a generator: each value rounded half away from zero and clipped to
// ±32767. It never ends and has no position of its own.
template <int N>
class ASynthSampleIterator;

template <>
class ASynthSampleIterator<SL::CBitDepth::IdInteger16>
    : public SL::ITypedInputSampleIterator<SL::CBitDepth::IdInteger16> {
public:
    explicit ASynthSampleIterator(ASynthWaveGenerator& generator) : mGenerator(generator) {}

    static std::int16_t ToSample(double x)
    {
        // Half away from zero: ceil(x - 0.5) below zero, floor(x + 0.5) above. Inside the 16-bit
        // range (and a little beyond, where the clip takes over) both are the truncation of the
        // shifted value, which needs no library call and no branch per sample.
        if (!(x == x)) {
            return 0; // NaN gives silence
        }
        const double inRange = std::min(std::max(x, -32768.0), 32768.0);
        const int rounded = static_cast<int>(inRange + std::copysign(0.5, inRange));
        return static_cast<std::int16_t>(std::clamp(rounded, -32767, 32767));
    }

    bool HasNext() override { return true; }
    void Next() override {}
    const SL::CSampleAttribute& GetAttribute() const override { return mGenerator.GetAttribute(); }
    long ToCurrentFrame(long n) const override { return n; }
    std::int16_t Get() override { return ToSample(mGenerator.Get()); }
    unsigned long ReadValues(std::int16_t* values, unsigned long count) override;
    void SetLocation(long) override {}
    long GetLocation() const override { return 0; }
    long TellLocation(long) const override { return 0; }

private:
    ASynthWaveGenerator& mGenerator;
};

class CSynthesizeGenerator::CSampleIterator : public ASynthSampleIterator<SL::CBitDepth::IdInteger16> {
public:
    explicit CSampleIterator(CSynthesizeGenerator& synth)
        : ASynthSampleIterator<SL::CBitDepth::IdInteger16>(synth), mSynth(synth)
    {
    }
    // Location 0 restarts every sounding voice; other locations are ignored.
    void SetLocation(long location) override;

private:
    CSynthesizeGenerator& mSynth;
};
