// Slot writes and the tone clean-up on the device's card format through a FAT driver in user
// space (fusefat), which answers otherwise than the kernel's: it moves a file still open aside
// under a hidden name before it renames another over it, and answers a full card with EPERM. A
// 16 MB FAT16 image of 2 KB clusters (64 folder entries a cluster), mounted in the test's own
// mount namespace.

#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Com/Song.h"
#include "General/Verso/DeviceFile.h"
#include "Tests/Support/TestNeeds.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ChangeOneByte;
using QxTest::ReadBytes;

namespace {

constexpr std::uint64_t kCluster = 2048;

bool IsMounted(const fs::path& at)
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        if (line.find(" " + at.string() + " ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A FAT image mounted through fusefat for one test, unmounted and its driver ended whatever
// happens. Error() is empty once mounted, else why it is not.
class StFuseFat {
public:
    StFuseFat(const fs::path& image, const fs::path& mountPoint) : mMountPoint(mountPoint)
    {
        const std::string missing = QxTest::MissingTool({"fusefat", "mkfs.vfat", "fusermount"});
        if (!missing.empty()) {
            mError = "needs " + missing;
            return;
        }
        fs::create_directories(mountPoint);
        const std::string make = "truncate -s 16M '" + image.string() + "' && mkfs.vfat -F 16 -s 4 '" + image.string()
                               + "' >/dev/null";
        if (std::system(make.c_str()) != 0) {
            mError = "mkfs.vfat failed";
            return;
        }
        const fs::path log = image.string() + ".log";
        mDriver = ::fork();
        if (mDriver == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execlp("fusefat", "fusefat", "-f", "-o", "rw+", image.c_str(), mountPoint.c_str(), nullptr);
            ::_exit(127);
        }
        // The deadline only ends a driver that never mounts; a loaded machine may be slow to.
        QxTest::WaitUntil([&] {
            if (::waitpid(mDriver, nullptr, WNOHANG) == mDriver) {
                mDriver = -1;
                return true;
            }
            return IsMounted(mountPoint);
        });
        if (!IsMounted(mountPoint)) {
            std::ifstream told(log);
            std::stringstream text;
            text << told.rdbuf();
            mError = "fusefat did not mount the image: " + text.str().substr(0, 1000);
        }
    }
    StFuseFat(const StFuseFat&) = delete;
    StFuseFat& operator=(const StFuseFat&) = delete;
    ~StFuseFat()
    {
        if (mDriver <= 0) {
            return;
        }
        if (IsMounted(mMountPoint)) {
            ::umount2(mMountPoint.c_str(), MNT_DETACH);
        }
        for (int tries = 0; tries < 50; ++tries) {
            if (::waitpid(mDriver, nullptr, WNOHANG) == mDriver) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(mDriver, SIGKILL);
        ::waitpid(mDriver, nullptr, 0);
    }
    const std::string& Error() const { return mError; }

private:
    fs::path mMountPoint;
    pid_t mDriver = -1;
    std::string mError;
};

class DeviceWriteFuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string output;
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mTemp.Path().string() + "'", &output), 0) << output;
        mCard = mTemp.Path() / "card";
        mFuse = std::make_unique<StFuseFat>(mTemp.Path() / "card.img", mCard);
        if (!mFuse->Error().empty()) {
            QX_NEED_MISSING(mFuse->Error());
        }
        mSong = mCard / "SONG0001.QX0";
        fs::create_directory(mSong);
        for (const auto& entry : fs::directory_iterator(mTemp.Path() / "CORVAN/QX0/SONG0001.QX0")) {
            QxTest::WriteBytes(mSong / entry.path().filename(), ReadBytes(entry.path()));
        }
        mPattern = (mSong / "PATTERN.QX0").string();
        mBefore = ReadBytes(mPattern);
        ASSERT_EQ(mBefore.size(), 42864u);
        ASSERT_TRUE(ChangeOneByte(mBefore, mWritten));
    }
    void TearDown() override { mFuse.reset(); }

    std::uint64_t FreeBytes() const
    {
        struct statvfs volume {};
        EXPECT_EQ(::statvfs(mCard.c_str(), &volume), 0);
        return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    }
    // Leaves the given number of clusters free, with a file in the card's root. (The driver
    // tells the room in units of 1 KB, half a cluster.)
    void LeaveFree(std::uint64_t clusters)
    {
        const std::uint64_t free = FreeBytes();
        ASSERT_EQ(free % kCluster, 0u);
        ASSERT_GT(free, clusters * kCluster);
        QxTest::WriteBytes(mCard / "FILLER.BIN", std::vector<unsigned char>(free - clusters * kCluster, 0x5A));
        ASSERT_EQ(FreeBytes(), clusters * kCluster);
    }
    long HiddenCopies() const { return HiddenIn(mSong); }
    static long HiddenIn(const fs::path& folder)
    {
        long count = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            count += name.rfind(".qx-", 0) == 0 || name.rfind(".fuse_hidden", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    QxTest::CTempFolder mTemp;
    fs::path mCard;
    std::unique_ptr<StFuseFat> mFuse;
    fs::path mSong;
    std::string mPattern;
    std::vector<unsigned char> mBefore;
    std::vector<unsigned char> mWritten;
};

} // namespace

// A card with less room than a second copy of the pattern file: the driver would refuse the
// copy's first write with EPERM, not ENOSPC; the slot is written in place and lands.
TEST_F(DeviceWriteFuse, ACardWithoutRoomForACopyIsWrittenInPlace)
{
    LeaveFree(10);
    EXPECT_TRUE(UDeviceFile::Rewrite(mPattern, UDeviceFile::kMaxFileSize, ChangeOneByte)) << std::strerror(errno);
    EXPECT_EQ(ReadBytes(mPattern), mWritten);
    EXPECT_EQ(HiddenCopies(), 0);
}

// The song folder's first folder cluster holds 58 of its 64 entries (this driver gives every
// name a long name, two entries for a name of 8.3) and the card has room for the copy's clusters
// and no more. The copy's name takes three entries; were the old file still open, the driver
// would move it aside under a hidden name of four entries in place of its two, and then find no
// entry for the copy's new name, the pattern file gone. It is never lost: the write lands, or
// fails with the file as it was.
TEST_F(DeviceWriteFuse, AFullSongFolderNeverLosesTheFileItReplaces)
{
    long entries = 2; // "." and ".."
    for (const auto& entry : fs::directory_iterator(mSong)) {
        (void)entry;
        entries += 2;
    }
    for (long number = 0; entries < 58; ++number, entries += 2) {
        QxTest::WriteBytes(mSong / ("E" + std::to_string(1000 + number) + ".BIN"), {});
    }
    LeaveFree((mBefore.size() + kCluster - 1) / kCluster);

    const bool written = UDeviceFile::Rewrite(mPattern, UDeviceFile::kMaxFileSize, ChangeOneByte);
    ASSERT_TRUE(fs::exists(mPattern)) << "the pattern file is gone";
    EXPECT_EQ(ReadBytes(mPattern), written ? mWritten : mBefore);
    EXPECT_TRUE(written) << std::strerror(errno);
    EXPECT_EQ(HiddenCopies(), 0);
}

// A tone of another copy's that this copy's clean-up took aside (it stood at the tone's name with
// the size and time of the file this copy read there, its bytes another's) goes back to its name,
// on a card without room for a copy of it, where this driver refuses the copy's first write past
// the room with EPERM, not ENOSPC: it is renamed back, the one way that needs no room. Left aside
// with no kit on the card playing its slot, it would go with the next write into the folder.
TEST_F(DeviceWriteFuse, AnotherCopysToneTakenAsideOnAFullCardGetsItsNameBack)
{
    const QxTest::SSongFixture fixture = QxTest::WriteSongFixture(mCard / "fixture");
    CSong::CInfo info;
    info.SetFolderPath(fixture.SongFolder());
    info.SetName("MY SONG");
    CSong here(QxTest::LoadedPreset());
    ASSERT_TRUE(here.Read(info));
    const fs::path slot9 = fixture.mSongFolder / "SOUND009.QX0";
    std::vector<unsigned char> theirs = ReadBytes(slot9);
    theirs[100] ^= 0x01;
    LeaveFree(2);
    ASSERT_GT(theirs.size(), FreeBytes()) << "no room for a copy of the tone";

    // Right after the tone is taken aside, the file there turns out to be another's: one byte of
    // it written in place (this driver refuses a truncation that keeps a file's size).
    UDeviceFile::InjectAt(UDeviceFile::ESeam::eToneSetAside, [&] {
        for (const auto& entry : fs::directory_iterator(fixture.mSongFolder)) {
            if (entry.path().filename().string().rfind(".qx-gone-009-", 0) == 0) {
                const int fd = ::open(entry.path().c_str(), O_WRONLY);
                ASSERT_GE(fd, 0);
                EXPECT_EQ(::pwrite(fd, &theirs[100], 1, 100), 1);
                ::close(fd);
            }
        }
    });
    ::testing::internal::CaptureStderr();
    const bool cleaned = here.CleanSongTones(true);
    const std::string said = ::testing::internal::GetCapturedStderr();
    UDeviceFile::ClearWriteFault();
    EXPECT_TRUE(cleaned) << said;
    EXPECT_EQ(ReadBytes(slot9), theirs) << said;
    EXPECT_EQ(HiddenIn(fixture.mSongFolder), 0) << said;

    CPattern pattern = here.GetPatterns()[3];
    pattern.SetName("NEXT    ");
    EXPECT_TRUE(here.WritePattern(3, pattern)) << std::strerror(errno);
    EXPECT_EQ(ReadBytes(slot9), theirs) << "the tone after the next write into the folder";
    EXPECT_EQ(HiddenIn(fixture.mSongFolder), 0);
}
