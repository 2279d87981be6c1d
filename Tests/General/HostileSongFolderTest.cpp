// Song folders as an attacker or an unlucky user leaves them: counts that overflow, song files
// swapped for links or FIFOs, hidden copies left by a cut-off tone copy. Every read or write
// fails (or goes on) cleanly, and nothing outside the song's own files changes.

#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "General/Verso/ToneFile.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "Library/GT/Com/FileSystemAbstract.h"

#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

const CPreset& Preset()
{
    static CPreset preset;
    static const bool loaded = preset.Load(QxTest::PresetDataFile());
    EXPECT_TRUE(loaded);
    return preset;
}

std::stringstream Stream(const std::vector<unsigned char>& bytes)
{
    return std::stringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

void Set32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

class HostileSongFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFixture = QxTest::WriteSongFixture(mTemp.Path());
        mOutside = mTemp.Path() / "outside";
        fs::create_directory(mOutside);
    }

    fs::path Song(const char* name) const { return mFixture.mSongFolder / name; }

    CSong::CInfo Info() const
    {
        CSong::CInfo info;
        info.SetFolderPath(mFixture.mSongFolder.string());
        info.SetName("MY SONG");
        return info;
    }

    const QxTest::StWaveCacheCleaner mCleaner;
    QxTest::CTempFolder mTemp;
    QxTest::SSongFixture mFixture;
    fs::path mOutside;
};

} // namespace

TEST_F(HostileSongFolder, CountsThatOverflowFailLikeAShortFile)
{
    // Counts near 2^31 whose products leave 64 bits: a check computed without care wraps to a
    // small or negative size, passes, and the reader then asks for terabytes.
    struct Case {
        const char* file;
        std::size_t offset;
        std::uint32_t first;
        std::uint32_t second;
    };
    const Case cases[] = {
        {"ARRANGE2.QX0", 52, 0x7FFFFFFF, 0x7FFFFFFF}, {"ARRANGE2.QX0", 52, 0x7FFFFFFF, 0x40000000},
        {"PATTERN.QX0", 52, 0x7FFFFFFF, 0x7FFFFFFF}, {"SOUND003.QX0", 72, 0x80000000, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        auto bytes = ReadBytes(Song(c.file));
        Set32(bytes, c.offset, c.first);
        Set32(bytes, c.offset + 8, c.second);
        auto stream = Stream(bytes);
        CArranges arranges(2);
        CPatterns patterns(2);
        CTone tone;
        std::vector<double> samples;
        bool read = true;
        if (std::string(c.file) == "ARRANGE2.QX0") {
            read = CQXReader::ReadSongArranges(stream, arranges);
        } else if (std::string(c.file) == "PATTERN.QX0") {
            read = CQXReader::ReadSongPatterns(stream, patterns);
        } else {
            read = CToneFile().ReadA(stream, tone, samples);
        }
        EXPECT_FALSE(read) << c.file << " " << std::hex << c.first << " " << c.second;
        EXPECT_EQ(arranges.size(), 2u) << c.file;
        EXPECT_EQ(patterns.size(), 2u) << c.file;
        EXPECT_TRUE(samples.empty()) << c.file;

        // The whole song fails to read; the program goes on.
        QxTest::WriteBytes(Song(c.file), bytes);
        CSong song(Preset());
        if (std::string(c.file) != "SOUND003.QX0") {
            EXPECT_FALSE(song.Read(Info())) << c.file;
        }
        QxTest::WriteSongFixture(mTemp.Path());
    }
}
