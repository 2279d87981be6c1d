/*
 * Builds RIFF/WAVE and FORM/AIFF files in memory with the byte helpers, reads them through the
 * container objects over a binary stringstream, and checks what was found. Each test reads with a
 * fresh container, picks children by id through Find and dynamic_cast, and often writes the
 * container out and reads or compares the result again. The chunk factory's load flag is passed
 * straight into the default factory, and some tests run both settings. The cases cover skipped and
 * unknown chunks, pad bytes, streams that end early, and counts or sizes that claim more than the
 * body holds.
 */
#include "Library/SL/Com/FormAiffFileChunks.h"
#include "Library/SL/Com/RiffWaveFileChunks.h"

#include "Tests/Library/SL/SampleFileBytes.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace SLTest;
using SL::CFormAiffDto;
using SL::CFormAiffFileChunks;
using SL::CRiffWaveDto;
using SL::CRiffWaveFileChunks;

namespace {

// The load flag goes to the WAV factory as is; the tests pass false when data bodies must not be
// held in memory.
std::shared_ptr<SL::CIffContainerChunk::IChunkFactory> WavFactory(bool load = true)
{
    return std::make_shared<CRiffWaveFileChunks::CRiffWaveChunk::CDefaultChunkFactory>(load);
}

std::shared_ptr<SL::CIffContainerChunk::IChunkFactory> AiffFactory(bool load = true)
{
    return std::make_shared<CFormAiffFileChunks::CFormAiffChunk::CDefaultChunkFactory>(load);
}

// The stream is opened for both reading and writing in binary mode, so one that has just been
// written can be read back, and no byte is translated.
std::stringstream Stream(const Bytes& bytes)
{
    return std::stringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::out | std::ios::binary);
}

// Collects the id of each child in container order; the tables compare this list directly.
std::vector<std::string> Ids(const SL::CIffContainerChunk& c)
{
    std::vector<std::string> ids;
    for (const auto& child : c) {
        ids.push_back(child->GetHeader().GetId());
    }
    return ids;
}

// Null when no child has the id or when the child is of another type, so callers check before
// using the result.
template <class T>
T* As(const SL::CIffContainerChunk& c, const char* id)
{
    return dynamic_cast<T*>(c.Find(id));
}

} // namespace

TEST(IffChunk, ContainerWalkTable)
{
    const Bytes fmt = FmtBody(1, 1, 8000, 16);
    struct Case {
        const char* name;
        Bytes file;
        bool read;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"form type only", Riff({}), true, {}},
        {"unknown chunk skipped between known ones",
         Riff(Le().Chunk("fmt ", fmt).Chunk("LIST", Bytes(7, 'x')).Chunk("data", {1, 2}).Get()), true,
         {"fmt ", "data"}},
        {"odd data body, pad byte skipped", Riff(Le().Chunk("data", {1, 2, 3}).Chunk("fmt ", fmt).Get()), true,
         {"data", "fmt "}},
        {"child reaching past the container stops the walk",
         Riff(Le().Chunk("fmt ", fmt).ChunkWithSize("data", 100, {1, 2}).Get()), true, {"fmt "}},
        {"stream ends inside a child header", [&] {
             Bytes b = Riff(Le().Chunk("fmt ", fmt).Get());
             // Adds 8 to the low byte of the little-endian RIFF size (28 becomes 36), so the
             // container claims room for another header; only three of its bytes follow.
             b[4] += 8;
             b.insert(b.end(), {'d', 'a', 't'});
             return b;
         }(),
         true, {"fmt "}},
        {"NUL in an id: skipped", Riff(Le().Chunk(std::string("da\0a", 4), {1, 2}).Chunk("fmt ", fmt).Get()), true,
         {"fmt "}},
        {"format chunk of 14 bytes overruns its body", Riff(Le().Chunk("fmt ", Bytes(fmt.begin(), fmt.begin() + 14)).Get()),
         false, {}},
        {"top size 0x80000000", [] {
             Bytes b = Riff({});
             // Sets the top byte of the little-endian RIFF size, so the declared size is at least
             // 0x80000000 and the read is refused.
             b[7] = 0x80;
             return b;
         }(),
         false, {}},
        {"AIFF bytes", Form({}), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new container is made for each case because Read adds to the children already there.
        CRiffWaveDto dto(WavFactory());
        auto s = Stream(c.file);
        EXPECT_EQ(dto.Read(s), c.read);
        // Ids are compared only after a successful read; a failed read may leave a partial list.
        if (c.read) {
            EXPECT_EQ(Ids(dto), c.ids);
        }
    }
}

// CanRead must leave the position and the stream state as they were, so the next probe, or the
// real Read, starts at the first byte.
TEST(IffChunk, CanReadLeavesStreamAsItWasForTheOtherKind)
{
    auto wav = Stream(Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 16)).Get()));
    auto aiff = Stream(Form(Be().Chunk("COMM", CommBody(1, 0, 16, 8000)).Get()));
    CRiffWaveDto riff(WavFactory());
    CFormAiffDto form(AiffFactory());
    for (auto* s : {&wav, &aiff}) {
        s->seekg(0);
        const bool isWav = s == &wav;
        EXPECT_EQ(riff.CanRead(*s), isWav);
        EXPECT_EQ(s->tellg(), 0);
        EXPECT_TRUE(s->good());
        EXPECT_EQ(form.CanRead(*s), !isWav);
        EXPECT_EQ(s->tellg(), 0);
        EXPECT_TRUE(s->good());
    }
    // AIFF-C is not ours.
    auto aifc = Stream(Form({}, "AIFC"));
    EXPECT_FALSE(form.CanRead(aifc));

    // A stream already failed is put back as failed, at the same place.
    auto failed = Stream(Riff({}));
    // The stream is moved to 4 and then failed before the call; CanRead returns false and, once
    // the state is cleared, the position is still 4.
    failed.seekg(4);
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(riff.CanRead(failed));
    failed.clear();
    EXPECT_EQ(failed.tellg(), 4);
}

TEST(IffChunk, ReadTwiceAppendsAndNullChildIsSkippedOnWrite)
{
    const Bytes file = Riff(Le().Chunk("fact", Le().U32(5).Get()).Get());
    CRiffWaveDto dto(WavFactory());
    auto s1 = Stream(file);
    auto s2 = Stream(file);
    ASSERT_TRUE(dto.Read(s1));
    // The second Read appends to the first, so the same one-chunk file gives two children.
    ASSERT_TRUE(dto.Read(s2));
    EXPECT_EQ(dto.size(), 2u);

    // A null child is allowed in the list; Write skips it rather than failing.
    dto.push_back(nullptr);
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(dto.Write(out));
    // 12 bytes of RIFF header plus two fact chunks of 8 header bytes and a 4-byte body each: 12 +
    // 24 = 36.
    EXPECT_EQ(out.str().size(), 12u + 2 * 12u);
}

TEST(IffChunk, WavChunksRoundTrip)
{
    // Nine header words, with the loop count 2 as the eighth and the sampler data size 4 as the
    // ninth, then two six-word loops and four data bytes: 36 + 48 + 4 = 88 bytes.
    const Bytes smpl = Le()
                           .U32(1).U32(2).U32(22675).U32(60).U32(0x80000000u).U32(0).U32(0)
                           .U32(2).U32(4)
                           .U32(0).U32(0).U32(100).U32(199).U32(0).U32(0)
                           .U32(1).U32(1).U32(10).U32(20).U32(0).U32(3)
                           .Raw({9, 8, 7, 6})
                           .Get();
    const Bytes file = Riff(Le()
                                .Chunk("LIST", Bytes(4, 'i'))
                                .Chunk("fmt ", FmtBody(1, 2, 44100, 16))
                                .Chunk("smpl", smpl)
                                .Chunk("data", {1, 2, 3, 4, 5})
                                .Get());
    CRiffWaveDto dto(WavFactory());
    auto s = Stream(file);
    ASSERT_TRUE(dto.Read(s));
    auto* fmt = As<CRiffWaveFileChunks::CFormatChunk>(dto, "fmt ");
    ASSERT_NE(fmt, nullptr);
    EXPECT_EQ(fmt->mChannels, 2);
    EXPECT_EQ(fmt->mSampleRate, 44100u);
    EXPECT_EQ(fmt->mExtraSize, 0);
    auto* sampler = As<CRiffWaveFileChunks::CSamplerChunk>(dto, "smpl");
    ASSERT_NE(sampler, nullptr);
    ASSERT_EQ(sampler->mLoops.size(), 2u);
    EXPECT_EQ(sampler->mLoops[1].mPlayCount, 3u);
    EXPECT_EQ(sampler->mSamplerData, (Bytes{9, 8, 7, 6}));
    auto* data = As<CRiffWaveFileChunks::CDataChunk>(dto, "data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*data->GetData(), (Bytes{1, 2, 3, 4, 5}));

    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(dto.Write(out));
    // The format chunk grows to 18 bytes; smpl and data come back byte for byte,
    // the odd data body followed by the 0xFF pad byte; LIST is gone.
    const Bytes expected = Riff(Le()
                                    .Chunk("fmt ", Le().Raw(FmtBody(1, 2, 44100, 16)).U16(0).Get())
                                    .Chunk("smpl", smpl)
                                    .Chunk("data", {1, 2, 3, 4, 5})
                                    .Get());
    const std::string text = out.str();
    Bytes written(text.begin(), text.end());
    ASSERT_EQ(written.size(), expected.size());
    // The writer pads the 5-byte data body with 0xFF, while the expected bytes carry 0 there, so
    // the last byte is checked and then zeroed before the full comparison.
    EXPECT_EQ(written.back(), 0xFF);
    written.back() = 0;
    EXPECT_EQ(written, expected);
}

TEST(IffChunk, SamplerCountsBeyondTheBodyFailWithoutAllocating)
{
    struct Case {
        const char* name;
        std::uint32_t loops;
        std::uint32_t dataSize;
    };
    const Case cases[] = {
        {"huge loop count", 0xFFFFFFFFu, 0},
        {"huge sampler data", 0, 0xFFFFFFF0u},
        {"one loop too many", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nine header words and 24 bytes of room, which is exactly one six-word loop; two loops
        // need 48 bytes and must fail as well.
        const Bytes body = Le().U32(0).U32(0).U32(0).U32(60).U32(0).U32(0).U32(0).U32(c.loops).U32(c.dataSize)
                               .Raw(Bytes(24, 0))
                               .Get();
        CRiffWaveDto dto(WavFactory());
        auto s = Stream(Riff(Le().Chunk("smpl", body).Get()));
        EXPECT_FALSE(dto.Read(s));
    }
}

TEST(IffChunk, LoadedBodyLargerThanTheStreamFails)
{
    // The data chunk claims 1 GB while the container claims to hold it.
    Bytes file = Riff(Le().Chunk("fmt ", FmtBody(1, 1, 8000, 16)).ChunkWithSize("data", 0x40000000u, {1, 2}).Get());
    // Written little-endian into bytes 4 to 7, so the container appears large enough for the 1 GB
    // data chunk; the loading read must still fail, because the stream is only a few dozen bytes
    // long.
    const std::uint32_t riffSize = 0x40000000u + 100;
    file[4] = riffSize & 0xFF;
    file[5] = (riffSize >> 8) & 0xFF;
    file[6] = (riffSize >> 16) & 0xFF;
    file[7] = (riffSize >> 24) & 0xFF;
    CRiffWaveDto loaded(WavFactory(true));
    auto s = Stream(file);
    EXPECT_FALSE(loaded.Read(s));

    // Text chunks are read whole: the same lie fails there too.
    Bytes aiff = Form(Be().ChunkWithSize("NAME", 0x7FFFFF00u, {'a'}).Get());
    // The FORM size 0x7FFFFFF0 is stored big-endian, so the 0x7FFFFF00 NAME chunk appears to fit.
    aiff[4] = 0x7F;
    aiff[5] = 0xFF;
    aiff[6] = 0xFF;
    aiff[7] = 0xF0;
    CFormAiffDto form(AiffFactory());
    auto a = Stream(aiff);
    EXPECT_FALSE(form.Read(a));
}

TEST(IffChunk, NotLoadedDataIsMeasuredAndSkippedOnWrite)
{
    // A new file object with a fresh format chunk and a measured data chunk of
    // 1000 bytes: 46 bytes of header in front of bytes already in the stream.
    std::string existing(46 + 1000, 'S');
    std::stringstream out(existing, std::ios::in | std::ios::out | std::ios::binary);
    CRiffWaveDto dto(WavFactory(false));
    auto fmt = std::make_shared<CRiffWaveFileChunks::CFormatChunk>();
    // A data chunk constructed with false has no bytes of its own; only the size set next is
    // written into its header.
    auto data = std::make_shared<CRiffWaveFileChunks::CDataChunk>(false);
    data->SetSize(1000);
    dto.push_back(fmt);
    dto.push_back(data);
    ASSERT_TRUE(dto.Write(out));
    EXPECT_EQ(data->GetHeader().GetPosition(), 46);
    EXPECT_EQ(data->GetHeader().GetSize(), 1000);
    const std::string written = out.str();
    // Writing leaves the 1000 existing body bytes untouched; only the headers in front of them are
    // written.
    EXPECT_EQ(written.substr(46), std::string(1000, 'S'));
    EXPECT_EQ(written.substr(38, 4), "data");
}

TEST(IffChunk, AiffChunksReadAndWrite)
{
    // Each marker is id, position and a counted name, padded so the count byte plus the text is
    // even: 1 + 5 is even, 1 + 4 needs a pad, and an empty name takes one pad byte.
    const Bytes mark = Be()
                           .U16(3)
                           .U16(1).U32(0).U8(5).Text("start")              // 12 bytes, no pad
                           .U16(2).U32(100).U8(4).Text("loop").U8(0)       // 12 bytes with pad
                           .U16(3).U32(200).U8(0).U8(0)                    // 8 bytes
                           .Get();
    // 0xF6 is the detune byte, read as signed -10. The three words after the gain are the sustain
    // loop, whose third word is its end marker 3.
    const Bytes inst = Be().U8(60).U8(0xF6).U8(1).U8(127).U8(1).U8(127).U16(0).U16(1).U16(2).U16(3).U16(0).U16(0).U16(0).Get();
    const Bytes comt = Be().U16(2).U32(7).U16(1).U16(3).Text("abc").U8(0).U32(8).U16(2).U16(4).Text("abcd").Get();
    const Bytes file = Form(Be()
                                .Chunk("COMM", Be().Raw(CommBody(2, 2, 16, 44100)).Raw({0, 0, 0, 0}).Get())
                                .Chunk("APPL", Bytes(100, 0xAB))
                                .Chunk("MARK", mark)
                                .Chunk("INST", inst)
                                .Chunk("COMT", comt)
                                .Chunk("NAME", Be().Text("drum123").Get())
                                .Chunk("SSND", Be().U32(0).U32(0).Raw({1, 2, 3, 4, 5, 6, 7, 8}).Get())
                                .Get());
    CFormAiffDto dto(AiffFactory());
    auto s = Stream(file);
    ASSERT_TRUE(dto.Read(s));
    EXPECT_EQ(Ids(dto), (std::vector<std::string>{"COMM", "APPL", "MARK", "INST", "COMT", "NAME", "SSND"}));
    auto* comm = As<CFormAiffFileChunks::CCommonChunk>(dto, "COMM");
    EXPECT_EQ(comm->mChannels, 2);
    EXPECT_EQ(comm->mSampleSize, 16);
    EXPECT_EQ(static_cast<double>(comm->mSampleRate), 44100.0);
    auto* marks = As<CFormAiffFileChunks::CMarkerChunk>(dto, "MARK");
    ASSERT_EQ(marks->mMarkers.size(), 3u);
    EXPECT_EQ(marks->mMarkers[0].mName.mText, "start");
    EXPECT_EQ(marks->mMarkers[1].mPosition, 100u);
    EXPECT_EQ(marks->mMarkers[2].mName.mText, "");
    auto* instrument = As<CFormAiffFileChunks::CInstrumentChunk>(dto, "INST");
    EXPECT_EQ(instrument->mFields.mDetune, -10);
    EXPECT_EQ(instrument->mFields.mSustainLoop.mEndMarker, 3);
    auto* comments = As<CFormAiffFileChunks::CCommentsChunk>(dto, "COMT");
    ASSERT_EQ(comments->mComments.size(), 2u);
    EXPECT_EQ(comments->mComments[1].mText, "abcd");
    EXPECT_EQ(As<CFormAiffFileChunks::CTextChunk>(dto, "NAME")->mText, "drum123");
    auto* ssnd = As<CFormAiffFileChunks::CSoundDataChunk>(dto, "SSND");
    EXPECT_EQ(ssnd->GetData()->size(), 8u);

    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(dto.Write(out));
    // The application chunk keeps its body; the 7-byte name is padded with 0xFF.
    CFormAiffDto back(AiffFactory());
    // The same stream is read back: it is open for input and its read position is still at the
    // start.
    ASSERT_TRUE(back.Read(out));
    EXPECT_EQ(As<CFormAiffFileChunks::CApplicationSpecificChunk>(back, "APPL")->mBody, Bytes(100, 0xAB));
    EXPECT_EQ(As<CFormAiffFileChunks::CMarkerChunk>(back, "MARK")->mMarkers[1].mName.mText, "loop");
    EXPECT_EQ(As<CFormAiffFileChunks::CCommentsChunk>(back, "COMT")->mComments[0].mText, "abc");
    EXPECT_EQ(As<CFormAiffFileChunks::CTextChunk>(back, "NAME")->mText, "drum123");
    const std::string written = out.str();
    // The rewritten 7-byte name is followed by the 0xFF pad byte.
    EXPECT_NE(written.find(std::string("drum123\xFF", 8)), std::string::npos);
}

TEST(IffChunk, AiffCountsAndSizesBeyondTheBodyFail)
{
    struct Case {
        const char* name;
        Bytes children;
    };
    const Case cases[] = {
        {"marker count 40000 in 20 bytes", Be().Chunk("MARK", Be().U16(40000).Raw(Bytes(18, 0)).Get()).Get()},
        {"marker name longer than the body", Be().Chunk("MARK", Be().U16(1).U16(1).U32(0).U8(200).Text("ab").Get()).Get()},
        {"comment count beyond the body", Be().Chunk("COMT", Be().U16(65535).Raw(Bytes(8, 0)).Get()).Get()},
        {"comment text longer than the body", Be().Chunk("COMT", Be().U16(1).U32(0).U16(0).U16(60000).Text("x").Get()).Get()},
        {"SSND smaller than its two fields", Be().Chunk("SSND", Be().U32(0).Get()).Get()},
        {"COMM shorter than 18 bytes", Be().Chunk("COMM", Bytes(10, 0)).Get()},
        {"INST shorter than 20 bytes", Be().Chunk("INST", Bytes(12, 0)).Get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each lie must fail both when bodies are loaded and when they are not.
        for (bool load : {true, false}) {
            CFormAiffDto dto(AiffFactory(load));
            auto s = Stream(Form(c.children));
            EXPECT_FALSE(dto.Read(s));
        }
    }
}

TEST(IffChunk, ManyMarkersAndLongNamesWhenTheBodyHoldsThem)
{
    // 40000 markers of 8 bytes each (2 + 4 + count byte + pad) make a 320002-byte body that really
    // holds them, so the large count must be accepted.
    CByteWriter mark = Be();
    mark.U16(40000);
    for (int i = 0; i < 40000; ++i) {
        mark.U16(static_cast<std::uint16_t>(i)).U32(static_cast<std::uint32_t>(i)).U8(0).U8(0);
    }
    CByteWriter longName = Be();
    // A 200-character name after its count byte is 201 bytes, so a pad byte follows.
    longName.U16(1).U16(7).U32(9).U8(200).Text(std::string(200, 'n')).U8(0);
    CFormAiffDto dto(AiffFactory());
    auto s = Stream(Form(Be().Chunk("MARK", mark.Get()).Chunk("MARK", longName.Get()).Get()));
    ASSERT_TRUE(dto.Read(s));
    ASSERT_EQ(dto.size(), 2u);
    EXPECT_EQ(dynamic_cast<CFormAiffFileChunks::CMarkerChunk&>(*dto[0]).mMarkers.size(), 40000u);
    EXPECT_EQ(dynamic_cast<CFormAiffFileChunks::CMarkerChunk&>(*dto[1]).mMarkers[0].mName.mText, std::string(200, 'n'));
}
