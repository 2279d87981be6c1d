// The SMF layer and the parameter MIDI file: variable-length quantities, refusals of malformed
// files, and a struct file compared with one mido wrote and read back by mido.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulDataSmf.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path)
{
    // Binary mode keeps the fixture's bytes untranslated.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SmfFixture(const std::string& name)
{
    // Fixtures sit in the Smf folder under the directory that QX_FIXTURES_DIR names.
    return std::string(QX_FIXTURES_DIR) + "/Smf/" + name;
}

// An image reader that records the callbacks.
class CImageReader : public CZulSmfRead {
public:
    explicit CImageReader(Bytes image) : mImage(std::move(image)) {}
    // Serves the image as the reader's source: a position at or past the end gives no bytes, and a
    // request running past the end is cut to what is left, so truncated files show up as short
    // reads.
    std::vector<unsigned char> ReadData(std::int64_t position, std::int64_t size) override
    {
        const auto total = static_cast<std::int64_t>(mImage.size());
        if (position >= total) {
            return {};
        }
        return Bytes(mImage.begin() + position, mImage.begin() + position + std::min(size, total - position));
    }
    void ReadShortMessage(std::int32_t delta, const CZulShortMessage& m) override
    {
        // The word prints with the status in its low byte, so the bytes 90 3C 64 are logged as
        // 643C90.
        mEvents.push_back(FormatString("short %d %06X", delta, m.GetWord()));
    }
    void ReadLongMessage(std::int32_t delta, const CZulLongMessage& m) override
    {
        // A SysEx is logged by its byte count only, a meta event by its type byte only.
        mEvents.push_back(FormatString("sysex %d %zu", delta, m.GetMessage().size()));
    }
    void ReadMetaEvent(std::int32_t delta, const CMetaEvent& e) override
    {
        mEvents.push_back(FormatString("meta %d %02X", delta, e.mType));
    }

    Bytes mImage;
    std::vector<std::string> mEvents;
};

// Builds a format 0 file with one track and division 96 around the given track bytes. Only the
// lowest byte of each length field is filled, so tracks and header lengths must stay under 256.
Bytes Smf(const Bytes& track, std::uint32_t headerLength = 6)
{
    Bytes bytes{'M', 'T', 'h', 'd', 0, 0, 0, static_cast<unsigned char>(headerLength), 0, 0, 0, 1, 0, 96};
    // A header length above 6 pads the header with zero bytes after the division, leaving the
    // fields where they are.
    bytes.resize(8 + headerLength, 0);
    bytes[11] = 1;
    const Bytes head{'M', 'T', 'r', 'k', 0, 0, 0, static_cast<unsigned char>(track.size())};
    bytes.insert(bytes.end(), head.begin(), head.end());
    bytes.insert(bytes.end(), track.begin(), track.end());
    return bytes;
}

} // namespace


TEST(ZulSmf, VariableLengthQuantitiesAndDeltaTimes)
{
    struct Case {
        std::uint32_t mValue;
        Bytes mBytes;
    };
    // Each byte carries seven bits, with the high bit set on all but the last: 0x80 is 1 * 128 +
    // 0, written 0x81 0x00, and 0x0FFFFFFF fills all four bytes.
    const Case cases[] = {
        {0, {0x00}}, {0x7F, {0x7F}}, {0x80, {0x81, 0x00}}, {0x3FFF, {0xFF, 0x7F}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CZulSmfWrite::VariableLengthBytes(c.mValue), c.mBytes) << c.mValue;
    }
    // The delta times expected for message sizes 0, 20 and 30 are pinned as plain numbers.
    EXPECT_EQ(CZulSmfWrite::MessageSizeToDeltaTime(0), 4);
    EXPECT_EQ(CZulSmfWrite::MessageSizeToDeltaTime(20), 6);
    EXPECT_EQ(CZulSmfWrite::MessageSizeToDeltaTime(30), 6);
}

TEST(ZulSmf, ReaderRefusesMalformedFilesAndSkipsBadSysEx)
{
    struct Case {
        const char* mWhat;
        Bytes mImage;
        bool mRead;
        std::vector<std::string> mEvents;
    };
    // In the first file the second note reuses status 0x90 by running status, the SysEx whose data
    // holds the status byte 0x90 is dropped without an event, and the program change follows. A
    // header length of 8, a track without end-of-track, a five-byte delta time, and SysEx or meta
    // lengths beyond the file are refused; the unfinished track still reports the note read before
    // the failure.
    const Case cases[] = {
        {"running status and a skipped SysEx",
         Smf({0x00, 0x90, 0x3C, 0x64, 0x10, 0x3C, 0x00, 0x00, 0xF0, 0x03, 0x01, 0x90, 0xF7, 0x00, 0xC1, 0x05, 0x00,
              0xFF, 0x2F, 0x00}),
         true,
         {"short 0 643C90", "short 16 003C90", "short 0 0005C1", "meta 0 2F"}},
        {"header length 8", Smf({0x00, 0xFF, 0x2F, 0x00}, 8), false, {}},
        {"no end of track", Smf({0x00, 0x90, 0x3C, 0x64}), false, {"short 0 643C90"}},
        {"five continuation bytes", Smf({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64}), false, {}},
        {"SysEx longer than the file", Smf({0x00, 0xF0, 0x7F, 0x01}), false, {}},
        {"meta longer than the file", Smf({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F}), false, {}},
        {"truncated header", Bytes{'M', 'T', 'h', 'd', 0, 0}, false, {}},
    };
    for (const Case& c : cases) {
        CImageReader reader(c.mImage);
        // Both the result and the events are checked, since a failing read may already have
        // reported events.
        EXPECT_EQ(reader.Read(), c.mRead) << c.mWhat;
        EXPECT_EQ(reader.mEvents, c.mEvents) << c.mWhat;
    }
}

TEST(ZulSmf, ParameterFileMatchesMidoAndReadsBack)
{
    CTestFramework framework;
    InstallZulMidi(*framework.mZul);
    ASSERT_TRUE(framework.Build(kParamScript)) << framework.mMonitor;

    CZulDataSmfWriter writer;
    std::ostringstream out;
    // Writes the structs p.a and p.b through the first MIDI output; the bytes must match the
    // fixture exactly.
    ASSERT_TRUE(writer.WriteSmf(out, {"p.a", "p.b"}));
    const std::string written = out.str();
    const Bytes expected = ReadBytes(SmfFixture("param.mid"));
    EXPECT_EQ(Bytes(written.begin(), written.end()), expected);
    // The output's own device is back, and it keeps the last message as its latest.
    EXPECT_EQ(MidiOuts()[0].GetDevice(), nullptr);
    EXPECT_EQ(MidiOuts()[0].GetLatestMessage().size(), 27u);

    // mido reads our file as format 0, division 96, with the events and delta times it wrote.
    const auto dir = std::filesystem::temp_directory_path() / ("zul_param_smf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ours.mid").string();
    {
        std::ofstream file(path, std::ios::binary);
        file << written;
    }
    // The script prints the file type, track count and ticks per beat, then each event with its
    // delta time, SysEx data framed by F0 and F7; the output must equal param.txt. Without python3
    // or mido the report stays empty and the comparison fails.
    const std::string command =
        "/usr/bin/python3 -c \"import mido,sys\nm=mido.MidiFile(sys.argv[1])\nprint('header %d %d %d' % (m.type, "
        "len(m.tracks), m.ticks_per_beat))\nfor e in m.tracks[0]:\n  print('sysex %d F0%sF7' % (e.time, ''.join('%02X' % b "
        "for b in e.data)) if e.type == 'sysex' else 'meta %d %s' % (e.time, e.type))\" " + path;
    std::string report;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            report += line;
        }
        ::pclose(pipe);
    }
    std::ifstream txt(SmfFixture("param.txt"));
    const std::string midoSays((std::istreambuf_iterator<char>(txt)), std::istreambuf_iterator<char>());
    EXPECT_EQ(report, midoSays);
    std::filesystem::remove_all(dir);

    // Reading mido's file brings the values back through the MIDI input.
    CZulBufferManager& buffers = framework.mZul->mBufferManager;
    // Values are changed and the modified list cleared first, so the read is seen to restore them;
    // afterwards the list stays empty, so reading marks nothing as modified.
    buffers.ModifyValueInteger(framework.Value("p.a.x"), 99);
    buffers.ModifyValueString(framework.Value("p.b.s"), "changed");
    buffers.ClearModifiedValues();
    CZulDataSmfReader reader;
    std::ifstream mido(SmfFixture("param.mid"), std::ios::binary);
    // Only "p.a" is named, yet the string in p.b is restored too, padded with trailing spaces.
    ASSERT_TRUE(reader.ReadSmf(mido, "p.a"));
    EXPECT_EQ(framework.Value("p.a.x")->GetInteger(), 5);
    EXPECT_EQ(framework.Value("p.a.y")->GetInteger(), 300);
    EXPECT_EQ(framework.Value("p.b.s")->GetString(), "Hello           ");
    EXPECT_TRUE(buffers.GetModifiedValues().empty());

    // A name without a struct or without an output writes nothing.
    std::ostringstream none;
    // One unknown struct fails the whole write, and nothing reaches the stream even for the known
    // p.a.
    EXPECT_FALSE(writer.WriteSmf(none, {"p.a", "p.nothing"}));
    EXPECT_TRUE(none.str().empty());
    std::istringstream empty("");
    // An empty stream is refused.
    EXPECT_FALSE(reader.ReadSmf(empty, "q"));
}

#include "GE/Zul/Control/ZulProgressBar.h"

namespace {

// Records the step count of each Start, counts End calls and keeps the last step set.
class CRecordingProgress : public CZulProgressBar {
public:
    void Start(long stepCount, const std::string&, bool) override
    {
        mStarts.push_back(stepCount);
    }
    void End() override { ++mEnds; }
    void SetStep(long step) override { mLastStep = step; }
    std::vector<long> mStarts;
    int mEnds = 0;
    long mLastStep = 0;
};

} // namespace

TEST(ZulSmf, LargeParameterFilesShowProgress)
{
    CTestFramework framework;
    InstallZulMidi(*framework.mZul);
    ASSERT_TRUE(framework.Build(kParamScript)) << framework.mMonitor;
    auto progress = std::make_shared<CRecordingProgress>();
    // The slot takes the recorder so the reader's progress calls land in it.
    Zul().SetProgressBarSlot(progress);

    // One long text event before the end of the track.
    Bytes track{0x00, 0xFF, 0x01};
    // 16400 is 1 * 16384 + 16, so its length takes three bytes, 0x81 0x80 0x10.
    const Bytes length = CZulSmfWrite::VariableLengthBytes(16400);
    track.insert(track.end(), length.begin(), length.end());
    track.insert(track.end(), 16400, 'x');
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Bytes image{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0x40, 0x18};
    image.insert(image.end(), track.begin(), track.end());
    CZulDataSmfReader reader;
    std::istringstream big(std::string(image.begin(), image.end()));
    EXPECT_TRUE(reader.ReadSmf(big, "p.a"));
    // One Start with the whole image size as its step count, one End, and a last step beyond 16400
    // show that progress runs over the file's bytes.
    ASSERT_EQ(progress->mStarts, std::vector<long>{static_cast<long>(image.size())});
    EXPECT_EQ(progress->mEnds, 1);
    EXPECT_GT(progress->mLastStep, 16400);

    // A small file shows none.
    std::ifstream small(SmfFixture("param.mid"), std::ios::binary);
    EXPECT_TRUE(reader.ReadSmf(small, "p.a"));
    EXPECT_EQ(progress->mStarts.size(), 1u);
    // Clearing the slot keeps later tests from reporting to this recorder.
    Zul().SetProgressBarSlot(nullptr);
}
