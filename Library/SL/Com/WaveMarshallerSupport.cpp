#include "Library/SL/Com/WaveMarshallerSupport.h"

#include "Library/SL/Com/Wave.h"

namespace SL::Private {

std::unique_ptr<IWave> CreateStreamWave(const CWaveFormat& format, const CBitDepth& bitDepth)
{
    switch (bitDepth.GetValue()) {
    case CBitDepth::IdInteger8: return std::make_unique<CWave<CBitDepth::IdInteger8>>(format);
    case CBitDepth::IdInteger16: return std::make_unique<CWave<CBitDepth::IdInteger16>>(format);
    case CBitDepth::IdInteger24: return std::make_unique<CWave<CBitDepth::IdInteger24>>(format);
    case CBitDepth::IdInteger32: return std::make_unique<CWave<CBitDepth::IdInteger32>>(format);
    case CBitDepth::IdFloat32: return std::make_unique<CWave<CBitDepth::IdFloat32>>(format);
    default: return std::make_unique<CWave<CBitDepth::IdFloat64>>(format);
    }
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
    if (channels == 2) {
        wave.Channels()[0]->SetPan(-1.0);
        wave.Channels()[1]->SetPan(1.0);
    }
}

} // namespace SL::Private
