/*
 * Loads and saves waves through the RIFF-WAVE and FORM-AIFF file objects, with the marshaller
 * translating between file objects and waves. Load opens the path and passes the stream to Read
 * for each available format in order. Read probes with CanRead, reads the chunks and unmarshalls,
 * taking the sample body from the same stream when sample bytes are kept. Save and Write go the
 * other way through the Marshall helper, which builds only the file type that matches the
 * requested format. mFormat is reset to Invalid at the start of each Load or Save and set only on
 * success, while mPath keeps the last successful path.
 */
#include "Library/SL/Com/WaveFileIo.h"

#include "Library/SL/Com/FileDataSource.h"
#include "Library/SL/Com/FormAiffFileChunks.h"
#include "Library/SL/Com/Logger.h"
#include "Library/SL/Com/RiffWaveFileChunks.h"
#include "Library/SL/Com/WaveMarshaller.h"

#include <algorithm>
#include <sstream>

namespace SL {

namespace {

// Only one branch is compiled for each DTO type. The result is empty unless the format names that
// type, so callers can try both types in turn and keep whichever one is built.
template <class TDto>
std::unique_ptr<TDto> Marshall(const IWave& wave, const CWaveFileFormat& format, const CBitDepth& requested)
{
    if constexpr (std::is_same_v<TDto, CRiffWaveDto>) {
        return format == CWaveFileFormat::RiffWave ? CWaveMarshallerX().MarshallToRiffWaveDto(wave, requested) : nullptr;
    } else {
        return format == CWaveFileFormat::FormAiff ? CWaveMarshallerX().MarshallToFormAiffDto(wave, requested) : nullptr;
    }
}

} // namespace

CWaveFileIo::CWaveFileIo(bool keepSampleBytes)
    : mKeepSampleBytes(keepSampleBytes), mFormats{CWaveFileFormat::RiffWave, CWaveFileFormat::FormAiff}
{
}

std::shared_ptr<IWave> CWaveFileIo::Load(const std::string& path, bool normalize, const CBitDepth& requested)
{
    mFormat = CWaveFileFormat::Invalid;
    auto stream = CFileDataSource(path, false).CreateInputStream();
    if (!stream) {
        CLogger::Instance() << "Cannot open the file.: " << path << std::endl;
        return nullptr;
    }
    std::shared_ptr<IWave> wave;
    for (const auto& format : mFormats) {
        auto [recognised, read] = Read(format, requested, *stream);
        if (recognised) {
            mFormat = format;
            wave = read;
            break;
        }
    }
    if (wave) {
        // Normalising runs only when it is asked for and needed, and the log records that stored
        // values were changed.
        if (normalize && !wave->HasNormalized()) {
            wave->Normalize();
            CLogger::Instance() << "Invalid parameter has normalized.: " << path << std::endl;
        }
        // mPath changes only when a wave came back, so a failed load keeps the previous path.
        mPath = path;
    }
    return wave;
}

std::pair<bool, std::shared_ptr<IWave>> CWaveFileIo::Read(const CWaveFileFormat& format, const CBitDepth& requested,
                                                          std::istream& is)
{
    // The sample bytes are not loaded with the file's chunks but read from the stream afterwards,
    // straight into the channels: a body of megabytes is never held twice.
    std::istream* samples = mKeepSampleBytes ? &is : nullptr;
    // A probe object tests the stream and a second object does the reading, so a stream this
    // format does not recognise reports false and the next format is tried.
    if (format == CWaveFileFormat::RiffWave) {
        if (!CRiffWaveDto(std::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(true)).CanRead(is)) {
            return {false, nullptr};
        }
        CRiffWaveDto file(std::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(false));
        if (!file.Read(is)) {
            return {true, nullptr};
        }
        return {true, std::shared_ptr<IWave>(CWaveMarshallerX().Unmarshall(file, requested, samples))};
    }
    if (format == CWaveFileFormat::FormAiff) {
        if (!CFormAiffDto(std::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(true)).CanRead(is)) {
            return {false, nullptr};
        }
        CFormAiffDto file(std::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(false));
        if (!file.Read(is)) {
            return {true, nullptr};
        }
        return {true, std::shared_ptr<IWave>(CWaveMarshallerX().Unmarshall(file, requested, samples))};
    }
    return {false, nullptr};
}

bool CWaveFileIo::Save(const IWave& wave, const std::string& path, const CWaveFileFormat& format,
                       const CBitDepth& requested)
{
    mFormat = CWaveFileFormat::Invalid;
    // Formats missing from the available list are refused before anything is built or opened.
    if (std::find(mFormats.begin(), mFormats.end(), format) == mFormats.end()) {
        return false;
    }
    // Build the file object before the file is created or emptied.
    std::unique_ptr<CIffContainerChunk> file;
    if (auto riff = Marshall<CRiffWaveDto>(wave, format, requested)) {
        file = std::move(riff);
    } else if (auto aiff = Marshall<CFormAiffDto>(wave, format, requested)) {
        file = std::move(aiff);
    }
    if (!file) {
        return false;
    }
    auto stream = CFileDataSource(path, false).CreateOutputStream();
    if (!stream) {
        CLogger::Instance() << "Cannot open the file.: " << path << std::endl;
        return false;
    }
    if (!file->Write(*stream)) {
        return false;
    }
    // Flushing before the fail check catches write errors still held in the stream's buffer.
    stream->flush();
    if (stream->fail()) {
        return false;
    }
    mPath = path;
    mFormat = format;
    return true;
}

// Unlike Save, writes any format the marshaller supports, even one that is not in the available
// list, and leaves mPath and mFormat untouched.
bool CWaveFileIo::Write(const IWave& wave, std::ostream& os, const CWaveFileFormat& format, const CBitDepth& requested)
{
    if (auto riff = Marshall<CRiffWaveDto>(wave, format, requested)) {
        return riff->Write(os);
    }
    if (auto aiff = Marshall<CFormAiffDto>(wave, format, requested)) {
        return aiff->Write(os);
    }
    return false;
}

} // namespace SL
