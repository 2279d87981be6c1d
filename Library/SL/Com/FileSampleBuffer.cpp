/*
 * Turns a path into a sample buffer over a RIFF WAVE or AIFF file, and prepares new files of
 * either kind for writing. Reading opens the path through CFileDataSource and probes for WAVE,
 * then AIFF. It parses the header with a chunk factory that builds just the format and data
 * chunks, and derives a CSampleAttribute. MakeSource then gets the samples' byte range, clamped to
 * the stream. Writing checks CanWrite before the file is opened and reserves a fixed header area.
 * It then hands the buffer a finalizer which, when called, rewrites the header at offset 0 from
 * the final byte range. CFileSampleBuffer is instantiated per bit depth through
 * Private::DispatchStreamFormat.
 */
#include "Library/SL/Com/FileSampleBuffer.h"

#include "Library/GT/Com/Clip.h"
#include "Library/SL/Com/FileDataSource.h"
#include "Library/SL/Com/FormAiffFileChunks.h"
#include "Library/SL/Com/RiffWaveFileChunks.h"

#include <cmath>
#include <limits>

namespace SL {

namespace {

using CRiffChunks = CRiffWaveFileChunks;
using CAiffChunks = CFormAiffFileChunks;

// Every offset and byte count is capped at the largest std::int32_t. This way the frame count and
// the 32-bit chunk sizes can hold them.
constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

// The length of the whole stream; -1 when it cannot tell.
std::int64_t StreamLength(std::istream& is)
{
    // A stream in a failed state ignores seekg, so the flags are cleared first.
    is.clear();
    is.seekg(0, std::ios_base::end);
    const std::int64_t length = static_cast<std::int64_t>(is.tellg());
    // Clearing again removes any error the seek left. The read position is left at the end of the
    // stream.
    is.clear();
    return length;
}

// Refuses NaN, infinity, zero and negative rates.
bool IsUsableRate(double rate)
{
    return std::isfinite(rate) && rate > 0.0;
}

// Clamps a declared range of sample bytes to what the stream holds and sets
// the frame count from the bytes that are really there.
std::shared_ptr<CFileSampleBufferFactory::CInputSource> MakeSource(const CWaveFileFormat& format,
                                                                   CSampleAttribute attribute,
                                                                   std::shared_ptr<std::istream> stream,
                                                                   std::int64_t begin, std::int64_t end)
{
    // Example: begin 44, a declared end of 1044 and a stream of 500 bytes give the range [44,
    // 500). The 456 bytes actually present then go to ToFrameCount. A begin of 600 on that stream
    // gives the empty range [600, 600).
    const std::int64_t length = StreamLength(*stream);
    if (length < 0 || begin < 0 || begin > kMaxOffset) {
        return nullptr;
    }
    end = std::min({end, length, kMaxOffset});
    if (end < begin) {
        end = begin;
    }
    attribute.mFrameCount = static_cast<std::int32_t>(attribute.ToFrameCount(static_cast<long>(end - begin)));
    return std::make_shared<CFileSampleBufferFactory::CInputSource>(
        format, attribute, std::move(stream), GT::CRange<long>(static_cast<long>(begin), static_cast<long>(end)));
}

std::int64_t DataEnd(const CSampleAttribute& attribute, std::int64_t start)
{
    // Example: 1000 frames of 2 channels at 16 bits give 4000 bytes. A zero or unknown frame count
    // leaves the end open at kMaxOffset.
    const std::int64_t bytes = std::int64_t(attribute.mFrameCount) * attribute.mChannelCount
                               * (attribute.mBitDepth.GetBits() / 8);
    if (bytes <= 0) {
        return kMaxOffset;
    }
    return std::min(start + bytes, kMaxOffset);
}

std::uint32_t RangeBytes(const GT::CRange<long>& range)
{
    const std::int64_t n = std::int64_t(range.end) - range.begin;
    // An empty or reversed range counts as 0 bytes.
    return n <= 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(n, kMaxOffset));
}

} // namespace

// ---- chunk factories --------------------------------------------------------------------

std::unique_ptr<CIffChunk> CFileSampleBufferFactory::CChunkFactory0::Create(const CIffChunk::CFourCharacterCode& id)
{
    // For reading, only the format and data chunks get objects. For any other id the factory
    // yields nullptr.
    if (id == CRiffChunks::CFormatChunk::sId) {
        return std::make_unique<CRiffChunks::CFormatChunk>();
    }
    if (id == CRiffChunks::CDataChunk::sId) {
        return std::make_unique<CRiffChunks::CDataChunk>(false);
    }
    return nullptr;
}

std::unique_ptr<CIffChunk> CFileSampleBufferFactory::CChunkFactory1::Create(const CIffChunk::CFourCharacterCode& id)
{
    if (id == CAiffChunks::CCommonChunk::sId) {
        return std::make_unique<CAiffChunks::CCommonChunk>();
    }
    if (id == CAiffChunks::CSoundDataChunk::sId) {
        return std::make_unique<CAiffChunks::CSoundDataChunk>(false);
    }
    return nullptr;
}

// ---- input sources ----------------------------------------------------------------------

std::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromRiffWave(
    std::shared_ptr<std::istream> stream)
{
    // A failed open reaches here as an empty pointer and ends the read.
    if (!stream) {
        return nullptr;
    }
    CRiffWaveDto dto(std::make_shared<CChunkFactory0>());
    if (!dto.Read(*stream)) {
        return nullptr;
    }
    // dynamic_cast yields null both when a chunk is absent and when it has another type. Both
    // chunks are required.
    auto* fmt = dynamic_cast<CRiffChunks::CFormatChunk*>(dto.Find(CRiffChunks::CFormatChunk::sId));
    auto* data = dynamic_cast<CRiffChunks::CDataChunk*>(dto.Find(CRiffChunks::CDataChunk::sId));
    if (!fmt || !data) {
        return nullptr;
    }
    int code;
    if (fmt->mFormatTag == 1) {
        // Under the WAVE format, tag 1 is integer PCM and tag 3 is IEEE float. 8-bit integer WAVE
        // gets the code IdInteger8. Other widths build a code from a base plus the bit count, and
        // FromCode refuses any code it does not know.
        code = fmt->mBitsPerSample == 8 ? CBitDepth::IdInteger8 : 0x00010000 + fmt->mBitsPerSample;
    } else if (fmt->mFormatTag == 3) {
        code = 0x00020000 + fmt->mBitsPerSample;
    } else {
        return nullptr;
    }
    CBitDepth bitDepth;
    if (!CBitDepth::FromCode(code, bitDepth) || fmt->mChannels < 1 || fmt->mChannels > Private::kMaxChannels
        || !IsUsableRate(fmt->mSampleRate)) {
        return nullptr;
    }
    CSampleAttribute attribute(bitDepth, static_cast<double>(fmt->mSampleRate), fmt->mChannels,
                               GT::CEndianness::EndianLittle);
    // The range runs from the data chunk's position for its declared size. MakeSource shortens it
    // to the bytes the stream really has, so a truncated file yields fewer frames.
    const std::int64_t begin = data->GetHeader().GetPosition();
    return MakeSource(CWaveFileFormat::RiffWave, attribute, std::move(stream), begin, begin + data->GetHeader().GetSize());
}

std::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::CreateInputSourceFromFormAiff(
    std::shared_ptr<std::istream> stream)
{
    if (!stream) {
        return nullptr;
    }
    CFormAiffDto dto(std::make_shared<CChunkFactory1>());
    if (!dto.Read(*stream)) {
        return nullptr;
    }
    auto* comm = dynamic_cast<CAiffChunks::CCommonChunk*>(dto.Find(CAiffChunks::CCommonChunk::sId));
    auto* ssnd = dynamic_cast<CAiffChunks::CSoundDataChunk*>(dto.Find(CAiffChunks::CSoundDataChunk::sId));
    if (!comm || !ssnd) {
        return nullptr;
    }
    // 8-bit AIFF maps to IdInteger8S, not to WAVE's IdInteger8. A non-positive sample size is
    // refused before FromCode is consulted.
    const int code = comm->mSampleSize == 8 ? CBitDepth::IdInteger8S : 0x00010000 + comm->mSampleSize;
    const double rate = static_cast<double>(comm->mSampleRate);
    CBitDepth bitDepth;
    if (comm->mSampleSize <= 0 || !CBitDepth::FromCode(code, bitDepth) || comm->mChannels < 1
        || comm->mChannels > Private::kMaxChannels || !IsUsableRate(rate)) {
        return nullptr;
    }
    CSampleAttribute attribute(bitDepth, rate, comm->mChannels, GT::CEndianness::EndianBig);
    // The sample data start after the offset and block size fields and the
    // offset the chunk declares; an offset beyond the chunk is refused.
    const std::int64_t body = ssnd->GetHeader().GetPosition();
    const std::int64_t end = body + ssnd->GetHeader().GetSize();
    // Example: body 100, size 1008 and offset 0 give [108, 1108). An offset of 2000 puts begin at
    // 2108, past the end, and the file is refused.
    const std::int64_t begin = body + 8 + std::int64_t(ssnd->mOffset);
    if (begin > end) {
        return nullptr;
    }
    return MakeSource(CWaveFileFormat::FormAiff, attribute, std::move(stream), begin, end);
}

std::shared_ptr<CFileSampleBufferFactory::CInputSource> CFileSampleBufferFactory::OpenInputSource(
    const std::string& path)
{
    // Opened read-only and without update. The same stream serves both the probes and the read.
    auto stream = CFileDataSource(path, false).CreateInputStream();
    if (!stream) {
        return nullptr;
    }
    // WAVE is tried before AIFF. A stream that neither probe accepts yields nullptr.
    if (CRiffWaveDto(std::make_shared<CRiffChunks::CRiffWaveChunk::CDefaultChunkFactory>(true)).CanRead(*stream)) {
        return CreateInputSourceFromRiffWave(stream);
    }
    if (CFormAiffDto(std::make_shared<CAiffChunks::CFormAiffChunk::CDefaultChunkFactory>(true)).CanRead(*stream)) {
        return CreateInputSourceFromFormAiff(stream);
    }
    return nullptr;
}

std::shared_ptr<CFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::OpenOutputSource(
    const CSampleAttribute& attribute, const std::string& path, const CWaveFileFormat& format)
{
    // Refuse before the file is created or emptied.
    if (!CanWrite(attribute, format)) {
        return nullptr;
    }
    // Without update, the output stream creates the file or truncates it.
    auto stream = CFileDataSource(path, false).CreateOutputStream();
    if (!stream) {
        return nullptr;
    }
    // CanWrite has already refused every format other than these two, so only FormAiff reaches the
    // second branch.
    return format == CWaveFileFormat::RiffWave ? CreateOutputSourceFromRiffWave(attribute, stream)
                                               : CreateOutputSourceFromFormAiff(attribute, stream);
}

// ---- output sources and finalizers ------------------------------------------------------

bool CFileSampleBufferFactory::CanWrite(const CSampleAttribute& attribute, const CWaveFileFormat& format)
{
    const int code = attribute.mBitDepth.GetValue();
    // Only these six depths can be written. IdInteger8S is not among them, so CanWrite refuses it
    // for both formats.
    const bool streamFormat = code == CBitDepth::IdInteger8 || code == CBitDepth::IdInteger16
                              || code == CBitDepth::IdInteger24 || code == CBitDepth::IdInteger32
                              || code == CBitDepth::IdFloat32 || code == CBitDepth::IdFloat64;
    if (!streamFormat || attribute.mChannelCount < 1 || attribute.mChannelCount > Private::kMaxChannels
        || !IsUsableRate(attribute.mSampleRate)) {
        return false;
    }
    if (format == CWaveFileFormat::RiffWave) {
        // The WAVE header stores the rate as a 32-bit unsigned integer, so any usable rate up to
        // 4294967295 is accepted.
        return attribute.mSampleRate <= 4294967295.0;
    }
    if (format == CWaveFileFormat::FormAiff) {
        // AIFF accepts the integer kinds except IdInteger8, which refuses the float depths as
        // well.
        return Private::IsIntegerKind(code) && code != CBitDepth::IdInteger8;
    }
    return false;
}

std::shared_ptr<CFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(
    const CSampleAttribute& attribute, std::shared_ptr<std::ostream> stream)
{
    // Checked again because this method can be called directly, bypassing OpenOutputSource.
    if (!stream || !CanWrite(attribute, CWaveFileFormat::RiffWave)) {
        return nullptr;
    }
    // The copy forces the byte order: little-endian for WAVE, big-endian for AIFF, whatever the
    // caller's attribute says.
    CSampleAttribute a(attribute);
    a.SetEndian(GT::CEndianness::EndianLittle);
    // Samples start at a fixed offset after the container header, leaving room for the header the
    // finalizer writes. The end comes from DataEnd.
    const std::int64_t start = CIffContainerChunk::GetByteSize() + 34;
    return std::make_shared<COutputSource>(CWaveFileFormat::RiffWave, a, std::move(stream),
                                           GT::CRange<long>(static_cast<long>(start), static_cast<long>(DataEnd(a, start))),
                                           &CFinalizer0::Finalize);
}

std::shared_ptr<CFileSampleBufferFactory::COutputSource> CFileSampleBufferFactory::CreateOutputSourceFromFormAiff(
    const CSampleAttribute& attribute, std::shared_ptr<std::ostream> stream)
{
    if (!stream || !CanWrite(attribute, CWaveFileFormat::FormAiff)) {
        return nullptr;
    }
    CSampleAttribute a(attribute);
    a.SetEndian(GT::CEndianness::EndianBig);
    const std::int64_t start = CIffContainerChunk::GetByteSize() + 42;
    return std::make_shared<COutputSource>(CWaveFileFormat::FormAiff, a, std::move(stream),
                                           GT::CRange<long>(static_cast<long>(start), static_cast<long>(DataEnd(a, start))),
                                           &CFinalizer1::Finalize);
}

bool CFileSampleBufferFactory::CFinalizer0::Finalize(const CSampleAttribute& attribute,
                                                     std::shared_ptr<std::ostream> stream, const GT::CRange<long>& range)
{
    if (!stream) {
        return false;
    }
    const int code = attribute.mBitDepth.GetValue();
    // The low 16 bits of the depth code become the sample width. For example, 2 channels of 16
    // bits at 44100 give a block align of 4 and 176400 bytes per second.
    const std::uint16_t bits = static_cast<std::uint16_t>(code & 0xFFFF);
    const std::uint16_t channels = static_cast<std::uint16_t>(attribute.mChannelCount);
    CRiffWaveDto dto(nullptr);
    auto fmt = std::make_shared<CRiffChunks::CFormatChunk>();
    fmt->mFormatTag = Private::IsIntegerKind(code) ? 1 : 3;
    fmt->mChannels = channels;
    fmt->mSampleRate = GT::RoundClipA<unsigned long>(attribute.mSampleRate);
    fmt->mBlockAlign = static_cast<std::uint16_t>(channels * (bits / 8));
    // The product is formed in 64 bits before it narrows to the 32-bit field.
    fmt->mBytesPerSecond = static_cast<std::uint32_t>(std::uint64_t(fmt->mSampleRate) * fmt->mBlockAlign);
    fmt->mBitsPerSample = bits;
    auto data = std::make_shared<CRiffChunks::CDataChunk>(false);
    data->SetSize(RangeBytes(range));
    dto.push_back(fmt);
    dto.push_back(data);
    // The stream may be failed or positioned after the samples. Clearing and seeking to 0 lets the
    // header overwrite the reserved area, and any failure along the way returns false.
    stream->clear();
    stream->seekp(0, std::ios_base::beg);
    return dto.Write(*stream) && !stream->fail();
}

bool CFileSampleBufferFactory::CFinalizer1::Finalize(const CSampleAttribute& attribute,
                                                     std::shared_ptr<std::ostream> stream, const GT::CRange<long>& range)
{
    if (!stream) {
        return false;
    }
    const std::uint32_t n = RangeBytes(range);
    CFormAiffDto dto(nullptr);
    auto comm = std::make_shared<CAiffChunks::CCommonChunk>();
    comm->mChannels = static_cast<std::int16_t>(attribute.mChannelCount);
    // The frame count comes from the data bytes via ToFrameCount, with the same capped byte count
    // as the sound data chunk size.
    comm->mSampleFrames = static_cast<std::uint32_t>(attribute.ToFrameCount(static_cast<long>(n)));
    comm->mSampleSize = static_cast<std::int16_t>(attribute.mBitDepth.GetValue() & 0xFFFF);
    comm->mSampleRate = attribute.mSampleRate;
    auto ssnd = std::make_shared<CAiffChunks::CSoundDataChunk>(false);
    ssnd->SetSize(n);
    dto.push_back(comm);
    dto.push_back(ssnd);
    stream->clear();
    stream->seekp(0, std::ios_base::beg);
    return dto.Write(*stream) && !stream->fail();
}

// ---- buffers -----------------------------------------------------------------------------

std::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::Create(const std::string& path)
{
    // An empty pointer here covers every failure: open, probe, parse or range.
    auto source = OpenInputSource(path);
    return source ? CreateInputSampleBuffer(*source) : nullptr;
}

std::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::Create(const CSampleAttribute& attribute,
                                                                const std::string& path,
                                                                const CWaveFileFormat& format)
{
    // An empty pointer is returned when the format is refused or the file cannot be opened.
    auto source = OpenOutputSource(attribute, path, format);
    return source ? CreateOutputSampleBuffer(*source) : nullptr;
}

std::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateInputSampleBuffer(const CInputSource& source)
{
    // DispatchStreamFormat picks the CFileSampleBuffer instantiation for the depth code. A code it
    // does not match gets the empty pointer passed as the last argument.
    return Private::DispatchStreamFormat(
        source.mAttribute.mBitDepth.GetValue(),
        [&](auto format) -> std::shared_ptr<ISampleBuffer> {
            return std::make_shared<CFileSampleBuffer<decltype(format)::value>>(source.mFormat, source.mAttribute,
                                                                                source.mStream, source.mRange);
        },
        std::shared_ptr<ISampleBuffer>());
}

std::shared_ptr<ISampleBuffer> CFileSampleBufferFactory::CreateOutputSampleBuffer(const COutputSource& source)
{
    return Private::DispatchStreamFormat(
        source.mAttribute.mBitDepth.GetValue(),
        [&](auto format) -> std::shared_ptr<ISampleBuffer> {
            // Unlike input buffers, output buffers also receive the finalizer chosen for their
            // file format.
            return std::make_shared<CFileSampleBuffer<decltype(format)::value>>(
                source.mFormat, source.mAttribute, source.mStream, source.mRange, source.mFinalizer);
        },
        std::shared_ptr<ISampleBuffer>());
}

} // namespace SL
