#pragma once
// Translates between the WAV and AIFF file objects and waves: a file object
// just read becomes a new wave (format, channels, rate, recorded note, one
// loop, the AIFF name), and a wave becomes a file object ready to be written.
// An empty result means nothing was made.

#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/FormAiffFileChunks.h"
#include "Library/SL/Com/RiffWaveFileChunks.h"
#include "Library/SL/Com/WaveInterface.h"

#include <istream>
#include <memory>

namespace SL {

namespace Private {

class CWaveMarshallerToRiffWaveDtoX {
public:
    // NONE asks for the file's own format. A file read without its sample bytes takes them
    // from samples, the stream it was read from, when one is given.
    std::unique_ptr<IWave> Unmarshall(const CRiffWaveDto& file, const CBitDepth& requested,
                                      std::istream* samples = nullptr);
    // NONE writes the wave's record format.
    std::unique_ptr<CRiffWaveDto> Marshall(const IWave& wave, const CBitDepth& requested);
};

class CWaveMarshallerToFormAiffDtoX {
public:
    std::unique_ptr<IWave> Unmarshall(const CFormAiffDto& file, const CBitDepth& requested,
                                      std::istream* samples = nullptr);
    std::unique_ptr<CFormAiffDto> Marshall(const IWave& wave, const CBitDepth& requested);
};

// A count of 1 to kMaxChannels channels and a finite positive rate: what a
// file must declare before anything is sized or divided by it.
bool IsUsableStreamShape(long channels, double rate);

} // namespace Private

class CWaveMarshallerX {
public:
    std::unique_ptr<IWave> Unmarshall(const CRiffWaveDto& file, const CBitDepth& requested,
                                      std::istream* samples = nullptr)
    {
        return Private::CWaveMarshallerToRiffWaveDtoX().Unmarshall(file, requested, samples);
    }
    std::unique_ptr<IWave> Unmarshall(const CFormAiffDto& file, const CBitDepth& requested,
                                      std::istream* samples = nullptr)
    {
        return Private::CWaveMarshallerToFormAiffDtoX().Unmarshall(file, requested, samples);
    }
    std::unique_ptr<CRiffWaveDto> MarshallToRiffWaveDto(const IWave& wave, const CBitDepth& requested)
    {
        return Private::CWaveMarshallerToRiffWaveDtoX().Marshall(wave, requested);
    }
    std::unique_ptr<CFormAiffDto> MarshallToFormAiffDto(const IWave& wave, const CBitDepth& requested)
    {
        return Private::CWaveMarshallerToFormAiffDtoX().Marshall(wave, requested);
    }
};

} // namespace SL
