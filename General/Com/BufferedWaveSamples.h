#pragma once
// The process-wide cache of decoded waves, keyed by wave id. An entry either points at samples
// kept elsewhere (the preset wave table, the song wave buffers) or holds samples it loaded from
// a file itself.

#include "Library/SL/Com/SampleAttribute.h"

#include <memory>
#include <string>
#include <vector>

// One cached wave: its id, a view of its samples and (for loaded files) the samples themselves.
template <class T>
class CBufferedWaveSample {
public:
    CBufferedWaveSample() = default;
    CBufferedWaveSample(const CBufferedWaveSample&) = delete;
    CBufferedWaveSample& operator=(const CBufferedWaveSample&) = delete;
    virtual ~CBufferedWaveSample() = default;

    const std::string& GetId() const { return mId; }
    const T* GetData() const { return mData; }
    long GetSize() const { return mSize; }

    // Loads a 16-bit WAV or AIFF file into the entry's own buffer.
    bool SetupBuffer(const std::string& path);
    bool CopyFromFile(const std::string& path);

    std::string mId;
    const T* mData = nullptr;
    long mSize = 0; // values at mData: frames times channels
    // The values are in the scale of this format: ±1.0 for FLOAT64, ±32767 for INTEGER16.
    SL::CSampleAttribute mAttribute;
    std::vector<T> mBuffer;
};

class CBufferedWaveSamples {
public:
    using CEntry = CBufferedWaveSample<double>;

    CBufferedWaveSamples() = default;
    CBufferedWaveSamples(const CBufferedWaveSamples&) = delete;
    CBufferedWaveSamples& operator=(const CBufferedWaveSamples&) = delete;
    virtual ~CBufferedWaveSamples();

    virtual void DeleteObject(const CEntry* entry);

    const CEntry* FindObject(const std::string& id) const;
    CEntry* FindObject(const std::string& id);
    // Looks a wave up by id. An absent id is never taken for a file path, so a voice never
    // opens a file: the create flag is accepted for its callers but loads nothing.
    CEntry* GetObject(const std::string& id, bool create);
    // Loads the wave file at an absolute path once and keeps it under that path.
    CEntry* LoadFileObject(const std::string& path);
    CEntry* AddEmptyObject();
    bool RemoveObject(const std::string& id);
    void RemoveAll();
    std::string GetUniqueId(const std::string& id) const;
    void GetIds(std::vector<std::string>& ids) const;
    long GetCount() const { return static_cast<long>(mEntries.size()); }

private:
    std::vector<std::unique_ptr<CEntry>> mEntries;
};

CBufferedWaveSamples& BufferedWaveSamples();

// The attribute of a mono wave of 64-bit samples at 44.1 kHz held in memory, as the preset
// library and the song tones register them.
SL::CSampleAttribute MonoFloat64Attribute(long frames);

// Decoded samples of the 200 song tone slots; cache entries of song waves point into them, so
// an entry is removed before its buffer changes.
std::vector<std::vector<double>>& SongWaveBuffers();

// A sine-wave generator whose samples a cache entry presents in place.
class CSinBufferedWaveSample {
public:
    CBufferedWaveSamples::CEntry* AddSinWaveObject(const std::string& id, double frequency, double duration,
                                                   double amplitude);

    const std::vector<double>& GetSamples() const { return mSamples; }
    long GetEndOfCycleIndex() const { return mEndOfCycle; }
    long GetFirstThreeQuarterIndex() const { return mFirstThreeQuarter; }
    long GetLastThreeQuarterIndex() const { return mLastThreeQuarter; }

private:
    std::vector<double> mSamples;
    long mEndOfCycle = 0;
    long mFirstThreeQuarter = 0;
    long mLastThreeQuarter = 0;
};
