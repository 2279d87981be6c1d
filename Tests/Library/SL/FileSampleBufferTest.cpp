/*
 * Checks the factory that finds sample data in WAV (RIFF) and AIFF (FORM) files and the headers it
 * writes. It also covers file-backed sample buffers and locators, and the data source that opens
 * file streams. Byte images from the SampleFileBytes helpers are read through string streams, so
 * parsing needs no disk. Round trips write files into a temporary folder and read them back
 * through the factory and, when installed, soxi. Input sources report bit depth, byte order, the
 * byte range of the samples and the frame count. Output sources reserve header room, and the
 * header is written at Finalize or when the buffer goes.
 */
#include "Library/SL/Com/FileDataSource.h"
#include "Library/SL/Com/FileSampleBuffer.h"

#include "Tests/Library/SL/SampleFileBytes.h"
#include "Tests/Support/FifoGuard.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace SLTest;
using SL::CBitDepth;
using SL::CFileSampleBufferFactory;
using SL::CWaveFileFormat;

namespace {

// Wraps a byte image in a binary string stream opened for reading and writing.
std::shared_ptr<std::istream> In(const Bytes& bytes)
{
    return std::make_shared<std::stringstream>(std::string(bytes.begin(), bytes.end()),
                                               std::ios::in | std::ios::out | std::ios::binary);
}

Bytes Wav16(std::uint16_t channels, const Bytes& data, std::uint32_t rate = 44100)
{
    // A PCM WAV: format code 1 with 16 bits, then the data chunk.
    return Riff(Le().Chunk("fmt ", FmtBody(1, channels, rate, 16)).Chunk("data", data).Get());
}

Bytes Aiff(std::int16_t channels, std::int16_t bits, const Bytes& ssnd, std::uint32_t rate = 44100)
{
    // COMM comes before SSND; the ssnd bytes must begin with the offset and block-size words.
    return Form(Be().Chunk("COMM", CommBody(channels, 0, bits, rate)).Chunk("SSND", ssnd).Get());
}

} // namespace

TEST(FileSampleSource, LocatesTheSampleDataOfWavFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        bool found;
        int code;
        long begin;
        long end;
        int frames;
    };
    const Bytes fmt16 = FmtBody(1, 1, 8000, 16);
    // 12 bytes of RIFF header, 8 per chunk header and a 16-byte fmt body put data after fmt at 44
    // and data before fmt at 20. Frames are whole, so 1001 mono 16-bit bytes give 500. Float must
    // be 32 or 64 bits, 8-bit WAV is unsigned, and 12-bit, format 2, zero channels, rate 0 or no
    // data chunk refuse the file.
    const Case cases[] = {
        {"data before fmt", Riff(Le().Chunk("data", Bytes(8, 1)).Chunk("fmt ", fmt16).Get()), true,
         CBitDepth::IdInteger16, 20, 28, 4},
        {"odd data of 1001 bytes", Riff(Le().Chunk("fmt ", fmt16).Chunk("data", Bytes(1001, 1)).Get()), true,
         CBitDepth::IdInteger16, 44, 1045, 500},
        {"empty data", Riff(Le().Chunk("fmt ", fmt16).Chunk("data", {}).Get()), true, CBitDepth::IdInteger16, 44, 44, 0},
        {"8-bit is unsigned", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 8)).Chunk("data", Bytes(4, 1)).Get()), true,
         CBitDepth::IdInteger8, 44, 48, 4},
        {"float 32", Riff(Le().Chunk("fmt ", FmtBody(3, 1, 8000, 32)).Chunk("data", Bytes(8, 1)).Get()), true,
         CBitDepth::IdFloat32, 44, 52, 2},
        {"float 64", Riff(Le().Chunk("fmt ", FmtBody(3, 1, 8000, 64)).Chunk("data", Bytes(8, 1)).Get()), true,
         CBitDepth::IdFloat64, 44, 52, 1},
        {"float with 24 bits", Riff(Le().Chunk("fmt ", FmtBody(3, 1, 8000, 24)).Chunk("data", Bytes(6, 1)).Get()),
         false, 0, 0, 0, 0},
        {"12 bits", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 12)).Chunk("data", Bytes(6, 1)).Get()), false, 0, 0, 0, 0},
        {"compressed", Riff(Le().Chunk("fmt ", FmtBody(2, 1, 8000, 16)).Chunk("data", Bytes(6, 1)).Get()), false, 0, 0, 0, 0},
        {"no data chunk", Riff(Le().Chunk("fmt ", fmt16).Get()), false, 0, 0, 0, 0},
        {"zero channels", Riff(Le().Chunk("fmt ", FmtBody(1, 0, 8000, 16)).Chunk("data", Bytes(8, 1)).Get()), false, 0,
         0, 0, 0},
        {"zero rate", Riff(Le().Chunk("fmt ", FmtBody(1, 1, 0, 16)).Chunk("data", Bytes(8, 1)).Get()), false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = CFileSampleBufferFactory::CreateInputSourceFromRiffWave(In(c.file));
        // Null means refused, and only found cases check the fields.
        ASSERT_EQ(source != nullptr, c.found);
        if (!source) {
            continue;
        }
        EXPECT_TRUE(source->mFormat == CWaveFileFormat::RiffWave);
        EXPECT_EQ(source->mAttribute.mBitDepth.GetValue(), c.code);
        EXPECT_EQ(source->mAttribute.GetEndian(), GT::CEndianness::EndianLittle);
        EXPECT_EQ(source->mRange.begin, c.begin);
        EXPECT_EQ(source->mRange.end, c.end);
        EXPECT_EQ(source->mAttribute.mFrameCount, c.frames);
    }
}

TEST(FileSampleSource, TruncatedFilesAreClampedToTheBytesPresent)
{
    // The data chunk claims 1000 bytes; the file holds 10 of them.
    Bytes file = Wav16(2, Bytes(1000, 7));
    // 44 header bytes plus 10 data bytes: the range ends at 54, and 10 bytes of stereo 16-bit hold
    // 2 whole frames.
    file.resize(44 + 10);
    auto source = CFileSampleBufferFactory::CreateInputSourceFromRiffWave(In(file));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->mRange.end, 54);
    EXPECT_EQ(source->mAttribute.mFrameCount, 2);

    Bytes aiff = Aiff(1, 16, Be().U32(0).U32(0).Raw(Bytes(100, 1)).Get());
    // Cutting 91 of the 100 sample bytes leaves 9, four mono 16-bit frames.
    aiff.resize(aiff.size() - 91);
    auto a = CFileSampleBufferFactory::CreateInputSourceFromFormAiff(In(aiff));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mAttribute.mFrameCount, 4);
}

TEST(FileSampleSource, LocatesTheSampleDataOfAiffFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        bool found;
        int code;
        long begin;
        long end;
    };
    // 12 bytes of FORM header, COMM at 8 + 18 and the SSND header with its two words at 16 put
    // samples at 54, and an offset word of 4 moves them to 58. An offset past the data, 12 bits,
    // negative channels, rate 0 or an SSND too short for its two words refuse the file; 8-bit AIFF
    // is signed.
    const Case cases[] = {
        {"16-bit", Aiff(2, 16, Be().U32(0).U32(0).Raw(Bytes(8, 1)).Get()), true, CBitDepth::IdInteger16, 54, 62},
        {"8-bit is signed", Aiff(1, 8, Be().U32(0).U32(0).Raw(Bytes(3, 1)).Get()), true, CBitDepth::IdInteger8S, 54, 57},
        {"offset honoured", Aiff(1, 16, Be().U32(4).U32(0).Raw(Bytes(8, 1)).Get()), true, CBitDepth::IdInteger16, 58, 62},
        {"offset beyond the data", Aiff(1, 16, Be().U32(9).U32(0).Raw(Bytes(8, 1)).Get()), false, 0, 0, 0},
        {"12-bit", Aiff(1, 12, Be().U32(0).U32(0).Raw(Bytes(8, 1)).Get()), false, 0, 0, 0},
        {"negative channels", Aiff(-2, 16, Be().U32(0).U32(0).Raw(Bytes(8, 1)).Get()), false, 0, 0, 0},
        {"rate 0", Aiff(1, 16, Be().U32(0).U32(0).Raw(Bytes(8, 1)).Get(), 0), false, 0, 0, 0},
        {"SSND shorter than 8", Form(Be().Chunk("COMM", CommBody(1, 0, 16, 8000)).Chunk("SSND", Bytes(4, 0)).Get()),
         false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = CFileSampleBufferFactory::CreateInputSourceFromFormAiff(In(c.file));
        ASSERT_EQ(source != nullptr, c.found);
        if (source) {
            EXPECT_EQ(source->mAttribute.mBitDepth.GetValue(), c.code);
            EXPECT_EQ(source->mAttribute.GetEndian(), GT::CEndianness::EndianBig);
            EXPECT_EQ(source->mRange.begin, c.begin);
            EXPECT_EQ(source->mRange.end, c.end);
        }
    }
    // A NaN rate (exponent all ones) is no rate.
    Bytes nanRate = Aiff(1, 16, Be().U32(0).U32(0).Raw(Bytes(8, 1)).Get());
    // The COMM body starts at 20, and 2 bytes of channels, 4 of frames and 2 of bits put the
    // 80-bit rate at 28.
    nanRate[28] = 0x7F;
    nanRate[29] = 0xFF;
    EXPECT_EQ(CFileSampleBufferFactory::CreateInputSourceFromFormAiff(In(nanRate)), nullptr);
}

TEST(FileSampleSource, OutputRangesAndHeaders)
{
    SL::CSampleAttribute stereo16(CBitDepth::Integer16, 44100.0, 2, GT::CEndianness::EndianBig);
    stereo16.mFrameCount = 1000;
    auto out = std::make_shared<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
    // WAV reserves 46 header bytes, its fmt chunk being 18, and 1000 stereo 16-bit frames take
    // 4000; AIFF reserves 54. WAV is little-endian whatever the attribute asked.
    auto wav = CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(stereo16, out);
    auto aiff = CFileSampleBufferFactory::CreateOutputSourceFromFormAiff(stereo16, out);
    ASSERT_TRUE(wav && aiff);
    EXPECT_EQ(wav->mRange, GT::CRange<long>(46, 4046));
    EXPECT_EQ(aiff->mRange, GT::CRange<long>(54, 4054));
    EXPECT_EQ(wav->mAttribute.GetEndian(), GT::CEndianness::EndianLittle);
    stereo16.mFrameCount = 0;
    // With no frame count the range is left open, ending at the largest int32.
    EXPECT_EQ(CFileSampleBufferFactory::CreateOutputSourceFromRiffWave(stereo16, out)->mRange.end, 2147483647);

    struct Case {
        CBitDepth format;
        int channels;
        double rate;
        bool wav;
        bool aiff;
    };
    // WAV takes unsigned 8-bit, float 32 and 24-bit; of these rows, AIFF takes only 24-bit.
    // Neither takes complex, signed 8-bit, zero channels or a zero or NaN rate, and Invalid takes
    // nothing.
    const Case cases[] = {
        {CBitDepth::Integer8, 1, 8000, true, false},
        {CBitDepth::Float32, 1, 8000, true, false},
        {CBitDepth::Integer24, 1, 8000, true, true},
        {CBitDepth::Complex32, 1, 8000, false, false},
        {CBitDepth::Integer8S, 1, 8000, false, false},
        {CBitDepth::Integer16, 0, 8000, false, false},
        {CBitDepth::Integer16, 1, 0.0, false, false},
        {CBitDepth::Integer16, 1, std::nan(""), false, false},
    };
    for (const auto& c : cases) {
        SL::CSampleAttribute a(c.format, c.rate, c.channels, GT::CEndianness::EndianLittle);
        EXPECT_EQ(CFileSampleBufferFactory::CanWrite(a, CWaveFileFormat::RiffWave), c.wav) << c.format.ToString();
        EXPECT_EQ(CFileSampleBufferFactory::CanWrite(a, CWaveFileFormat::FormAiff), c.aiff) << c.format.ToString();
        EXPECT_FALSE(CFileSampleBufferFactory::CanWrite(a, CWaveFileFormat::Invalid));
    }

    // The WAV header for stereo 16-bit, 44100 Hz and 3999 bytes of data.
    std::string existing(46 + 3999, 'S');
    auto stream = std::make_shared<std::stringstream>(existing, std::ios::in | std::ios::out | std::ios::binary);
    // The rate 44099.6 must appear in the header as 44100.
    SL::CSampleAttribute a(CBitDepth::Integer16, 44099.6, 2, GT::CEndianness::EndianLittle);
    // Finalize writes the header ahead of the data and leaves the 3999 data bytes alone.
    ASSERT_TRUE(CFileSampleBufferFactory::CFinalizer0::Finalize(a, stream, GT::CRange<long>(46, 46 + 3999)));
    const std::string s = stream->str();
    const Bytes header(s.begin() + 8, s.begin() + 46);
    // The fmt body is FmtBody's 16 bytes plus a zero size word, and the data chunk header carries
    // the odd length 3999.
    const Bytes expected = Riff(Le().Chunk("fmt ", Le().Raw(FmtBody(1, 2, 44100, 16)).U16(0).Get())
                               .Id("data").U32(3999).Get());
    EXPECT_EQ(header, Bytes(expected.begin() + 8, expected.end()));
    // RIFF size 4038 = 4 for the form type + 26 for fmt + 8 + 3999 for data + 1 pad byte at 46 +
    // 3999 = 4045 after the odd data.
    EXPECT_EQ(Bytes(s.begin(), s.begin() + 8), Le().Id("RIFF").U32(4038).Get());
    EXPECT_EQ(static_cast<unsigned char>(s[4045]), 0xFF);
    EXPECT_EQ(s.substr(46, 3999), std::string(3999, 'S'));
}

TEST(FileSampleSource, AiffHeaderInFrontOfTheData)
{
    std::string existing(54 + 3999, 'S');
    auto stream = std::make_shared<std::stringstream>(existing, std::ios::in | std::ios::out | std::ios::binary);
    SL::CSampleAttribute a(CBitDepth::Integer24, 44100.0, 1, GT::CEndianness::EndianBig);
    ASSERT_TRUE(CFileSampleBufferFactory::CFinalizer1::Finalize(a, stream, GT::CRange<long>(54, 54 + 3999)));
    const std::string s = stream->str();
    const Bytes header(s.begin(), s.begin() + 54);
    // FORM size 4 for AIFF + 26 for COMM + 16 + 3999 for SSND + 1 pad byte; COMM counts 3999 / 3 =
    // 1333 mono 24-bit frames.
    const Bytes expected = Be()
                               .Id("FORM").U32(46 + 3999 + 1).Id("AIFF")
                               .Id("COMM").U32(18).Raw(CommBody(1, 1333, 24, 44100))
                               .Id("SSND").U32(8 + 3999).U32(0).U32(0)
                               .Get();
    EXPECT_EQ(header, expected);
    EXPECT_EQ(s.substr(54, 3999), std::string(3999, 'S'));
    EXPECT_EQ(static_cast<unsigned char>(s[54 + 3999]), 0xFF);
}

TEST(FileSampleBuffer, ReadsSamplesWithSharedStreamLocators)
{
    CTempFolder folder;
    // Stereo frames (1, -1), (3, 4), (5, 6); 0xFFFF reads as -1.
    const Bytes data = Le().U16(1).U16(0xFFFF).U16(3).U16(4).U16(5).U16(6).Get();
    const std::string path = folder.Write("in.wav", Wav16(2, data));
    CFileSampleBufferFactory factory;
    auto buffer = std::dynamic_pointer_cast<SL::ASampleBuffer<CBitDepth::IdInteger16>>(factory.Create(path));
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(buffer->IsSequential());
    // A file buffer has no memory begin; its bytes start at 44 and span 12.
    EXPECT_EQ(buffer->Begin(), nullptr);
    EXPECT_EQ(buffer->LowerBound(), 44);
    EXPECT_EQ(buffer->Distance(), 12);
    // Begin and end iterators share the stream: the end one must not move the
    // reads of the begin one.
    auto it = buffer->InputBegin({1});
    auto end = buffer->InputEnd({1});
    std::vector<int> right;
    for (; !(it == end); ++it) {
        right.push_back(*it);
    }
    EXPECT_EQ(right, (std::vector<int>{-1, 4, 6}));
    // InputAt takes a frame index: frame 2, channel 0 is 5.
    auto left = buffer->InputAt(2);
    EXPECT_EQ(*left, 5);
    // Peaks by magnitude per channel: channel 0 reaches 5, channel 1 reaches 6.
    EXPECT_EQ(buffer->GetPeakLevel(), (std::vector<double>{5.0, 6.0}));

    // Sample data ending in part of a frame: walks stop at the last whole frame.
    const std::string ragged = folder.Write("ragged.wav", Wav16(2, Le().U16(1).U16(2).U16(3).Get()));
    auto partial = std::dynamic_pointer_cast<SL::ASampleBuffer<CBitDepth::IdInteger16>>(factory.Create(ragged));
    ASSERT_NE(partial, nullptr);
    // Six bytes hold one whole stereo frame, so the upper bound is 44 + 4 = 48; the cap of 10
    // keeps a walk that never ends from hanging the test.
    EXPECT_EQ(partial->Distance(), 6);
    EXPECT_EQ(partial->UpperBound(), 48);
    int visited = 0;
    for (auto r = partial->InputBegin({1}); !(r == partial->InputEnd({1})) && visited < 10; ++r) {
        ++visited;
    }
    EXPECT_EQ(visited, 1);

    // An 8-bit AIFF has no buffer; nor has a missing file.
    const std::string aiff8 = folder.Write("a.aif", Aiff(1, 8, Be().U32(0).U32(0).Raw(Bytes(4, 1)).Get()));
    // Signed 8-bit AIFF is located but gets no buffer.
    EXPECT_EQ(factory.Create(aiff8), nullptr);
    EXPECT_EQ(factory.Create(folder.File("missing.wav")), nullptr);
}

TEST(FileSampleBuffer, WrittenFilesGetTheirHeaderAndReadBackInOtherTools)
{
    CTempFolder folder;
    CFileSampleBufferFactory factory;
    const std::string existing = folder.Write("keep.wav", Bytes(10, 1));
    SL::CSampleAttribute bad(CBitDepth::Complex32, 8000.0, 1, GT::CEndianness::EndianLittle);
    // Complex samples and Invalid are refused before anything is written, so the 10 bytes stay.
    EXPECT_EQ(factory.Create(bad, existing, CWaveFileFormat::RiffWave), nullptr);
    EXPECT_EQ(factory.Create(SL::CSampleAttribute(CBitDepth::Integer16, 8000.0, 1, GT::CEndianness::EndianLittle),
                             existing, CWaveFileFormat::Invalid),
              nullptr);
    EXPECT_EQ(std::filesystem::file_size(existing), 10u) << "a refused format must not empty the file";

    struct Case {
        const char* name;
        CWaveFileFormat format;
        CBitDepth bitDepth;
    };
    const Case cases[] = {
        {"w16.wav", CWaveFileFormat::RiffWave, CBitDepth::Integer16},
        {"w24.wav", CWaveFileFormat::RiffWave, CBitDepth::Integer24},
        {"a16.aif", CWaveFileFormat::FormAiff, CBitDepth::Integer16},
        {"a32.aif", CWaveFileFormat::FormAiff, CBitDepth::Integer32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        {
            // The scope ends the buffer's life, so its header is on disk before the read-back.
            SL::CSampleAttribute a(c.bitDepth, 22050.0, 2, GT::CEndianness::EndianLittle);
            auto buffer = factory.Create(a, path, c.format);
            ASSERT_NE(buffer, nullptr);
            auto sink = [&](auto* typed) {
                auto out = typed->OutputBegin();
                // Six samples from -3000 to 2000 fill three stereo frames.
                for (int i = 0; i < 6; ++i) {
                    *out = (i - 3) * 1000;
                    ++out;
                }
                // The header comes when the buffer goes, without Finalize.
            };
            if (c.bitDepth == CBitDepth::Integer16) {
                sink(dynamic_cast<SL::ASampleBuffer<CBitDepth::IdInteger16>*>(buffer.get()));
            } else if (c.bitDepth == CBitDepth::Integer24) {
                sink(dynamic_cast<SL::ASampleBuffer<CBitDepth::IdInteger24>*>(buffer.get()));
            } else {
                sink(dynamic_cast<SL::ASampleBuffer<CBitDepth::IdInteger32>*>(buffer.get()));
            }
        }
        auto back = factory.Create(path);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetAttribute().mFrameCount, 3);
        EXPECT_EQ(back->GetAttribute().mChannelCount, 2);
        // Runs only where soxi is installed; soxi reads the file independently and checks samples,
        // channels, rate and bits.
        if (QxTest::HaveToolForChecks("soxi")) {
            EXPECT_EQ(Shell("soxi -s '" + path + "'"), "3\n");
            EXPECT_EQ(Shell("soxi -c '" + path + "'"), "2\n");
            EXPECT_EQ(Shell("soxi -r '" + path + "'"), "22050\n");
            EXPECT_EQ(Shell("soxi -b '" + path + "'"), std::to_string(c.bitDepth.GetBits()) + "\n");
        }
    }
}

TEST(FileSampleBuffer, LocatorsReadAndWriteAtTheirOwnPlace)
{
    auto stream = std::make_shared<std::stringstream>(std::string("\x01\x00\x02\x00\x03\x00", 6),
                                                      std::ios::in | std::ios::out | std::ios::binary);
    // Two input locators on one stream, at byte offsets 0 and 4.
    SL::CInputFileSampleLocator<CBitDepth::IdInteger16> a(stream, 0);
    SL::CInputFileSampleLocator<CBitDepth::IdInteger16> b(stream, 4);
    // Interleaved use of two locators on one stream: each reads its own bytes.
    EXPECT_EQ(a.Current()[0], 1);
    EXPECT_EQ(b.Current()[0], 3);
    // Increment counts bytes, so two steps of 2 bring a to b's offset 4; reading twice gives the
    // same byte.
    a.Increment(2);
    EXPECT_EQ(a.Current()[0], 2);
    EXPECT_EQ(a.Current()[0], 2);
    EXPECT_FALSE(a.Equals(b));
    a.Increment(2);
    EXPECT_TRUE(a.Equals(b));

    auto out = std::make_shared<std::stringstream>(std::string(6, 'x'), std::ios::in | std::ios::out | std::ios::binary);
    {
        // Both output locators start at byte 2; writing through w counts its sample at once.
        SL::COutputFileSampleLocator<CBitDepth::IdInteger16> w(out, 2);
        SL::COutputFileSampleLocator<CBitDepth::IdInteger16> at2(out, 2);
        w.Current()[0] = 'A';
        w.Current()[1] = 'B';
        EXPECT_FALSE(w.Equals(at2)) << "a sample handed out is already counted";
        // Moving on writes 'AB' to bytes 2 and 3, while pending never moves, so its 'Z' is
        // dropped.
        w.Increment(2);
        SL::COutputFileSampleLocator<CBitDepth::IdInteger16> pending(out, 0);
        pending.Current()[0] = 'Z';
    }
    EXPECT_EQ(out->str(), "xxABxx") << "a pending sample is written only when its locator moves on";
    SL::COutputFileSampleLocator<CBitDepth::IdInteger16> o(out, 0);
    SL::CInputFileSampleLocator<CBitDepth::IdInteger24> other(stream, 0);
    // Equals against another kind of locator, output or another bit depth, throws bad_cast.
    EXPECT_THROW((void)a.Equals(static_cast<const SL::ISampleLocator&>(o)), std::bad_cast);
    EXPECT_THROW((void)a.Equals(static_cast<const SL::ISampleLocator&>(other)), std::bad_cast);
}

TEST(FileDataSource, OpensSharedStreams)
{
    CTempFolder folder;
    const std::string existing = folder.Write("e.bin", Bytes{1, 2, 3});
    // Missing files give no stream, and the true flag does not create the file.
    EXPECT_EQ(SL::CFileDataSource(folder.File("missing"), false).CreateInputStream(), nullptr);
    EXPECT_EQ(SL::CFileDataSource(folder.File("missing"), true).CreateOutputStream(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));

    SL::CFileDataSource source(existing, false);
    auto a = source.CreateInputStream();
    // Two input streams of one source keep their own positions.
    auto b = source.CreateInputStream();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->get(), 1);
    EXPECT_EQ(b->get(), 1) << "each stream starts at offset 0";
    {
        // A true-flag output stream writes in place and keeps the other bytes, while a plain
        // output stream truncates.
        auto update = SL::CFileDataSource(existing, true).CreateOutputStream();
        ASSERT_NE(update, nullptr);
        update->put(9);
    }
    EXPECT_EQ(ReadFile(existing), (Bytes{9, 2, 3}));
    EXPECT_NE(source.CreateOutputStream(), nullptr);
    EXPECT_EQ(std::filesystem::file_size(existing), 0u) << "a plain output stream empties the file";

    // Only a regular file is read: a FIFO is never waited on, and neither it nor a folder is read.
    {
        // A FIFO and a folder, though named like wave files, give no stream.
        TestSupport::CFifoGuard fifo(folder.File("f.wav"));
        ASSERT_TRUE(fifo.IsMade());
        EXPECT_EQ(SL::CFileDataSource(folder.File("f.wav"), false).CreateInputStream(), nullptr);
        EXPECT_FALSE(fifo.WasNeeded()) << "the open waited on the FIFO";
    }
    std::filesystem::create_directory(folder.File("d.wav"));
    EXPECT_EQ(SL::CFileDataSource(folder.File("d.wav"), false).CreateInputStream(), nullptr);

    // Equality compares path and flag; a default source has an empty name.
    EXPECT_TRUE(SL::CFileDataSource("p", false) == SL::CFileDataSource("p", false));
    EXPECT_FALSE(SL::CFileDataSource("p", false) == SL::CFileDataSource("p", true));
    EXPECT_EQ(SL::CFileDataSource().GetName(), "");
}
