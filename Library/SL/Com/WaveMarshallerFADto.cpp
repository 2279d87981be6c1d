/*
 * Translates between FORM-AIFF file objects and waves. Unmarshall checks the common chunk and
 * builds a wave in the requested sample format. It fills the channels from loaded sound data, from
 * the source stream, or as sample-less channels of the right length, then sets pans, name, rate,
 * notes and one sustain loop from the instrument and marker chunks. Marshall refuses anything AIFF
 * cannot label, interleaves the channels big-endian into a sound data chunk, and writes three
 * markers and an instrument chunk whose sustain loop points at markers 2 and 3, the layout
 * Unmarshall reads back.
 */
#include "Library/SL/Com/WaveMarshaller.h"

#include "Library/GT/Com/Clip.h"
#include "Library/SL/Com/ChannelInterleaver.h"
#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/SampleByteLayout.h"
#include "Library/SL/Com/WaveMarshallerSupport.h"

#include <cmath>
#include <cstdint>

namespace SL {

namespace {

using CFaChunks = CFormAiffFileChunks;

// Clamps a frame to the unsigned 32-bit range of the AIFF fields: -5 becomes 0, 10 stays 10, and
// 5000000000 becomes 4294967295.
std::uint32_t NonNegative(long frame)
{
    return frame < 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(frame, 0xFFFFFFFFll));
}

} // namespace

namespace Private {

std::unique_ptr<IWave> CWaveMarshallerToFormAiffDtoX::Unmarshall(const CFormAiffDto& file, const CBitDepth& requested,
                                                                  std::istream* samples)
{
    auto* comm = FindChunk<CFaChunks::CCommonChunk>(file, CFaChunks::CCommonChunk::sId);
    auto* ssnd = FindChunk<CFaChunks::CSoundDataChunk>(file, CFaChunks::CSoundDataChunk::sId);
    auto* mark = FindChunk<CFaChunks::CMarkerChunk>(file, CFaChunks::CMarkerChunk::sId);
    auto* inst = FindChunk<CFaChunks::CInstrumentChunk>(file, CFaChunks::CInstrumentChunk::sId);
    auto* name = FindChunk<CFaChunks::CTextChunk>(file, CFaChunks::CTextChunk::sNameId);
    // Without a common chunk there is no channel count, rate or sample size, so no wave is made.
    if (!comm) {
        return nullptr;
    }
    CBitDepth fileFormat;
    try {
        if (comm->mSampleSize <= 0) {
            return nullptr;
        }
        // An 8-bit size maps to Integer8, and any other size n becomes the code 0x10000 + n. A
        // range error thrown while building the bit depth is caught below and gives an empty
        // result.
        fileFormat = CBitDepth(comm->mSampleSize == 8 ? CBitDepth::IdInteger8 : 0x00010000 + comm->mSampleSize);
    } catch (const GT::IRangedNumber<int>::CError&) {
        return nullptr;
    }
    const int channels = comm->mChannels;
    const double rate = static_cast<double>(comm->mSampleRate);
    // Checked before the channel count or rate is used; a zero channel count, for instance, would
    // divide by zero in the frame count below.
    if (!IsUsableStreamShape(channels, rate)) {
        return nullptr;
    }

    std::unique_ptr<IWave> wave = CreateReadWave(fileFormat, requested);

    // The samples start the declared offset into the sound data.
    const std::uint32_t offset = ssnd ? ssnd->mOffset : 0;
    // Read from the stream instead, only when the whole body is there: a loaded body cut short
    // fails the file's reading too.
    const bool streamed = ssnd && !ssnd->IsLoad() && samples != nullptr;
    // A streamed body must be fully present, so a size that differs from the read size is refused,
    // as is a negative body offset.
    if (streamed && (std::int64_t(ssnd->GetSize()) != ssnd->GetReadSize() || ssnd->GetBodyOffset() < 0)) {
        return nullptr;
    }
    if (streamed || (ssnd && ssnd->IsLoad())) {
        const std::size_t size = streamed ? ssnd->GetSize() : ssnd->GetData()->size();
        // An offset past the end of the data would leave a negative byte count, so the file is
        // refused.
        if (offset > size) {
            return nullptr;
        }
        // AIFF keeps 8-bit samples as two's complement.
        const CBitDepth source = fileFormat == CBitDepth::Integer8 ? CBitDepth::Integer8S : fileFormat;
        std::shared_ptr<CChannelCollection> collection;
        if (streamed) {
            collection = CChannelInterleaver::Convert(CWaveFormat::Wave, *samples, ssnd->GetBodyOffset() + offset,
                                                      std::int64_t(size - offset), wave->GetBitDepth(), source,
                                                      ssnd->GetEndian(), channels);
        } else if (offset == 0) {
            // With no offset, the loaded data is converted as it stands. Otherwise the bytes after
            // the offset are copied out first: an offset of 4 into 1004 bytes converts the last
            // 1000.
            collection = CChannelInterleaver::Convert(CWaveFormat::Wave, *ssnd->GetData(), wave->GetBitDepth(), source,
                                                      ssnd->GetEndian(), channels);
        } else {
            const std::vector<unsigned char>& all = *ssnd->GetData();
            const std::vector<unsigned char> afterOffset(all.begin() + offset, all.end());
            collection = CChannelInterleaver::Convert(CWaveFormat::Wave, afterOffset, wave->GetBitDepth(), source,
                                                      ssnd->GetEndian(), channels);
        }
        if (!collection) {
            return nullptr;
        }
        wave->SetChannels(collection);
    } else {
        long frames = 0;
        if (ssnd) {
            if (offset > ssnd->GetSize()) {
                return nullptr;
            }
            // Frames follow from bytes, sample width and channels: 4004 bytes with offset 4 in
            // 16-bit stereo give (4000 / 2) / 2 = 1000 frames.
            frames = static_cast<long>((ssnd->GetSize() - offset) / (fileFormat.GetBits() / 8) / channels);
        }
        wave->SetChannels(ChannelsWithoutSamples(channels, frames));
    }
    SetStereoPans(*wave, channels);
    if (name) {
        wave->SetName(name->mText);
    }
    wave->SetSampleRate(rate);
    if (inst) {
        // Detune is in hundredths of a note, so base note 60 with detune -25 gives 59.75, which is
        // set as the record, actual and play note.
        const double note = inst->mFields.mBaseNote + inst->mFields.mDetune / 100.0;
        wave->SetRecordNote(note);
        wave->SetActualNote(note);
        wave->SetPlayNote(note);
    }
    // SetWholeWaveOneShot sets the starting loop; an instrument chunk, when present, then
    // overrides the mode and frames.
    SetWholeWaveOneShot(*wave);
    ILoop& loop = wave->Loop();
    loop.SetLoopTune(0.0);
    if (inst) {
        const auto& sustain = inst->mFields.mSustainLoop;
        // Play mode 1 maps to Forward, 2 to AlternatePlus, and anything else to OneShot; Marshall
        // writes the same codes.
        switch (sustain.mPlayMode) {
        case 1: loop.SetLoopMode(CLoopMode::Forward); break;
        case 2: loop.SetLoopMode(CLoopMode::AlternatePlus); break;
        default: loop.SetLoopMode(CLoopMode::OneShot); break;
        }
        if (mark) {
            for (const auto& marker : mark->mMarkers) {
                if (marker.mIdentifier == sustain.mBeginMarker) {
                    // A forward loop's begin marker sits one frame after its loop frame, as
                    // Marshall writes it, so marker 101 reads back as loop frame 100.
                    const std::int64_t frame = std::int64_t(marker.mPosition) - (sustain.mPlayMode == 1 ? 1 : 0);
                    loop.SetLoopFrame(static_cast<double>(frame));
                    loop.SetStartFrame(static_cast<double>(std::min<std::int64_t>(0, frame)));
                } else if (marker.mIdentifier == sustain.mEndMarker) {
                    // The end marker points one past the last loop frame, so marker 500 gives end
                    // frame 499, undoing Marshall's +1.
                    loop.SetEndFrame(static_cast<double>(std::int64_t(marker.mPosition) - 1));
                }
            }
        }
    }
    return wave;
}

std::unique_ptr<CFormAiffDto> CWaveMarshallerToFormAiffDtoX::Marshall(const IWave& wave, const CBitDepth& requested)
{
    // Only sampled waves whose record format is an integer kind are written.
    if (!(wave.GetFormat() == CWaveFormat::Wave) || !IsIntegerKind(wave.GetRecordBitDepth().GetValue())) {
        return nullptr;
    }
    CBitDepth written = requested == CBitDepth::None ? wave.GetRecordBitDepth() : requested;
    // Unsigned 8-bit becomes signed 8-bit, the only 8-bit form AIFF holds.
    if (written == CBitDepth::Integer8) {
        written = CBitDepth::Integer8S;
    }
    // AIFF holds signed integers only; anything else would be mislabelled.
    const int code = written.GetValue();
    const bool labelled = code == CBitDepth::IdInteger8S || code == CBitDepth::IdInteger16
                          || code == CBitDepth::IdInteger24 || code == CBitDepth::IdInteger32;
    const long channelCount = static_cast<long>(wave.Channels().size());
    // The channel count must also fit the 16-bit field it is stored in.
    if (!labelled || channelCount > 32767 || !IsUsableStreamShape(channelCount, wave.GetSampleRate())) {
        return nullptr;
    }
    auto file = std::make_unique<CFormAiffDto>(std::make_shared<CFaChunks::CFormAiffChunk::CDefaultChunkFactory>(true));
    // Frames from 0 up to the wave's location end are written, with the end clamped at 0, so a
    // negative end writes no frames.
    const long end = std::max<long>(0, wave.GetLocation().end);
    const GT::CRange<long> range(0, end);

    auto comm = std::make_shared<CFaChunks::CCommonChunk>();
    comm->mChannels = static_cast<std::int16_t>(channelCount);
    comm->mSampleFrames = NonNegative(range.end);
    comm->mSampleSize = static_cast<std::int16_t>(written.GetBits());
    comm->mSampleRate = wave.GetSampleRate();

    auto bytes = CChannelInterleaver::Convert(wave.Channels(), wave.GetBitDepth(), range, written,
                                              GT::CEndianness::EndianBig);
    if (!bytes) {
        return nullptr;
    }
    auto ssnd = std::make_shared<CFaChunks::CSoundDataChunk>(true);
    ssnd->SetData(bytes);

    const ILoop& l = wave.Loop();
    const bool forward = l.GetLoopMode() == CLoopMode::Forward;
    auto mark = std::make_shared<CFaChunks::CMarkerChunk>();
    CFaChunks::CMarkerChunk::CMarker start;
    start.mIdentifier = 1;
    start.mPosition = NonNegative(l.GetStartFrameInteger());
    start.mName.mText = "play start position";
    CFaChunks::CMarkerChunk::CMarker loopStart;
    loopStart.mIdentifier = 2;
    // A forward loop's start is stored one frame later, which Unmarshall undoes for play mode 1:
    // loop frame 100 is written as 101.
    loopStart.mPosition = NonNegative(l.GetLoopFrameInteger()) + (forward ? 1u : 0u);
    loopStart.mName.mText = "loop start position";
    CFaChunks::CMarkerChunk::CMarker loopEnd;
    loopEnd.mIdentifier = 3;
    // Stored one past the last loop frame, so end frame 499 becomes marker 500.
    loopEnd.mPosition = NonNegative(l.GetEndFrameInteger() + 1);
    loopEnd.mName.mText = "loop end position";
    mark->mMarkers = {start, loopStart, loopEnd};
    mark->mMarkerCount = 3;

    auto inst = std::make_shared<CFaChunks::CInstrumentChunk>();
    const double actual = wave.GetActualNote();
    auto& f = inst->mFields;
    // The actual note is split into a rounded base note and hundredths, each clipped to the signed
    // byte range: 60.3 gives base 60 and detune 30, and 59.75 gives base 60 and detune -25.
    f.mBaseNote = GT::RoundClip<std::int8_t>(actual, -128, 127);
    f.mDetune = GT::RoundClip<std::int8_t>((actual - GT::Round(actual)) * 100.0, -128, 127);
    f.mLowNote = 1;
    f.mHighNote = 127;
    f.mLowVelocity = 1;
    f.mHighVelocity = 127;
    f.mGain = 0;
    const int mode = l.GetLoopMode().GetValue();
    f.mSustainLoop.mPlayMode = mode == CLoopMode::IdForward ? 1 : mode == CLoopMode::IdAlternatePlus ? 2 : 0;
    f.mSustainLoop.mBeginMarker = 2;
    f.mSustainLoop.mEndMarker = 3;

    auto name = std::make_shared<CFaChunks::CTextChunk>(CFaChunks::CTextChunk::sNameId);
    name->mText = wave.GetName();

    file->push_back(comm);
    file->push_back(ssnd);
    file->push_back(mark);
    file->push_back(inst);
    file->push_back(name);
    return file;
}

} // namespace Private
} // namespace SL
