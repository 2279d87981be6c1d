// Feeds arbitrary bytes to every reader of WAV and AIFF files: the chunk
// model on a memory stream, the wave file reader, the file sample iterator
// factory and the file sample buffer factory. Built as a libFuzzer program
// with -DQX_FUZZ=ON under clang; the test program drives it over seeds and
// their mutations.

#include "Library/SL/Com/FileSampleBuffer.h"
#include "Library/SL/Com/FileSampleIterator.h"
#include "Library/SL/Com/FormAiffFileChunks.h"
#include "Library/SL/Com/RiffWaveFileChunks.h"
#include "Library/SL/Com/WaveFileIo.h"
#include "Library/SL/Com/WaveMarshaller.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// One scratch file per process, removed when the process ends.
struct CScratchFile {
    CScratchFile()
        : mPath((std::filesystem::temp_directory_path() / ("qx-sl-fuzz-" + std::to_string(::getpid()) + ".bin"))
                    .string())
    {
    }
    ~CScratchFile()
    {
        std::error_code ec;
        std::filesystem::remove(mPath, ec);
    }
    std::string mPath;
};

const std::string& ScratchPath()
{
    static const CScratchFile file;
    return file.mPath;
}

template <class TDto, class TFactory>
void ReadInMemory(const std::string& bytes, bool load)
{
    std::istringstream is(bytes, std::ios::binary);
    TDto dto(std::make_shared<TFactory>(load));
    if (dto.CanRead(is) && dto.Read(is)) {
        auto wave = SL::CWaveMarshallerX().Unmarshall(dto, SL::CBitDepth::None);
        if (wave) {
            std::ostringstream os(std::ios::binary);
            SL::CWaveMarshallerX().MarshallToRiffWaveDto(*wave, SL::CBitDepth::None);
        }
        // Samples left in the stream, read from it afterwards as the wave file reader does.
        if (!load) {
            (void)SL::CWaveMarshallerX().Unmarshall(dto, SL::CBitDepth::Float64, &is);
        }
    }
}

void Stream(SL::IInputSampleIterator& it)
{
    for (int i = 0; i < 4096 && it.HasNext(); ++i) {
        it.Next();
    }
    it.SetLocation(3);
    it.SetLocation(-5);
    it.SetLocation(0x7FFFFFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ReadInMemory<SL::CRiffWaveDto, SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(bytes, true);
    ReadInMemory<SL::CRiffWaveDto, SL::CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(bytes, false);
    ReadInMemory<SL::CFormAiffDto, SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(bytes, true);
    ReadInMemory<SL::CFormAiffDto, SL::CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(bytes, false);

    const std::string& path = ScratchPath();
    {
        std::ofstream os(path, std::ios::binary | std::ios::trunc);
        os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    SL::CWaveFileIo io(true);
    for (const SL::CBitDepth& format : {SL::CBitDepth::Float64, SL::CBitDepth::None}) {
        if (auto wave = io.Load(path, true, format)) {
            (void)wave->GetLocation();
        }
    }
    if (auto it = SL::CFileSampleIteratorFactory().Create(path)) {
        Stream(*it);
    }
    if (auto buffer = SL::CFileSampleBufferFactory().Create(path)) {
        (void)buffer->GetPeakLevel();
    }
    return 0;
}
