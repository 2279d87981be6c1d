// Writes onto the device that fail: a read-only song folder, a write cut off half-way, a full
// volume. Every one leaves the device's files byte for byte as they were and reports false.

#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/mount.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

class DeviceWriteFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string output;
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mTemp.Path().string() + "'", &output), 0) << output;
        mSong = mTemp.Path() / "CORVAN/QX0/SONG0001.QX0";
        std::ifstream patterns(mSong / "PATTERN.QX0", std::ios::binary);
        ASSERT_TRUE(CQXReader::ReadSongPatterns(patterns, mPatterns));
        std::ifstream arranges(mSong / "ARRANGE2.QX0", std::ios::binary);
        ASSERT_TRUE(CQXReader::ReadSongArranges(arranges, mArranges));
        std::ifstream kits(mSong / "DRUMKIT.QX0", std::ios::binary);
        ASSERT_TRUE(CQXReader::ReadSongDrumKits(kits, mKits));
        // A change in each list, so that every rewrite has bytes to write.
        CPattern::EError error;
        ASSERT_TRUE(mPatterns[3].AddNoteByEdit(SEQNote{0, 12, 36, 99}, error));
        mArranges[4].SetName("CHANGED ");
        mKits[2].GetNotes()[5].mPan = 3;
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            mBefore.push_back(ReadBytes(mSong / file));
        }
    }
    void TearDown() override { UDeviceFile::ClearWriteFault(); }

    // Writes the changed slot of the file into it.
    bool Rewrite(const std::string& file)
    {
        const std::string path = (mSong / file).string();
        if (file == "PATTERN.QX0")
            return CQXWriter::RewriteSongPattern(path, 3, mPatterns[3]);
        if (file == "ARRANGE2.QX0")
            return CQXWriter::RewriteSongArrange(path, 4, mArranges[4]);
        return CQXWriter::RewriteSongDrumKit(path, 2, mKits[2], mKits);
    }
    // Tries all three rewrites and expects each to fail with the files untouched.
    void ExpectEveryRewriteFailsCleanly()
    {
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            EXPECT_FALSE(Rewrite(file)) << file;
        }
        ExpectUntouched();
    }
    void ExpectUntouched()
    {
        const char* files[] = {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(ReadBytes(mSong / files[i]), mBefore[i]) << files[i];
        }
    }

    QxTest::CTempFolder mTemp;
    fs::path mSong;
    CPatterns mPatterns;
    CArranges mArranges;
    CDrumKits mKits;
    std::vector<std::vector<unsigned char>> mBefore;
};

// A mount for the length of one test.
class StMount {
public:
    StMount(const fs::path& target, bool mounted) : mTarget(target), mMounted(mounted) {}
    StMount(const StMount&) = delete;
    StMount& operator=(const StMount&) = delete;
    ~StMount()
    {
        if (mMounted) {
            ::umount2(mTarget.c_str(), MNT_DETACH);
        }
    }
    bool IsMounted() const { return mMounted; }

private:
    fs::path mTarget;
    bool mMounted;
};

} // namespace

TEST_F(DeviceWriteFailure, ReadOnlySongFolderFailsAndKeepsEveryByte)
{
    StMount bind(mSong, ::mount(mSong.c_str(), mSong.c_str(), nullptr, MS_BIND, nullptr) == 0);
    if (!bind.IsMounted()
        || ::mount(nullptr, mSong.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        // Without the right to mount, read-only files stand in (they bind everyone but root).
        if (::geteuid() == 0) {
            QX_NEED_MISSING("cannot make a read-only bind mount here (" << std::strerror(errno) << ")");
        }
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            fs::permissions(mSong / file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
    }
    ExpectEveryRewriteFailsCleanly();
}

TEST_F(DeviceWriteFailure, WriteCutOffHalfWayIsUndone)
{
    struct Case { const char* file; std::int64_t bytes; };
    const Case cases[] = {{"PATTERN.QX0", 0}, {"PATTERN.QX0", 20000}, {"PATTERN.QX0", 42863},
                          {"ARRANGE2.QX0", 100}, {"DRUMKIT.QX0", 1500}};
    for (const auto& c : cases) {
        UDeviceFile::InjectWriteFault(1, c.bytes);
        EXPECT_FALSE(Rewrite(c.file)) << c.file << " cut at " << c.bytes;
        ExpectUntouched();
    }
    // With the fault gone the same writes succeed.
    UDeviceFile::ClearWriteFault();
    EXPECT_TRUE(Rewrite("PATTERN.QX0"));
    EXPECT_TRUE(Rewrite("DRUMKIT.QX0"));
    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mSong.string() + "'", &output), 0) << output;
}

TEST_F(DeviceWriteFailure, ToneCopyOntoAFullVolumeKeepsThePreviousFile)
{
    const fs::path volume = mTemp.Path() / "volume";
    fs::create_directory(volume);
    StMount tmpfs(volume, ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=64k") == 0);
    if (!tmpfs.IsMounted()) {
        QX_NEED_MISSING("cannot mount a small tmpfs here (" << std::strerror(errno) << ")");
    }
    // The previous tone of slot 5, and one more file so that the volume is nearly full.
    const std::vector<unsigned char> previous = ReadBytes(mSong / "SOUND005.QX0");
    const fs::path destination = volume / "SOUND005.QX0";
    QxTest::WriteBytes(destination, previous);
    QxTest::WriteBytes(volume / "OTHER.BIN", std::vector<unsigned char>(40000, 0x5A));

    const fs::path staged = mTemp.Path() / "SOUNDnnn.QX0";
    QxTest::WriteBytes(staged, std::vector<unsigned char>(30000, 0x33));
    EXPECT_FALSE(UDeviceFile::ReplaceWithCopy(staged.string(), destination.string()));
    EXPECT_EQ(ReadBytes(destination), previous);

    // A new slot that does not fit leaves nothing behind.
    EXPECT_FALSE(UDeviceFile::ReplaceWithCopy(staged.string(), (volume / "SOUND006.QX0").string()));
    EXPECT_FALSE(fs::exists(volume / "SOUND006.QX0"));

    // A copy cut off half-way puts the previous file back.
    fs::remove(volume / "OTHER.BIN");
    UDeviceFile::InjectWriteFault(1, 5000);
    EXPECT_FALSE(UDeviceFile::ReplaceWithCopy(staged.string(), destination.string()));
    EXPECT_EQ(ReadBytes(destination), previous);

    // With room, the copy replaces the file; its owner may write it and nobody else gains.
    ::chmod(destination.c_str(), 0604);
    EXPECT_TRUE(UDeviceFile::ReplaceWithCopy(staged.string(), destination.string()));
    EXPECT_EQ(ReadBytes(destination), ReadBytes(staged));
    struct stat status {};
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    ::chmod(destination.c_str(), 0404);
    EXPECT_TRUE(UDeviceFile::ReplaceWithCopy(staged.string(), destination.string()));
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    EXPECT_FALSE(UDeviceFile::ReplaceWithCopy((mTemp.Path() / "missing").string(), destination.string()));
}

// A tone replaced on the card and cut off by a kill, a crash or a pulled card part way: the card
// holds the old tone or the new one, never a torn one, and the copy the kill left behind goes
// with the next write into the folder.
TEST_F(DeviceWriteFailure, AToneReplacementKilledPartWayLeavesTheOldTone)
{
    const fs::path destination = mSong / "SOUND005.QX0";
    const std::vector<unsigned char> previous = ReadBytes(destination);
    // Another tone, a little shorter: one rewritten in place and cut off would keep the old tail.
    const fs::path staged = mTemp.Path() / "SOUNDnnn.QX0";
    const std::vector<unsigned char> replacement = ReadBytes(mSong / "SOUND000.QX0");
    QxTest::WriteBytes(staged, replacement);
    ASSERT_LT(replacement.size(), previous.size());
    const auto leftovers = [&] {
        long count = 0;
        for (const auto& entry : fs::directory_iterator(mSong)) {
            count += entry.path().filename().string().rfind(".qx-copy-", 0) == 0 ? 1 : 0;
        }
        return count;
    };

    const std::int64_t killedAt[] = {0, 4000, static_cast<std::int64_t>(replacement.size())};
    for (std::int64_t bytes : killedAt) {
        SCOPED_TRACE(bytes);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            UDeviceFile::InjectWriteFault(1, bytes, true);
            UDeviceFile::ReplaceWithCopy(staged.string(), destination.string());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        EXPECT_EQ(ReadBytes(destination), previous);
        EXPECT_EQ(leftovers(), 1) << "the copy cut off";
        std::string output;
        EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mSong.string() + "' --tone-only --tone SOUND005.QX0", &output), 0)
            << output;
        // The next write into the folder takes the copy away.
        ASSERT_TRUE(UDeviceFile::ReplaceWithCopy(staged.string(), (mSong / "SOUND006.QX0").string()));
        EXPECT_EQ(leftovers(), 0);
        fs::remove(mSong / "SOUND006.QX0");
    }
    EXPECT_TRUE(UDeviceFile::ReplaceWithCopy(staged.string(), destination.string()));
    EXPECT_EQ(ReadBytes(destination), replacement);
}
