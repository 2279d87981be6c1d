/*
 * Loads and caches waves as vectors of doubles, with each entry owned by the process-wide cache
 * through a unique pointer. LoadFileObject reads an absolute-path file through SetupBuffer and
 * CopyFromFile into the entry's own buffer and points mData there. The sine generator's entries
 * instead point mData at samples it keeps itself. Lookup is a linear search by id, and removal
 * destroys the entry, so pointers held to it become invalid. The cache and the song buffers are
 * function-local statics built on first use.
 */
#include "General/Com/BufferedWaveSamples.h"

#include "Library/SL/Com/FileSampleIterator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

template <class T>
bool CBufferedWaveSample<T>::SetupBuffer(const std::string& path)
{
    // State is cleared first, so a failed load leaves an entry with no id, size or data.
    mId.clear();
    mSize = 0;
    mBuffer.clear();
    mData = nullptr;
    // A file that yields no values counts as a failure.
    if (!CopyFromFile(path) || mBuffer.empty()) {
        return false;
    }
    // mData points into mBuffer, so the buffer must not change while the entry is in use.
    mData = mBuffer.data();
    mSize = static_cast<long>(mBuffer.size());
    mId = path;
    return true;
}

template <class T>
bool CBufferedWaveSample<T>::CopyFromFile(const std::string& path)
{
    mBuffer.clear();
    SL::CFileSampleIteratorFactory factory;
    const std::shared_ptr<SL::IInputSampleIterator> iterator = factory.Create(path);
    if (!iterator) {
        return false;
    }
    // Only a typed iterator for 16-bit integers is accepted, and its values keep that scale when
    // turned into T.
    auto* typed = dynamic_cast<SL::ITypedInputSampleIterator<SL::CBitDepth::IdInteger16>*>(iterator.get());
    if (typed == nullptr) {
        return false; // only 16-bit integer files are cached
    }
    mAttribute = typed->GetAttribute();
    // Negative header counts become 0. Zero frames or channels give success with an empty buffer,
    // which SetupBuffer then rejects.
    const std::int64_t frames = std::max<std::int64_t>(mAttribute.mFrameCount, 0);
    const std::int64_t channels = std::max<std::int64_t>(mAttribute.mChannelCount, 0);
    if (frames == 0 || channels == 0) {
        return true;
    }
    // The stream's frame count is bounded by the file; reserving follows what really arrives.
    mBuffer.reserve(static_cast<std::size_t>(std::min<std::int64_t>(frames * channels, 1 << 20)));
    // Values are read frame by frame and channel by channel. Reading stops after the iterator's
    // last value, so a short file yields fewer than frames times channels.
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (std::int64_t channel = 0; channel < channels; ++channel) {
            mBuffer.push_back(static_cast<T>(typed->Get()));
            if (!typed->HasNext()) {
                return true;
            }
            typed->Next();
        }
    }
    return true;
}

// CEntry is this instantiation, so the member definitions above are emitted for double.
template class CBufferedWaveSample<double>;

CBufferedWaveSamples::~CBufferedWaveSamples() = default;

void CBufferedWaveSamples::DeleteObject(const CEntry* entry)
{
    if (entry == nullptr) {
        return;
    }
    // Erasing the unique pointer destroys the entry; an entry not in the cache is left alone.
    const auto it = std::find_if(mEntries.begin(), mEntries.end(), [entry](const auto& e) { return e.get() == entry; });
    if (it != mEntries.end()) {
        mEntries.erase(it);
    }
}

const CBufferedWaveSamples::CEntry* CBufferedWaveSamples::FindObject(const std::string& id) const
{
    // The first entry with the id wins; entries from AddEmptyObject may share an id.
    for (const auto& entry : mEntries) {
        if (entry->mId == id) {
            return entry.get();
        }
    }
    return nullptr;
}

CBufferedWaveSamples::CEntry* CBufferedWaveSamples::FindObject(const std::string& id)
{
    return const_cast<CEntry*>(static_cast<const CBufferedWaveSamples&>(*this).FindObject(id));
}

CBufferedWaveSamples::CEntry* CBufferedWaveSamples::GetObject(const std::string& id, bool /*create*/)
{
    return FindObject(id);
}

CBufferedWaveSamples::CEntry* CBufferedWaveSamples::LoadFileObject(const std::string& path)
{
    if (CEntry* found = FindObject(path)) {
        return found;
    }
    // Only absolute paths load; a relative one returns nullptr even when the file exists.
    if (path.empty() || path[0] != '/') {
        return nullptr;
    }
    auto entry = std::make_unique<CEntry>();
    // On failure the unique pointer drops the half-built entry.
    if (!entry->SetupBuffer(path)) {
        return nullptr; // "failed setup '%s'" goes to the silent trace output
    }
    mEntries.push_back(std::move(entry));
    return mEntries.back().get();
}

CBufferedWaveSamples::CEntry* CBufferedWaveSamples::AddEmptyObject()
{
    mEntries.push_back(std::make_unique<CEntry>());
    return mEntries.back().get();
}

bool CBufferedWaveSamples::RemoveObject(const std::string& id)
{
    const CEntry* entry = FindObject(id);
    if (entry == nullptr) {
        return false;
    }
    DeleteObject(entry);
    return true;
}

void CBufferedWaveSamples::RemoveAll()
{
    while (!mEntries.empty()) {
        // Each entry goes through the virtual DeleteObject, so an override sees every removal.
        DeleteObject(mEntries.front().get());
    }
}

std::string CBufferedWaveSamples::GetUniqueId(const std::string& id) const
{
    if (FindObject(id) == nullptr) {
        return id;
    }
    // Suffixes count up from -000. Example: with kick and kick-000 taken, kick-001 is returned.
    for (long n = 0;; ++n) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%03ld", n);
        std::string candidate = id + suffix;
        if (FindObject(candidate) == nullptr) {
            return candidate;
        }
    }
}

void CBufferedWaveSamples::GetIds(std::vector<std::string>& ids) const
{
    // Ids are appended to what the vector already holds.
    for (const auto& entry : mEntries) {
        ids.push_back(entry->mId);
    }
}

SL::CSampleAttribute MonoFloat64Attribute(long frames)
{
    SL::CSampleAttribute attribute(SL::CBitDepth::Float64, 44100.0, 1, GT::CEndianness::sPlatform);
    // The frame count is narrowed to 32 bits.
    attribute.mFrameCount = static_cast<std::int32_t>(frames);
    return attribute;
}

CBufferedWaveSamples& BufferedWaveSamples()
{
    static CBufferedWaveSamples cache;
    return cache;
}

std::vector<std::vector<double>>& SongWaveBuffers()
{
    static std::vector<std::vector<double>> buffers;
    return buffers;
}

CBufferedWaveSamples::CEntry* CSinBufferedWaveSample::AddSinWaveObject(const std::string& id, double frequency,
                                                                        double duration, double amplitude)
{
    CBufferedWaveSamples& cache = BufferedWaveSamples();
    // An id already cached returns nullptr before any member changes.
    if (cache.FindObject(id) != nullptr) {
        return nullptr;
    }
    mEndOfCycle = 0;
    mFirstThreeQuarter = 0;
    mLastThreeQuarter = 0;
    // The frame count truncates duration times 44100, and a negative one gives no samples.
    const long frames = static_cast<long>(duration * 44100.0);
    mSamples.assign(static_cast<std::size_t>(std::max(frames, 0L)), 0.0);
    // The period is counted in samples, and the phase index wraps only once it passes the period,
    // so a cycle spans the period plus one sample. Example: frequency 11025 gives period 4. The
    // index wraps at n 4 and 9, mFirstThreeQuarter becomes 3, and mLastThreeQuarter first takes 8.
    const double period = 44100.0 / frequency;
    long i = 0;
    long cycles = 0;
    for (long n = 0; n < frames; ++n) {
        mSamples[static_cast<std::size_t>(n)] =
            std::sin(static_cast<double>(i) / period * 6.283185307179586) * amplitude * 32767.0;
        ++i;
        double t = static_cast<double>(i);
        if (period < t) {
            mEndOfCycle = n;
            ++cycles;
            t = 0.0;
            i = 0;
        }
        if (3.0 * period * 0.25 < t) {
            if (mFirstThreeQuarter == 0) {
                mFirstThreeQuarter = n;
            }
            if (mLastThreeQuarter < period * static_cast<double>(cycles)) {
                mLastThreeQuarter = n;
            }
        }
    }
    // The entry presents mSamples in place, so it holds only while this generator lives and does
    // not rebuild its samples. Its INTEGER16 attribute matches the ±32767 scale of the values.
    CBufferedWaveSamples::CEntry* entry = cache.AddEmptyObject();
    entry->mData = mSamples.data();
    entry->mSize = static_cast<long>(mSamples.size());
    entry->mAttribute = SL::CSampleAttribute(SL::CBitDepth::Integer16, 44100.0, 1, GT::CEndianness::sPlatform);
    entry->mAttribute.mFrameCount = 0;
    entry->mId = id;
    return entry;
}
