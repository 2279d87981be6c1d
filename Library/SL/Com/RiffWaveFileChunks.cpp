/*
 * Reads and writes the bodies of the WAV chunks field by field in little-endian order, and maps
 * each child id met inside the RIFF container to a new chunk object. The container chunk takes the
 * factory and creates children through it; the factory returns nullptr for any id it does not
 * know. Each ReadBody reads its fields in on-disk order and reports success only through the
 * stream's state. The sampler reader checks the counts it reads against the chunk's declared size
 * before it sizes any list from them. Each WriteBody writes the same fields in the same order.
 */
#include "Library/SL/Com/RiffWaveFileChunks.h"

namespace SL {

namespace {

// Every chunk here passes this byte order to its base, and both helpers below read and write with
// it.
constexpr GT::CEndianness::EEndian kLittle = GT::CEndianness::EndianLittle;

// A fold over the comma operator runs left to right, so the argument order of every call is the
// on-disk field order.
template <class... T>
void ReadAllLittle(std::istream& is, T&... fields)
{
    (Private::ReadField(is, kLittle, fields), ...);
}

// Same as ReadAllLittle: the argument order is the written field order.
template <class... T>
void WriteAllLittle(std::ostream& os, const T&... fields)
{
    (Private::WriteField(os, kLittle, fields), ...);
}

} // namespace

// Each code must stay four characters long; "fmt " keeps its trailing space.
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CRiffWaveChunk::sId("RIFF");
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CRiffWaveChunk::sFormType("WAVE");
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CFormatChunk::sId("fmt ");
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CDataChunk::sId("data");
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CFactChunk::sId("fact");
const CIffChunk::CFourCharacterCode CRiffWaveFileChunks::CSamplerChunk::sId("smpl");

CRiffWaveFileChunks::CRiffWaveChunk::CRiffWaveChunk(std::shared_ptr<IChunkFactory> factory)
    : CIffContainerChunk(kLittle, sId, sFormType, std::move(factory))
{
}

// Matches the id against the four known codes in turn; any other id gets nullptr.
std::unique_ptr<CIffChunk> CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory::Create(
    const CFourCharacterCode& id)
{
    if (id == CFormatChunk::sId) {
        return std::make_unique<CFormatChunk>();
    }
    if (id == CDataChunk::sId) {
        // Only the data chunk receives the factory's load flag.
        return std::make_unique<CDataChunk>(mLoad);
    }
    if (id == CSamplerChunk::sId) {
        return std::make_unique<CSamplerChunk>();
    }
    if (id == CFactChunk::sId) {
        return std::make_unique<CFactChunk>();
    }
    return nullptr;
}

// ---- fmt ----

CRiffWaveFileChunks::CFormatChunk::CFormatChunk() : CIffChunk(kLittle, sId) {}

// The six fixed fields take 2+2+4+4+2+2 = 16 bytes. With any other declared size, one more 2-byte
// field is read: a size of 18 reads 18 bytes. Only the size field is read, not the bytes it
// counts.
bool CRiffWaveFileChunks::CFormatChunk::ReadBody(std::istream& is)
{
    ReadAllLittle(is, mFormatTag, mChannels, mSampleRate, mBytesPerSecond, mBlockAlign, mBitsPerSample);
    if (GetHeader().GetSize() != 16) {
        ReadAllLittle(is, mExtraSize);
    }
    return !is.fail();
}

bool CRiffWaveFileChunks::CFormatChunk::WriteBody(std::ostream& os)
{
    // mExtraSize is written every time, so this body is 18 bytes long even when a 16-byte chunk
    // was read.
    WriteAllLittle(os, mFormatTag, mChannels, mSampleRate, mBytesPerSecond, mBlockAlign, mBitsPerSample, mExtraSize);
    return !os.fail();
}

// ---- data ----

CRiffWaveFileChunks::CDataChunk::CDataChunk(bool load) : CIffDataChunk(kLittle, sId, load) {}

// ---- fact ----

CRiffWaveFileChunks::CFactChunk::CFactChunk() : CIffChunk(kLittle, sId) {}

bool CRiffWaveFileChunks::CFactChunk::ReadBody(std::istream& is)
{
    ReadAllLittle(is, mSampleFrameCount);
    return !is.fail();
}

bool CRiffWaveFileChunks::CFactChunk::WriteBody(std::ostream& os)
{
    WriteAllLittle(os, mSampleFrameCount);
    return !os.fail();
}

// ---- smpl ----

CRiffWaveFileChunks::CSamplerChunk::CSamplerChunk() : CIffChunk(kLittle, sId) {}

// Nine 32-bit fields make a 36-byte head; each loop takes six 32-bit fields, 24 bytes.
bool CRiffWaveFileChunks::CSamplerChunk::ReadBody(std::istream& is)
{
    ReadAllLittle(is, mManufacturer, mProduct, mSamplePeriod, mMidiUnityNote, mMidiPitchFraction, mSmpteFormat,
            mSmpteOffset, mLoopCount, mSamplerDataSize);
    if (is.fail()) {
        return false;
    }
    // The counts come from the file: they must fit in the body before any list
    // is sized from them.
    const std::int64_t needed = 36 + std::int64_t(mLoopCount) * 24 + std::int64_t(mSamplerDataSize);
    if (needed > GetHeader().GetSize()) {
        // Setting failbit makes the stream report the failure as well as the return value.
        is.setstate(std::ios_base::failbit);
        return false;
    }
    mLoops.assign(mLoopCount, CSampleLoop());
    for (auto& loop : mLoops) {
        ReadAllLittle(is, loop.mIdentifier, loop.mType, loop.mStart, loop.mEnd, loop.mFraction, loop.mPlayCount);
    }
    mSamplerData.assign(mSamplerDataSize, 0);
    // Skips the raw read when there is nothing to read or an earlier read has already failed.
    if (!mSamplerData.empty() && !is.fail()) {
        is.read(reinterpret_cast<char*>(mSamplerData.data()), static_cast<std::streamsize>(mSamplerData.size()));
    }
    return !is.fail();
}

bool CRiffWaveFileChunks::CSamplerChunk::WriteBody(std::ostream& os)
{
    // The counts are taken from the lists, not from the stored fields, so the head always matches
    // what follows it.
    mLoopCount = static_cast<std::uint32_t>(mLoops.size());
    mSamplerDataSize = static_cast<std::uint32_t>(mSamplerData.size());
    WriteAllLittle(os, mManufacturer, mProduct, mSamplePeriod, mMidiUnityNote, mMidiPitchFraction, mSmpteFormat,
             mSmpteOffset, mLoopCount, mSamplerDataSize);
    for (const auto& loop : mLoops) {
        WriteAllLittle(os, loop.mIdentifier, loop.mType, loop.mStart, loop.mEnd, loop.mFraction, loop.mPlayCount);
    }
    if (!mSamplerData.empty()) {
        os.write(reinterpret_cast<const char*>(mSamplerData.data()), static_cast<std::streamsize>(mSamplerData.size()));
    }
    return !os.fail();
}

// ---- file object ----

CRiffWaveDto::CRiffWaveDto(std::shared_ptr<CIffContainerChunk::IChunkFactory> factory)
    : CIffDto<CRiffWaveFileChunks::CRiffWaveChunk>(std::move(factory))
{
}

} // namespace SL
