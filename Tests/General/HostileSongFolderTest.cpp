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
#include <map>
#include <future>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

std::stringstream ReadStream(const std::vector<unsigned char>& bytes)
{
    return std::stringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

void Set32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

mode_t Mode(const fs::path& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

bool IsLink(const fs::path& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Hidden items of a folder: leftovers of our copies among them.
std::vector<std::string> HiddenItems(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.front() == '.') {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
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

    // Runs work on its own thread and waits a generous while: a reader that blocks on a FIFO
    // fails the test instead of hanging it. The FIFO is then opened and closed from this side
    // until the blocked work returns.
    static bool FinishesPromptly(const std::function<bool()>& work, const fs::path& fifo, bool& result)
    {
        auto done = std::async(std::launch::async, work);
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
            result = done.get();
            return true;
        }
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int other = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (other < 0) {
                char byte = 0;
                const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                while (reader >= 0 && ::read(reader, &byte, 1) > 0) {
                }
                ::close(reader);
            } else {
                ::close(other);
            }
        }
        return false;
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
        auto stream = ReadStream(bytes);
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
        CSong song(QxTest::LoadedPreset());
        if (std::string(c.file) != "SOUND003.QX0") {
            EXPECT_FALSE(song.Read(Info())) << c.file;
        }
        QxTest::WriteSongFixture(mTemp.Path());
    }
}

TEST_F(HostileSongFolder, KitRangeWiderThanTheKitsIsClampedInAFileOfTheDevicesSize)
{
    std::stringstream reference = ReadStream(ReadBytes(Song("DRUMKIT.QX0")));
    CDrumKits expected;
    ASSERT_TRUE(CQXReader::ReadSongDrumKits(reference, expected));
    struct Case { unsigned char first; unsigned char last; };
    for (const auto& c : {Case{20, 90}, Case{0, 255}, Case{24, 100}, Case{10, 88}}) {
        auto bytes = ReadBytes(Song("DRUMKIT.QX0"));
        bytes[50] = c.first;
        bytes[51] = c.last;
        auto stream = ReadStream(bytes);
        CDrumKits kits;
        ASSERT_TRUE(CQXReader::ReadSongDrumKits(stream, kits)) << int(c.first) << ".." << int(c.last);
        ASSERT_EQ(kits.size(), 5u);
        for (std::size_t k = 0; k < kits.size(); ++k) {
            EXPECT_EQ(kits[k], expected[k]) << k;
            EXPECT_EQ(kits[k].GetNotes()[0].mNoteNumber, 24);
            EXPECT_EQ(kits[k].GetNotes()[64].mVoiceId, "songVoice.088");
        }
    }
    // A range narrower than a kit is still refused.
    auto bytes = ReadBytes(Song("DRUMKIT.QX0"));
    bytes[51] = 87;
    auto stream = ReadStream(bytes);
    CDrumKits kits(2);
    EXPECT_FALSE(CQXReader::ReadSongDrumKits(stream, kits));
    EXPECT_EQ(kits.size(), 2u);
}

TEST_F(HostileSongFolder, SongFilesThatAreLinksAreNeitherReadNorWrittenThrough)
{
    CSong song(QxTest::LoadedPreset());
    ASSERT_TRUE(song.Read(Info()));

    // Each song file in turn becomes a link to a read-only copy outside the volume.
    CPattern pattern;
    pattern.SetName("CHANGED");
    CArrange arrange = song.GetArranges()[0];
    arrange.SetName("CHANGED");
    CDrumKit kit = song.GetDrumKits()[0];
    kit.GetNotes()[3].mPan = 5;
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"PATTERN.QX0", [&] { return song.WritePattern(1, pattern); }},
        {"ARRANGE2.QX0", [&] { return song.WriteArrange(0, arrange); }},
        {"DRUMKIT.QX0", [&] { return song.WriteDrumKit(0, kit); }},
    };
    for (const auto& c : cases) {
        const fs::path target = mOutside / c.name;
        fs::copy_file(Song(c.name), target, fs::copy_options::overwrite_existing);
        ::chmod(target.c_str(), 0444);
        const auto before = ReadBytes(target);
        fs::remove(Song(c.name));
        fs::create_symlink(target, Song(c.name));

        EXPECT_FALSE(c.write()) << c.name;
        EXPECT_EQ(ReadBytes(target), before) << c.name;
        EXPECT_EQ(Mode(target), 0444u) << c.name << ": the target was made writable";
        EXPECT_TRUE(IsLink(Song(c.name))) << c.name;

        CSong other(QxTest::LoadedPreset());
        EXPECT_FALSE(other.Read(Info())) << c.name;

        fs::remove(Song(c.name));
        fs::copy_file(target, Song(c.name));
        ::chmod(Song(c.name).c_str(), 0644);
    }

    // A tone file, the song info and the disk info that are links are not read either.
    for (const char* name : {"SOUND003.QX0", "SONGINF2.QX0"}) {
        fs::rename(Song(name), mOutside / name);
        fs::create_symlink(mOutside / name, Song(name));
    }
    fs::rename(mFixture.mDeviceFolder / "DISKINF2.QX0", mOutside / "DISKINF2.QX0");
    fs::create_symlink(mOutside / "DISKINF2.QX0", mFixture.mDeviceFolder / "DISKINF2.QX0");
    CTones tones;
    ASSERT_TRUE(CQXReader::ReadSongTones(mFixture.SongFolder(), tones));
    EXPECT_TRUE(tones[3].mToneId.empty());
    EXPECT_EQ(tones[9].mToneId, "songTone.009");
    CSongInfos infos;
    std::string current;
    EXPECT_FALSE(CQXReader::ReadSongInfos(mFixture.mDeviceFolder.string() + "/", infos, current));
    EXPECT_TRUE(infos.empty());

    // Copying a tone onto a link leaves the link and its target as they were.
    const std::string saved = Zul().mDataFolder;
    Zul().mDataFolder = mOutside.string() + "/";
    const auto toneBefore = ReadBytes(mOutside / "SOUND003.QX0");
    CTone tone;
    tone.mEnd = 4399;
    EXPECT_FALSE(CToneFile::Write(Song("SOUND003.QX0").string(), tone, std::vector<double>(4400, 0.25)));
    Zul().mDataFolder = saved;
    EXPECT_TRUE(IsLink(Song("SOUND003.QX0")));
    EXPECT_EQ(ReadBytes(mOutside / "SOUND003.QX0"), toneBefore);
}

// A song folder, or a device folder above it, swapped for a link to a copy elsewhere after the
// song was read: it is not listed, and no write reaches the copy.
TEST_F(HostileSongFolder, SongAndDeviceFoldersThatAreLinksLeadNowhere)
{
    const auto snapshot = [](const fs::path& root) {
        std::map<std::string, std::vector<unsigned char>> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            files[fs::relative(entry.path(), root).string()] =
                entry.is_regular_file() ? ReadBytes(entry.path()) : std::vector<unsigned char>{};
        }
        return files;
    };
    const fs::path data = mTemp.Path() / "data";
    fs::create_directory(data);
    const std::string savedData = Zul().mDataFolder;
    Zul().mDataFolder = data.string() + "/";
    const fs::path corvan = mFixture.mDeviceFolder.parent_path();
    struct Case {
        const char* what;
        fs::path linked; // the folder that becomes a link
    };
    const Case cases[] = {
        {"song folder", mFixture.mSongFolder},
        {"QX0 folder", mFixture.mDeviceFolder},
        {"CORVAN folder", corvan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSong song(QxTest::LoadedPreset());
        ASSERT_TRUE(song.Read(Info()));
        const fs::path moved = mOutside / c.linked.filename();
        fs::rename(c.linked, moved);
        fs::create_symlink(moved, c.linked);
        const auto before = snapshot(mOutside);

        // Not listed as a song, not read.
        CSongInfos infos;
        std::string current;
        EXPECT_FALSE(CQXReader::ReadSongInfos(mFixture.mDeviceFolder.string() + "/", infos, current));
        EXPECT_TRUE(infos.empty());
        CSong other(QxTest::LoadedPreset());
        EXPECT_FALSE(other.Read(Info()));

        // No write reaches the copy, nor makes a file there.
        CPattern pattern;
        pattern.SetName("CHANGED");
        EXPECT_FALSE(song.WritePattern(1, pattern));
        CArrange arrange = song.GetArranges()[0];
        arrange.SetName("CHANGED");
        EXPECT_FALSE(song.WriteArrange(0, arrange));
        CDrumKit kit = song.GetDrumKits()[0];
        kit.GetNotes()[3].mPan = 5;
        EXPECT_FALSE(song.WriteDrumKit(0, kit));
        CTone tone;
        tone.mEnd = 4399;
        EXPECT_FALSE(CToneFile::Write(Song("SOUND042.QX0").string(), tone, std::vector<double>(4400, 0.25)));
        EXPECT_FALSE(CToneFile::Write(Song("SOUND003.QX0").string(), tone, std::vector<double>(4400, 0.25)));
        CTones unused = song.GetTones();
        for (CTone& t : unused) {
            t.mToneId.clear();
        }
        CSong::CToneFiles files = song.GetToneFiles();
        EXPECT_FALSE(CQXWriter::CleanSongToneFiles(mFixture.SongFolder(), unused, CDrumKits(), files));
        EXPECT_EQ(snapshot(mOutside), before);

        fs::remove(c.linked);
        fs::rename(moved, c.linked);
    }
    Zul().mDataFolder = savedData;
}

TEST_F(HostileSongFolder, SongFilesThatAreFifosFailAtOnce)
{
    CSong song(QxTest::LoadedPreset());
    ASSERT_TRUE(song.Read(Info()));
    for (const char* name : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0", "SOUND003.QX0", "SONGINF2.QX0"}) {
        const auto saved = ReadBytes(Song(name));
        fs::remove(Song(name));
        ASSERT_EQ(::mkfifo(Song(name).c_str(), 0644), 0);
        bool result = true;
        CSong other(QxTest::LoadedPreset());
        ASSERT_TRUE(FinishesPromptly([&] { return other.Read(Info()); }, Song(name), result)) << name << ": read blocked";
        if (std::string(name) == "SOUND003.QX0" || std::string(name) == "SONGINF2.QX0") {
            // Neither is needed to read the song: a tone slot that does not read stays empty.
            EXPECT_TRUE(result) << name;
            EXPECT_EQ(other.GetTones()[3].mToneId.empty(), std::string(name) == "SOUND003.QX0");
        } else {
            EXPECT_FALSE(result) << name;
        }
        CPattern pattern;
        pattern.SetName("CHANGED");
        ASSERT_TRUE(FinishesPromptly([&] { return song.WritePattern(1, pattern); }, Song(name), result))
            << name << ": write blocked";
        EXPECT_EQ(result, std::string(name) != "PATTERN.QX0") << name;
        if (std::string(name) == "SONGINF2.QX0") {
            CSongInfos infos;
            std::string current;
            ASSERT_TRUE(FinishesPromptly(
                [&] { return CQXReader::ReadSongInfos(mFixture.mDeviceFolder.string() + "/", infos, current); },
                Song(name), result));
            EXPECT_FALSE(result);
        }
        fs::remove(Song(name));
        QxTest::WriteBytes(Song(name), saved);
    }
}

TEST_F(HostileSongFolder, LeftoverCopiesAreClearedByTheNextWriteAndIgnoredByReads)
{
    // What a tone copy cut off by a kill leaves: a hidden copy of our naming that begins with a
    // tone file's header. Beside it a copy still in the making (held locked by a living writer),
    // a user's own file that happens to bear our naming, and hidden items not of ours.
    const std::vector<unsigned char> tone = QxTest::ReadBytes(Song("SOUND003.QX0"));
    const auto toneCopy = [&](std::size_t size) {
        std::vector<unsigned char> bytes(tone.begin(), tone.begin() + 48);
        bytes.resize(size, 0x11);
        return bytes;
    };
    QxTest::WriteBytes(Song(".qx-copy-Ab3xYz"), toneCopy(9000));
    QxTest::WriteBytes(Song(".qx-copy-Zz9Q01"), std::vector<unsigned char>(13000, 0x22));
    QxTest::WriteBytes(Song(".qx-copy-living"), toneCopy(100));
    QxTest::WriteBytes(Song(".qx-copy-notours-too-long"), {1});
    QxTest::WriteBytes(Song(".hidden"), {2});
    fs::create_directory(Song(".qx-copy-folder"));
    const int living = ::open(Song(".qx-copy-living").c_str(), O_RDONLY);
    ASSERT_GE(living, 0);
    ASSERT_EQ(::flock(living, LOCK_EX), 0);

    CSong song(QxTest::LoadedPreset());
    ASSERT_TRUE(song.Read(Info())) << "leftovers are ignored by reading";
    CPattern pattern;
    pattern.SetName("AFTER");
    ASSERT_TRUE(song.WritePattern(1, pattern));
    EXPECT_EQ(HiddenItems(mFixture.mSongFolder),
              (std::vector<std::string>{".hidden", ".qx-copy-Zz9Q01", ".qx-copy-folder", ".qx-copy-living",
                                        ".qx-copy-notours-too-long"}));

    // Once its writer is gone, the next copy of a tone into the folder clears it too; the user's
    // file stays whatever is written.
    ::close(living);
    const fs::path source = mOutside / "source";
    QxTest::WriteBytes(source, tone);
    ASSERT_TRUE(GT::CopyFileX(source.string(), Song("SOUND050.QX0").string(), true));
    EXPECT_EQ(HiddenItems(mFixture.mSongFolder),
              (std::vector<std::string>{".hidden", ".qx-copy-Zz9Q01", ".qx-copy-folder", ".qx-copy-notours-too-long"}));
    ASSERT_TRUE(song.WritePattern(2, pattern));
    EXPECT_EQ(QxTest::ReadBytes(Song(".qx-copy-Zz9Q01")), std::vector<unsigned char>(13000, 0x22));
}
