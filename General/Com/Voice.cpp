/*
 * Turns tones into sounding voices. A drum-kit note picks a tone, copies its wave id, loop and
 * envelope into a setup, and asks the synthesizer to add a voice. The voice looks its wave up in
 * the cache, sets a loop and an envelope, and chains a wave iterator under an envelope decorator.
 * CWaveInputSampleIterator walks the cached samples either straight to the end or through an SL
 * loop frame iterator that maps a running position to a real frame. The iterator only references
 * the wave, so the cache entry must outlive every voice reading it.
 */
#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/DrumKit.h"
#include "General/Com/PanLaw.h"
#include "General/Com/SampleIteratorEnvelopeDeco.h"
#include "General/Com/SynthesizeGenerator.h"
#include "General/Com/WaveInputSampleIterator.h"
#include "Library/SL/Com/WaveFormat.h"

#include <algorithm>

// ---- CWaveInputSampleIterator

CWaveInputSampleIterator::CWaveInputSampleIterator(const CBufferedWaveSample<double>& wave, const SL::ILoop* loop)
    : mWave(wave), mData(wave.GetData()),
      mSampleCount(wave.GetData() == nullptr ? 0 : static_cast<unsigned long>(std::max(wave.GetSize(), 0L))),
      mChannelCount(std::max<long>(wave.mAttribute.mChannelCount, 1))
{
    // A one-shot loop is played as no loop at all: the index simply runs to the end of the data.
    if (loop != nullptr && !(loop->GetLoopMode() == SL::CLoopMode::OneShot)) {
        mLoopFrames = std::make_unique<SL::CLoopFrameIterator>(loop->GetStartFrameInteger(), loop->GetLoopMode(),
                                                               loop->GetLoopFrameInteger(),
                                                               loop->GetEndFrameInteger(), 1);
        // The sample index is the real frame times the channel count, so reading starts at that
        // frame's first channel.
        mSampleIndex = static_cast<unsigned long>(mLoopFrames->GetRealFrame() * mChannelCount);
    }
}

void CWaveInputSampleIterator::Next()
{
    if (!mLoopFrames) {
        // The index stops one past the last sample instead of growing further, so Get keeps
        // returning silence.
        if (mSampleIndex < mSampleCount) {
            ++mSampleIndex;
        }
        return;
    }
    mLoopFrames->Increment();
    // The loop iterator owns the position, and the sample index is derived again from its real
    // frame on each step.
    mSampleIndex = static_cast<unsigned long>(mLoopFrames->GetRealFrame() * mChannelCount);
}

void CWaveInputSampleIterator::SetLocation(long frame)
{
    if (!mLoopFrames) {
        // A negative frame is clamped to the start of the wave.
        mSampleIndex = static_cast<unsigned long>(std::max(frame, 0L) * mChannelCount);
        return;
    }
    mLoopFrames->SetPosition(frame);
    mSampleIndex = static_cast<unsigned long>(mLoopFrames->GetRealFrame() * mChannelCount);
}

long CWaveInputSampleIterator::GetLocation() const
{
    if (!mLoopFrames) {
        // For example, sample index 10 with 2 channels is frame 5.
        return static_cast<long>(mSampleIndex) / mChannelCount;
    }
    return mLoopFrames->GetPosition();
}

// ---- CSynthesizeGenerator::CVoice

namespace {

bool IsTableLoopType(long type)
{
    switch (type) {
    // These are the loop types a voice accepts; for any other type the constructor returns before
    // setting ids and sources.
    case 0: case 1: case 3: case 7: case 8: case 9: case 11: case 15:
        return true;
    default:
        return false;
    }
}

} // namespace

using CVoice = CSynthesizeGenerator::CVoice;

CVoice* CVoice::CreateVoice(const CSetupInfo& setup, int channels)
{
    // A lookup only: a voice never opens a file, whatever thread it is made on.
    const CBufferedWaveSample<double>* wave = BufferedWaveSamples().FindObject(setup.mWaveId);
    // A wave missing from the cache gives no voice, so callers must check for null.
    if (wave == nullptr) {
        return nullptr;
    }
    return new CVoice(*wave, setup, channels);
}

void CVoice::DestroyVoice(CVoice* voice)
{
    delete voice;
}

CVoice::CVoice(const CBufferedWaveSample<double>& wave, const CSetupInfo& setup, int channels)
    : mEnvelope(SL::CWaveFormat::AmplitudeEnvelope)
{
    mChannelCount = std::max<long>(wave.mAttribute.mChannelCount, 1);
    // For example, 2000 samples in 2 channels give 1000 frames; a negative size counts as zero.
    mFrameCount = std::max(wave.GetSize(), 0L) / mChannelCount;
    // Types 0 and 8 play without a loop range; every other accepted type sets start, loop and end
    // below.
    mLooped = (setup.mLoopType != 0 && setup.mLoopType != 8) ? 1 : 0;
    mLevel = setup.mLevel;
    mSampleScale = setup.mSampleScale;

    if (!IsTableLoopType(setup.mLoopType)) {
        return; // no id: the synthesizer refuses the voice
    }
    mLoop.SetLoopMode(SL::CLoopMode(static_cast<int>(setup.mLoopType)));
    if (mLooped) {
        mLoop.SetStartFrame(static_cast<double>(setup.mStart));
        mLoop.SetLoopFrame(static_cast<double>(setup.mLoopPoint));
        // An end of -1 means the last frame, so for 1000 frames the end becomes 999.
        mLoop.SetEndFrame(static_cast<double>(setup.mEnd == -1 ? mFrameCount - 1 : setup.mEnd));
        mLoop.Normalize();
    }
    BuildEnvelope(setup);

    auto waveSource = std::make_shared<CWaveInputSampleIterator>(
        wave, mLoop.GetLoopMode() == SL::CLoopMode::OneShot ? nullptr : &mLoop);
    // mWaveSource, mEnvelopeSource and mTypedSource are non-owning views into the chain that
    // mSource holds.
    mWaveSource = waveSource.get();
    auto decorated =
        std::make_shared<SL::CSampleIteratorEnvelopeDecorator<SL::CBitDepth::IdFloat64>>(waveSource, mEnvelope);
    mEnvelopeSource = decorated.get();
    mTypedSource = decorated.get();
    mSource = std::move(decorated);

    // The split starts even, for example 0.5 each on 2 channels; SetPan later reshapes only a
    // two-channel pair.
    mChannelLevels.assign(static_cast<std::size_t>(std::max(channels, 0)), channels > 0 ? 1.0 / channels : 0.0);
    mVoiceId = setup.mVoiceId;
    mWaveId = setup.mWaveId;
}

CVoice::~CVoice() = default;

void CVoice::BuildEnvelope(const CSetupInfo& setup)
{
    const long t1 = setup.mEnvelope[0].mTime;
    const long t2 = setup.mEnvelope[1].mTime;
    const long t3 = setup.mEnvelope[2].mTime;
    const long tR = setup.mEnvelope[3].mTime;
    const double l1 = setup.mEnvelope[0].mLevel;
    const double l2 = setup.mEnvelope[1].mLevel;
    const double l3 = setup.mEnvelope[2].mLevel;
    const double lR = setup.mEnvelope[3].mLevel;
    // A negative release level holds the sustain level, so the default envelope's -1.0 becomes l3.
    const double release = lR >= 0.0 ? lR : l3;
    mEnvelope.clear();
    // This check runs after clear, so a flat envelope leaves mEnvelope empty.
    if (t1 == 0 && l1 == 1.0 && l2 == 1.0 && l3 == 1.0 && release == 1.0 && tR == 0) {
        return; // constant gain
    }
    // A zero-length segment is stretched to one frame so that point times keep rising; for example
    // t1=10, t2=0, t3=20 give a=10, b=11, c=31.
    auto atLeastOne = [](long t) { return static_cast<double>(t == 0 ? 1 : t); };
    const double a = atLeastOne(t1);
    const double b = a + atLeastOne(t2);
    const double c = b + atLeastOne(t3);
    // While the sustain or release still sounds, the release is placed tR frames before
    // 2147483647, so it ends there. When both are silent, the envelope ends one frame after c.
    double sustainEnd = (l3 != 0.0 || release != 0.0) ? 2147483647.0 - static_cast<double>(tR) : c + 1.0;
    // With tR at 0 the sustain end would fall on 2147483647 itself; stepping back one frame keeps
    // the final point, one frame later, at 2147483647.
    if (sustainEnd == 2147483647.0) {
        sustainEnd = 2147483646.0;
    }
    // With no attack time the first point starts at full level; otherwise it rises from silence.
    AddEnvelopePoint(mEnvelope, {0.0, t1 == 0 ? 1.0 : 0.0});
    AddEnvelopePoint(mEnvelope, {a, l1});
    AddEnvelopePoint(mEnvelope, {b, l2});
    AddEnvelopePoint(mEnvelope, {c, l3});
    AddEnvelopePoint(mEnvelope, {sustainEnd, release});
    AddEnvelopePoint(mEnvelope, {sustainEnd + atLeastOne(tR), 0.0});
    // Fewer than six points means AddEnvelopePoint refused one of them.
    if (mEnvelope.size() != 6) {
        mEnvelope.clear(); // two points on one frame: play without envelope
    }
}

bool CVoice::AddEnvelopePoint(SL::CEnvelope& envelope, const SL::CEnvelopePoint& point)
{
    // Reports whether insert added the point; a refused point leaves the envelope as it was.
    return envelope.insert(point).second;
}

void CVoice::SetPan(const CModifiedMutexLocker&, unsigned char pan)
{
    // Pan applies only to two channels; any other count keeps its even split.
    if (mChannelLevels.size() == 2) {
        UPanLaw::SetQXPan(pan, mChannelLevels[0], mChannelLevels[1]);
    }
}

void CVoice::ExistVoiceToFadeout(const CModifiedMutexLocker&, CState& state, const std::string& id)
{
    // A voice at full fade drops to 0.99, and one already below 1.0 keeps its value; after this
    // the voice answers to the new id.
    if (state.mFade >= 1.0) {
        state.mFade = 0.99;
    }
    if (mVoiceId != id) {
        mVoiceId = id;
    }
}

// ---- CTones, CDrumKit: the road from a kit note to a voice

bool CTones::MakeToneVoiceInfo(long index, SVoiceSetupInfo& info) const
{
    // An index out of range returns false and leaves info untouched.
    const CTone* tone = GetTone(index);
    if (tone == nullptr) {
        return false;
    }
    info.mVoiceId = tone->mToneId;
    info.mWaveId = tone->mWaveId;
    info.mLoopType = tone->mLoopType;
    info.mLoopPoint = tone->mLoopPoint;
    info.mStart = tone->mStart;
    info.mEnd = tone->mEnd;
    for (std::size_t i = 0; i < 4; ++i) {
        info.mEnvelope[i].mTime = tone->mEnvelope[i].mTime;
        info.mEnvelope[i].mLevel = tone->mEnvelope[i].mLevel;
    }
    return true;
}

bool CDrumKit::AddNoteVoice(CSynthesizeGenerator& synth, const CNote& note, int mode)
{
    if (note.mToneNumber == kNoTone || note.mOwner == nullptr) {
        return false;
    }
    const CTones* tones = nullptr;
    // Group 0 uses the preset tones and group 1 the song tones; any other group plays nothing.
    if (note.mToneGroup == 0) {
        tones = note.mOwner->GetPresetTones();
    } else if (note.mToneGroup == 1) {
        tones = note.mOwner->GetSongTones();
    }
    if (tones == nullptr) {
        return false;
    }
    const CTone* tone = tones->GetTone(note.mToneNumber);
    // An empty wave id marks an unused tone slot.
    if (tone == nullptr || tone->mWaveId.empty()) {
        return false;
    }

    SVoiceSetupInfo setup;
    setup.mVoiceId = note.mVoiceId;
    setup.mLevel = note.mLevel;
    setup.mPan = note.mPan;
    setup.mSampleScale = note.mSampleScale;
    setup.mWaveId = tone->mWaveId;
    setup.mLoopType = tone->mLoopType;
    setup.mLoopPoint = tone->mLoopPoint;
    setup.mStart = tone->mStart;
    setup.mEnd = tone->mEnd;
    for (std::size_t i = 0; i < 4; ++i) {
        setup.mEnvelope[i].mTime = tone->mEnvelope[i].mTime;
        setup.mEnvelope[i].mLevel = tone->mEnvelope[i].mLevel;
    }

    // One modifier's locker is passed to both the mute-group removals and the add, so they run
    // under the same lock.
    CSynthesizeGenerator::CModifier modifier(synth);
    if (note.mMuteGroup) {
        // Removes the voices of every mute-group note of the owner, so within a mute group a new
        // voice replaces the others.
        for (const CNote& other : note.mOwner->GetNotes()) {
            if (other.mMuteGroup) {
                synth.RemoveVoice(modifier.mLocker, other.mVoiceId);
            }
        }
    }
    // mode is cast to the add mode without a check; a zero result means no voice was added.
    return synth.AddVoice(modifier.mLocker, setup, static_cast<CSynthesizeGenerator::EAddVoiceMode>(mode)) != 0;
}
