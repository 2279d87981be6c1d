/*
 * Converts between a RIFF WAV chunk set and a wave object in both directions. Unmarshall needs the
 * fmt chunk and takes the sample format from it. It builds the wave through the shared support
 * helpers, then fills its channels from a loaded body, from the sample stream, or as empty
 * channels of a counted length, and finally applies pans, notes and the first sampler loop.
 * Marshall checks the wave and the target format, then builds fmt, fact, data and smpl chunks.
 * Loop ends and notes use a 32-bit fixed-point fraction, and the two directions invert each
 * other's loop and note arithmetic.
 */
#include "Library/SL/Com/WaveMarshaller.h"

#include "Library/GT/Com/Clip.h"
#include "Library/SL/Com/ChannelInterleaver.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/SampleByteLayout.h"
#include "Library/SL/Com/WaveMarshallerSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace SL {

namespace {

using CRwChunks = CRiffWaveFileChunks;
using CSamplerLoop = CRwChunks::CSamplerChunk::CSampleLoop;

// The largest 32-bit unsigned value: a fraction in [0, 1) times this fills a 32-bit fraction
// field, and dividing the field by it gives the fraction back.
constexpr double kFractionScale = 4294967295.0;

std::uint32_t ToUnsigned32(double v)
{
    return static_cast<std::uint32_t>(GT::RoundClipA<unsigned long>(v));
}

// The one loop of a read wave, from the first sampler loop.
void ReadLoop(IWave& wave, const CSamplerLoop& loop)
{
    std::int64_t loopFrame;
    CLoopMode mode = CLoopMode::OneShot;
    // A forward loop (type 0, any play count but 1) stores its loop frame one before the file's
    // start, and Marshall adds the one back. Start 100, end 200, fraction 0 gives loop frame 99,
    // start frame 0 and end frame 200.0.
    if (loop.mType == 0 && loop.mPlayCount != 1) {
        // Frames are signed: a loop from frame 0 gives loop frame -1.
        loopFrame = std::int64_t(loop.mStart) - 1;
        mode = CLoopMode::Forward;
    } else {
        loopFrame = loop.mStart;
        // Type and play count pairs not listed here keep the default one-shot mode, with the loop
        // frame at the file's start.
        if (loop.mType == 0 && loop.mPlayCount == 1) {
            mode = CLoopMode::OneShot;
        } else if (loop.mType == 1 && loop.mPlayCount == 0) {
            mode = CLoopMode::AlternatePlus;
        } else if (loop.mType == 2 && loop.mPlayCount == 1) {
            mode = CLoopMode::OneShotReverse;
        } else if (loop.mType == 2 && loop.mPlayCount == 0) {
            mode = CLoopMode::ForwardReverse;
        }
    }
    ILoop& l = wave.Loop();
    l.SetLoopMode(mode);
    l.SetLoopFrame(static_cast<double>(loopFrame));
    // The start frame is 0 unless the loop frame is negative, which only a forward loop from frame
    // 0 gives (start frame -1).
    l.SetStartFrame(static_cast<double>(std::min<std::int64_t>(0, loopFrame)));
    // The end frame carries the fixed-point fraction, so end 200 with a fraction of half the scale
    // gives about 200.5.
    l.SetEndFrame(static_cast<double>(std::int64_t(loop.mEnd)) + loop.mFraction / kFractionScale);
    l.SetLoopTune(0.0);
}

} // namespace

namespace Private {

// Both directions reject a shape outside these bounds, so later divisions by the channel count
// never see zero.
bool IsUsableStreamShape(long channels, double rate)
{
    return channels >= 1 && channels <= kMaxChannels && std::isfinite(rate) && rate > 0.0;
}

std::unique_ptr<IWave> CWaveMarshallerToRiffWaveDtoX::Unmarshall(const CRiffWaveDto& file, const CBitDepth& requested,
                                                                  std::istream* samples)
{
    auto* fmt = FindChunk<CRwChunks::CFormatChunk>(file, CRwChunks::CFormatChunk::sId);
    auto* fact = FindChunk<CRwChunks::CFactChunk>(file, CRwChunks::CFactChunk::sId);
    auto* smpl = FindChunk<CRwChunks::CSamplerChunk>(file, CRwChunks::CSamplerChunk::sId);
    auto* data = FindChunk<CRwChunks::CDataChunk>(file, CRwChunks::CDataChunk::sId);
    if (!fmt) {
        return nullptr;
    }
    // There are three cases: a body already in memory, a body read from the stream, or no samples
    // at all, where only the length is worked out.
    const bool loaded = data && data->IsLoad();
    // Read from the stream instead, only when the whole body is there: a loaded body cut short
    // fails the file's reading too.
    const bool streamed = data && !loaded && samples != nullptr;
    if (streamed && std::int64_t(data->GetSize()) != data->GetReadSize()) {
        return nullptr;
    }
    CBitDepth fileFormat;
    // Tag 1 is integer PCM. There, 8-bit data takes the library's unsigned 8-bit id and other
    // widths the integer code for their bit count. Tag 3 is IEEE float. A width that
    // CBitDepth::FromCode does not know fails the read.
    if (fmt->mFormatTag == 1) {
        const int code = fmt->mBitsPerSample == 8 ? CBitDepth::IdInteger8 : 0x00010000 + fmt->mBitsPerSample;
        if (!CBitDepth::FromCode(code, fileFormat)) {
            return nullptr;
        }
    } else if (fmt->mFormatTag == 3) {
        if (!CBitDepth::FromCode(0x00020000 + fmt->mBitsPerSample, fileFormat)) {
            return nullptr;
        }
    } else if (loaded || streamed) {
        return nullptr;
    }
    const int channels = fmt->mChannels;
    const double rate = static_cast<double>(fmt->mSampleRate);
    if (!IsUsableStreamShape(channels, rate)) {
        return nullptr;
    }

    std::unique_ptr<IWave> wave = CreateReadWave(fileFormat, requested);

    if (loaded || streamed) {
        // Both paths convert from the file's format, byte order and channel count into the wave's
        // own depth, which is the requested one or else the file's.
        auto collection =
            loaded ? CChannelInterleaver::Convert(CWaveFormat::Wave, *data->GetData(), wave->GetBitDepth(), fileFormat,
                                                  data->GetEndian(), channels)
                   : CChannelInterleaver::Convert(CWaveFormat::Wave, *samples, data->GetBodyOffset(),
                                                  data->GetSize(), wave->GetBitDepth(), fileFormat,
                                                  data->GetEndian(), channels);
        if (!collection) {
            return nullptr;
        }
        wave->SetChannels(collection);
    } else {
        long frames = 0;
        // Without samples, the frame count comes from fact when the format is None, and otherwise
        // from the body size. For example, 400 bytes of 16-bit stereo give 400 / 2 / 2 = 100
        // frames. A known format with no data chunk leaves 0.
        if (fileFormat == CBitDepth::None) {
            frames = fact ? static_cast<long>(fact->mSampleFrameCount) : 0;
        } else if (data) {
            frames = static_cast<long>(data->GetSize() / (fileFormat.GetBits() / 8) / channels);
        }
        wave->SetChannels(ChannelsWithoutSamples(channels, frames));
    }
    // This must come after SetChannels, because pans index channels 0 and 1.
    SetStereoPans(*wave, channels);
    wave->SetSampleRate(rate);
    if (smpl) {
        // The note is the unity note minus the pitch fraction: unity 61 with a fraction of 0.75 of
        // the scale reads as 60.25, the inverse of Marshall's rounding up.
        const double note = static_cast<double>(smpl->mMidiUnityNote) - smpl->mMidiPitchFraction / kFractionScale;
        wave->SetRecordNote(note);
        wave->SetActualNote(note);
        wave->SetPlayNote(note);
    }
    // The whole-wave one-shot needs the channels' location for its end frame, and the first
    // sampler loop then overrides it.
    SetWholeWaveOneShot(*wave);
    if (smpl && !smpl->mLoops.empty()) {
        ReadLoop(*wave, smpl->mLoops.front());
    }
    return wave;
}

std::unique_ptr<CRiffWaveDto> CWaveMarshallerToRiffWaveDtoX::Marshall(const IWave& wave, const CBitDepth& requested)
{
    const int record = wave.GetRecordBitDepth().GetValue();
    if (!(wave.GetFormat() == CWaveFormat::Wave) || !(IsIntegerKind(record) || IsFloatKind(record))) {
        return nullptr;
    }
    // With no requested depth, the file takes the wave's recorded depth, not its in-memory one.
    const CBitDepth written = requested == CBitDepth::None ? wave.GetRecordBitDepth() : requested;
    const int code = written.GetValue();
    // Only what a WAV file can label: unsigned 8-bit, signed 16 to 32-bit
    // integers and 32- or 64-bit floats.
    const bool labelled = code == CBitDepth::IdInteger8 || code == CBitDepth::IdInteger16
                          || code == CBitDepth::IdInteger24 || code == CBitDepth::IdInteger32
                          || code == CBitDepth::IdFloat32 || code == CBitDepth::IdFloat64;
    const long channelCount = static_cast<long>(wave.Channels().size());
    if (!labelled || !IsUsableStreamShape(channelCount, wave.GetSampleRate())) {
        return nullptr;
    }
    auto file = std::make_unique<CRiffWaveDto>(std::make_shared<CRwChunks::CRiffWaveChunk::CDefaultChunkFactory>(true));
    // Frames [0, end) of the wave's location are written, and a negative end writes none.
    const long end = std::max<long>(0, wave.GetLocation().end);
    const GT::CRange<long> range(0, end);
    const std::uint16_t width = static_cast<std::uint16_t>(written.GetBits() / 8);

    auto fmt = std::make_shared<CRwChunks::CFormatChunk>();
    fmt->mFormatTag = IsIntegerKind(code) ? 1 : 3;
    fmt->mChannels = static_cast<std::uint16_t>(channelCount);
    fmt->mSampleRate = ToUnsigned32(wave.GetSampleRate());
    // Block align is channels times bytes per sample, and bytes per second is computed in 64 bits
    // before narrowing. At 44100 Hz, 16-bit stereo gives 4 and 176400.
    fmt->mBlockAlign = static_cast<std::uint16_t>(channelCount * width);
    fmt->mBytesPerSecond = static_cast<std::uint32_t>(std::uint64_t(fmt->mSampleRate) * fmt->mBlockAlign);
    fmt->mBitsPerSample = static_cast<std::uint16_t>(written.GetBits());
    fmt->mExtraSize = 0;

    // Samples go from the wave's in-memory depth to the written depth, little-endian as WAV stores
    // them.
    auto bytes = CChannelInterleaver::Convert(wave.Channels(), wave.GetBitDepth(), range, written,
                                              GT::CEndianness::EndianLittle);
    if (!bytes) {
        return nullptr;
    }
    auto data = std::make_shared<CRwChunks::CDataChunk>(true);
    data->SetData(bytes);

    auto smpl = std::make_shared<CRwChunks::CSamplerChunk>();
    // The sample period in nanoseconds: 1e9 / 44100 gives about 22675.
    smpl->mSamplePeriod = static_cast<std::uint32_t>(GT::Clip<std::uint32_t>(1e9 / wave.GetSampleRate(), 0u, 0xFFFFFFFFu));
    const double actual = wave.GetActualNote();
    // The note is rounded up and the remainder stored as a fraction below it: 60.25 gives unity 61
    // and a fraction of 0.75 of the scale.
    smpl->mMidiUnityNote = GT::Clip<std::uint32_t>(std::ceil(actual), 0u, 0xFFFFFFFFu);
    smpl->mMidiPitchFraction = ToUnsigned32((smpl->mMidiUnityNote - actual) * kFractionScale);
    const ILoop& l = wave.Loop();
    CSamplerLoop loop;
    const int mode = l.GetLoopMode().GetValue();
    if (mode == CLoopMode::IdForward) {
        loop.mType = 0;
        loop.mPlayCount = 0;
        // The written loop length is the wave's length divided by 2^(tune/12), split into whole
        // frames and a fraction. Loop frame 99, end 200 and tune 0 give start 100 and end 200.
        // With tune 12, the length 101 halves to 50.5, giving end 149 and a fraction of about half
        // the scale.
        const double ratio = std::pow(2.0, l.GetLoopTune() / 12.0);
        double integral = 0.0;
        const double fraction = std::modf((l.GetEndFrame() - l.GetLoopFrame()) / ratio, &integral);
        const std::uint64_t loopFrame = ToUnsigned32(l.GetLoopFrame());
        // Start is one past the loop frame, undoing ReadLoop's minus one, and both ends are held
        // within 32 bits.
        loop.mStart = static_cast<std::uint32_t>(std::min<std::uint64_t>(loopFrame + 1, 0xFFFFFFFFu));
        loop.mEnd = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(loopFrame + ToUnsigned32(integral), 0xFFFFFFFFu));
        loop.mFraction = ToUnsigned32(fraction * kFractionScale);
    } else {
        // These map back to the same type and play count pairs that ReadLoop reads. One-shot and
        // any unlisted mode write type 0 played once, with no fraction and no tuning applied.
        switch (mode) {
        case CLoopMode::IdAlternatePlus: loop.mType = 1; loop.mPlayCount = 0; break;
        case CLoopMode::IdOneShotReverse: loop.mType = 2; loop.mPlayCount = 1; break;
        case CLoopMode::IdForwardReverse: loop.mType = 2; loop.mPlayCount = 0; break;
        default: loop.mType = 0; loop.mPlayCount = 1; break;
        }
        loop.mStart = ToUnsigned32(l.GetLoopFrame());
        loop.mEnd = ToUnsigned32(l.GetEndFrame());
        loop.mFraction = 0;
    }
    smpl->mLoops.push_back(loop);

    auto fact = std::make_shared<CRwChunks::CFactChunk>();
    fact->mSampleFrameCount = static_cast<std::uint32_t>(range.end - range.begin);

    // Chunks are appended in the order fmt, fact, data, smpl.
    file->push_back(fmt);
    file->push_back(fact);
    file->push_back(data);
    file->push_back(smpl);
    return file;
}

} // namespace Private
} // namespace SL
