#pragma once
// What the WAV and AIFF marshallers share when they read a file into a wave:
// the wave of the sample format asked for, chunk look-up, the channels of a
// wave read without its sample data, and the stereo pans.

#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/ChannelCollection.h"
#include "Library/SL/Com/InterchangeFileFormat.h"
#include "Library/SL/Com/WaveInterface.h"

#include <memory>

namespace SL::Private {

// A wave of the given format; sample formats a stream cannot hold give 64-bit float.
std::unique_ptr<IWave> CreateStreamWave(const CWaveFormat& format, const CBitDepth& bitDepth);

// The wave a file's samples are read into: of the requested sample format, or
// of the file's own when none is requested, and recorded as the file's.
std::unique_ptr<IWave> CreateReadWave(const CBitDepth& fileFormat, const CBitDepth& requested);

// The file's chunk of the given id when it is of type T, else null.
template <class T>
T* FindChunk(const CIffContainerChunk& file, const CIffChunk::CFourCharacterCode& id)
{
    return dynamic_cast<T*>(file.Find(id));
}

// Channels that hold no samples yet, located over frames [0, frames).
std::shared_ptr<CChannelCollection> ChannelsWithoutSamples(int channels, long frames);

// Before a file's loop is read: the whole wave plays once.
void SetWholeWaveOneShot(IWave& wave);

// Of a wave read with two channels, the first sits left and the second right.
void SetStereoPans(IWave& wave, int channels);

} // namespace SL::Private
