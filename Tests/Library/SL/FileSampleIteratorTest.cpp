/*
 * Builds WAV and AIFF files byte by byte in a temporary folder and checks what the file sample
 * iterator factory makes of them. Wav and AiffOf wrap raw sample bytes in a minimal RIFF or FORM
 * container at 44100 Hz. Open asks the factory for an iterator and casts it to the sample type
 * under test, and Drain collects what the iterator yields. The tests cover interleaved order and
 * frame locations, several depths and byte orders, files the factory must refuse, truncated data,
 * writing through an output iterator, and agreement with sox when it is installed.
 */
#include "Library/SL/Com/FileSampleIterator.h"

#include "Tests/Library/SL/SampleCodes.h"
#include "Tests/Library/SL/SampleFileBytes.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace SLTest;
using SL::CBitDepth;
using SL::CWaveFileFormat;

namespace {

// The tag goes into the fmt chunk as the format code, so tests can ask for non-PCM data; all
// chunks are written little-endian.
Bytes Wav(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, const Bytes& data)
{
    return Riff(Le().Chunk("fmt ", FmtBody(tag, channels, 44100, bits)).Chunk("data", data).Get());
}

Bytes AiffOf(std::int16_t channels, std::int16_t bits, const Bytes& samples)
{
    // Per AIFF, the SSND body starts with two 32-bit fields, offset and block size, both zero
    // here, before the samples.
    return Form(Be().Chunk("COMM", CommBody(channels, 0, bits, 44100)).Chunk("SSND", Be().U32(0).U32(0).Raw(samples).Get()).Get());
}

template <int N>
std::shared_ptr<SL::ITypedInputSampleIterator<N>> Open(const std::string& path)
{
    // The cast yields null both when the factory refuses the file and when the iterator has a
    // different sample type, so a single null check catches either.
    return std::dynamic_pointer_cast<SL::ITypedInputSampleIterator<N>>(SL::CFileSampleIteratorFactory().Create(path));
}

// Every sample the iterator hands out, in order.
template <int N>
std::vector<long> Drain(SL::ITypedInputSampleIterator<N>& it)
{
    std::vector<long> out;
    // The cap ends the loop if HasNext never turns false, so the test fails on the comparison
    // instead of hanging.
    while (it.HasNext() && out.size() < 100000) {
        out.push_back(it.Get());
        it.Next();
    }
    return out;
}

} // namespace

TEST(FileSampleIterator, StreamsInterleavedSamplesWithFrameLocations)
{
    CTempFolder folder;
    const std::vector<int> values{1, -1, 300, -300, 32767, -32768};
    CByteWriter le = Le();
    CByteWriter be = Be();
    for (int v : values) {
        // The same values are written in both byte orders, so the little-endian WAV and the
        // big-endian AIFF hold identical samples.
        le.U16(static_cast<std::uint16_t>(v));
        be.U16(static_cast<std::uint16_t>(v));
    }
    for (const std::string& path : {folder.Write("a.wav", Wav(1, 2, 16, le.Get())), folder.Write("a.aif", AiffOf(2, 16, be.Get()))}) {
        SCOPED_TRACE(path);
        auto it = Open<I16>(path);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->GetAttribute().mFrameCount, 3);
        EXPECT_EQ(it->GetAttribute().mChannelCount, 2);
        // The reported byte order is the platform's whatever the file used, because samples come
        // out already converted.
        EXPECT_EQ(it->GetAttribute().GetEndian(), GT::CEndianness::sPlatform);
        std::vector<long> samples;
        std::vector<long> locations;
        while (it->HasNext()) {
            samples.push_back(it->Get());
            locations.push_back(it->GetLocation());
            it->Next();
        }
        EXPECT_EQ(samples, std::vector<long>(values.begin(), values.end()));
        // Locations count frames, not samples: both channel samples of a frame share one location.
        EXPECT_EQ(locations, (std::vector<long>{0, 0, 1, 1, 2, 2}));
        // Frame 2 starts with its left sample, 32767.
        it->SetLocation(2);
        EXPECT_EQ(it->Get(), 32767);
        EXPECT_EQ(it->GetLocation(), 2);
        // TellLocation reports the frame 5 past the current one, 2 + 5 = 7, without moving.
        EXPECT_EQ(it->TellLocation(5), 7);
        EXPECT_EQ(it->GetLocation(), 2);
        // Outside the data the iterator ends instead of reading elsewhere.
        for (long frame : {3L, -1L, 0x7FFFFFFFL}) {
            // Frame 3 is one past the last frame, -1 is before the first, and 0x7FFFFFFF is far
            // beyond the data.
            it->SetLocation(frame);
            EXPECT_FALSE(it->HasNext()) << frame;
        }
        // A valid jump after an out-of-range one makes the iterator usable again.
        it->SetLocation(1);
        EXPECT_TRUE(it->HasNext());
        EXPECT_EQ(it->Get(), 300);
    }
}

TEST(FileSampleIterator, FormatsAndLayouts)
{
    CTempFolder folder;
    // Little-endian bytes 00 00 80 form 0x800000, read as -8388608, and FF FF 7F form 0x7FFFFF =
    // 8388607.
    auto i24le = Open<I24>(folder.Write("le.wav", Wav(1, 1, 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F})));
    ASSERT_NE(i24le, nullptr);
    EXPECT_EQ(Drain(*i24le), (std::vector<long>{-8388608, 8388607}));
    auto i24be = Open<I24>(folder.Write("be.aif", AiffOf(1, 24, {0x7F, 0xFF, 0xFF})));
    ASSERT_NE(i24be, nullptr);
    EXPECT_EQ(Drain(*i24be), (std::vector<long>{8388607}));
    // 8-bit WAV data comes back as its unsigned byte values, not shifted to signed.
    auto u8 = Open<I8>(folder.Write("u8.wav", Wav(1, 1, 8, {128, 0, 255})));
    ASSERT_NE(u8, nullptr);
    EXPECT_EQ(Drain(*u8), (std::vector<long>{128, 0, 255}));
    // A zero-length data chunk still opens; the iterator simply has no samples.
    auto empty = Open<I16>(folder.Write("empty.wav", Wav(1, 1, 16, {})));
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->HasNext());

    SL::CFileSampleIteratorFactory factory;
    struct Case {
        const char* name;
        Bytes file;
    };
    // Each of these files must make Create return null rather than an iterator.
    const Case refused[] = {
        {"not a sample file", Bytes(64, 'x')},
        {"8-bit AIFF", AiffOf(1, 8, {1, 2})},
        {"compressed WAV", Wav(2, 1, 16, {1, 2})},
        {"WAV without data", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 44100, 16)).Get())},
        {"zero channels", Wav(1, 0, 16, {1, 2})},
        {"24-bit float", Wav(3, 1, 24, {1, 2, 3})},
    };
    for (const auto& c : refused) {
        // Every case reuses the path "refused", overwriting the previous file.
        EXPECT_EQ(factory.Create(folder.Write("refused", c.file)), nullptr) << c.name;
    }
    // A path that was never written gives null as well.
    EXPECT_EQ(factory.Create(folder.File("missing.wav")), nullptr);
}

TEST(FileSampleIterator, TruncatedFileEndsWithoutAStaleSample)
{
    CTempFolder folder;
    // The header promises 100 samples; 3 and a half are there.
    Bytes file = Wav(1, 1, 16, Le().U16(10).U16(20).U16(30).U16(40).Get());
    // 200 bytes claims 100 16-bit samples; the data chunk's size field sits at offset 40, after
    // the 12-byte RIFF header, the 24-byte fmt chunk and the data chunk's tag.
    const std::uint32_t claimed = 200;
    std::memcpy(file.data() + 40, &claimed, 4);
    // The RIFF size counts "WAVE" (4), the fmt chunk (24), the data header (8) and the claimed
    // data.
    const std::uint32_t riff = 4 + 24 + 8 + claimed;
    std::memcpy(file.data() + 4, &riff, 4);
    // Dropping the last byte leaves 7 data bytes: three whole samples and half of a fourth.
    file.resize(file.size() - 1);
    auto it = Open<I16>(folder.Write("cut.wav", file));
    ASSERT_NE(it, nullptr);
    // The frame count follows the bytes present, 7 / 2 = 3, not the header's 100.
    EXPECT_EQ(it->GetAttribute().mFrameCount, 3);
    EXPECT_EQ(Drain(*it), (std::vector<long>{10, 20, 30}));
    // Reading stops at the half sample and leaves the iterator invalid instead of repeating the
    // last value.
    EXPECT_FALSE(it->IsValid());
}

TEST(FileSampleIterator, WritesFilesWithTheirHeader)
{
    CTempFolder folder;
    SL::CFileSampleIteratorFactory factory;
    // A refused Create must leave this existing 5-byte file untouched, as checked below.
    const std::string keep = folder.Write("keep.wav", Bytes(5, 1));
    SL::CSampleAttribute mono16(CBitDepth::Integer16, 16000.0, 1, GT::CEndianness::EndianLittle);
    EXPECT_EQ(factory.Create(mono16, keep, CWaveFileFormat::Invalid), nullptr);
    EXPECT_EQ(factory.Create(SL::CSampleAttribute(CBitDepth::Integer8, 16000.0, 1, GT::CEndianness::EndianBig), keep,
                             CWaveFileFormat::FormAiff),
              nullptr);
    EXPECT_EQ(std::filesystem::file_size(keep), 5u);

    for (const auto& [name, format] : {std::pair{"out.wav", CWaveFileFormat::RiffWave}, std::pair{"out.aif", CWaveFileFormat::FormAiff}}) {
        SCOPED_TRACE(name);
        const std::string path = folder.File(name);
        {
            // The iterator is released when this block ends, before the file is read back.
            auto it = std::dynamic_pointer_cast<SL::ITypedOutputSampleIterator<I16>>(factory.Create(mono16, path, format));
            ASSERT_NE(it, nullptr);
            for (int v : {100, -100, 7}) {
                ASSERT_TRUE(it->HasNext());
                it->Set(static_cast<std::int16_t>(v));
                it->Next();
            }
        }
        const Bytes bytes = ReadFile(path);
        // AIFF samples start at 54: 12-byte FORM header, 26-byte COMM chunk, 8-byte SSND header
        // and its two 32-bit fields.
        const std::size_t start = format == CWaveFileFormat::RiffWave ? 46 : 54;
        ASSERT_GE(bytes.size(), start + 6);
        // 100 is 0x0064, so the little-endian WAV starts with byte 100 and the big-endian AIFF
        // with byte 0.
        EXPECT_EQ(bytes[start], format == CWaveFileFormat::RiffWave ? 100 : 0);
        auto back = Open<I16>(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(Drain(*back), (std::vector<long>{100, -100, 7}));
        // soxi -s gives samples per channel and -r the rate, so these confirm the written header.
        if (QxTest::HaveToolForChecks("soxi")) {
            EXPECT_EQ(Shell("soxi -s '" + path + "'"), "3\n");
            EXPECT_EQ(Shell("soxi -r '" + path + "'"), "16000\n");
        }
    }
}

TEST(FileSampleIterator, MatchesSoxOnItsOwnFiles)
{
    // The test is skipped when sox is not available.
    QX_NEED_TOOLS("sox");
    CTempFolder folder;
    for (const std::string name : {"s.wav", "s.aif"}) {
        const std::string path = folder.File(name);
        // 1234s asks sox for 1234 samples per channel of two mixed sine tones, stereo and 16-bit.
        ASSERT_EQ(std::system(("sox -D -R -r 44100 -c 2 -n -r 44100 -c 2 -b 16 '" + path +
                               "' synth 1234s sine 300 sine 440 2>/dev/null").c_str()),
                  0);
        // sox's own decoding into raw signed 16-bit little-endian serves as the reference.
        ASSERT_EQ(std::system(("sox -D '" + path + "' -t raw -e signed-integer -b 16 -L '" + path + ".raw'").c_str()), 0);
        const Bytes raw = ReadFile(path + ".raw");
        std::vector<long> expected;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            // Low byte plus high byte shifted by 8, cast to int16 to restore the sign.
            expected.push_back(static_cast<std::int16_t>(raw[i] | (raw[i + 1] << 8)));
        }
        auto it = Open<I16>(path);
        ASSERT_NE(it, nullptr);
        // The sox file is stereo, so 1234 samples per channel are 1234 frames.
        EXPECT_EQ(it->GetAttribute().mFrameCount, 1234);
        EXPECT_EQ(Drain(*it), expected) << name;
    }
}
