#pragma once
// Loads a WAV or AIFF file as a wave in a requested sample format and saves a
// wave as such a file. Each available file format tests the file in turn; the
// first that recognises it reads it, even when it then fails.

#include "Library/SL/Com/BitDepth.h"
#include "Library/SL/Com/WaveFileFormat.h"
#include "Library/SL/Com/WaveInterface.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace SL {

class CWaveFileIo {
public:
    // With keepSampleBytes false, files are read without their sample data
    // (the waves get channels without samples).
    explicit CWaveFileIo(bool keepSampleBytes);

    void SetAvailableFileFormats(const std::vector<CWaveFileFormat>& formats) { mFormats = formats; }

    // Empty when the file cannot be opened, is recognised by no available
    // format, or cannot be read. NONE keeps the file's own sample format.
    std::shared_ptr<IWave> Load(const std::string& path, bool normalize, const CBitDepth& requested);
    // First: whether the format recognised the stream; second: the wave.
    std::pair<bool, std::shared_ptr<IWave>> Read(const CWaveFileFormat& format, const CBitDepth& requested,
                                                 std::istream& is);
    // The file is opened only once the wave and format are known to be
    // writable, so a refused save leaves an existing file untouched.
    bool Save(const IWave& wave, const std::string& path, const CWaveFileFormat& format, const CBitDepth& requested);
    bool Write(const IWave& wave, std::ostream& os, const CWaveFileFormat& format, const CBitDepth& requested);

    const std::string& GetPath() const { return mPath; }
    const CWaveFileFormat& GetFormat() const { return mFormat; }

private:
    bool mKeepSampleBytes;
    std::vector<CWaveFileFormat> mFormats;
    std::string mPath;
    CWaveFileFormat mFormat;
};

} // namespace SL
