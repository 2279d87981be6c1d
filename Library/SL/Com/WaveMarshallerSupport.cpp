/*
 * Helpers the file marshallers share when reading a wave: the wave object for a sample format, the
 * default loop, channels without samples, and stereo pans.
 */
#include "Library/SL/Com/WaveMarshallerSupport.h"

#include "Library/SL/Com/LoopInterface.h"
#include "Library/SL/Com/Wave.h"

namespace SL::Private {

std::unique_ptr<IWave> CreateStreamWave(const CWaveFormat& format, const CBitDepth& bitDepth)
{
    // Integer8 through Float32 each get their own wave type, and any other value, None included,
    // gives 64-bit float.
    switch (bitDepth.GetValue()) {
    case CBitDepth::IdInteger8: return std::make_unique<CWave<CBitDepth::IdInteger8>>(format);
    case CBitDepth::IdInteger16: return std::make_unique<CWave<CBitDepth::IdInteger16>>(format);
    case CBitDepth::IdInteger24: return std::make_unique<CWave<CBitDepth::IdInteger24>>(format);
    case CBitDepth::IdInteger32: return std::make_unique<CWave<CBitDepth::IdInteger32>>(format);
    case CBitDepth::IdFloat32: return std::make_unique<CWave<CBitDepth::IdFloat32>>(format);
    default: return std::make_unique<CWave<CBitDepth::IdFloat64>>(format);
    }
}

std::unique_ptr<IWave> CreateReadWave(const CBitDepth& fileFormat, const CBitDepth& requested)
{
    std::unique_ptr<IWave> wave = CreateStreamWave(CWaveFormat::Wave, requested == CBitDepth::None ? fileFormat : requested);
    // The recorded depth stays the file's even when the samples are held at another depth.
    wave->SetRecordBitDepth(fileFormat);
    return wave;
}

void SetWholeWaveOneShot(IWave& wave)
{
    ILoop& loop = wave.Loop();
    loop.SetLoopMode(CLoopMode::OneShot);
    loop.SetStartFrame(0.0);
    loop.SetLoopFrame(0.0);
    // The end frame is inclusive, so a 100-frame wave ends at 99. The channels must already be set
    // for the location to be right.
    loop.SetEndFrame(static_cast<double>(wave.GetLocation().end) - 1.0);
}

std::shared_ptr<CChannelCollection> ChannelsWithoutSamples(int channels, long frames)
{
    auto collection = std::make_shared<CChannelCollection>(CWaveFormat::Wave);
    collection->Initialize(channels);
    collection->SetLocation(GT::CRange<long>(0, frames));
    return collection;
}

void SetStereoPans(IWave& wave, int channels)
{
    // Only two-channel waves get pans; others keep whatever their channels start with.
    if (channels == 2) {
        wave.Channels()[0]->SetPan(-1.0);
        wave.Channels()[1]->SetPan(1.0);
    }
}

} // namespace SL::Private
