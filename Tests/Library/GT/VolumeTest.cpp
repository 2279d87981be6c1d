/*
 * Tests for drive listing, change notices, free space and eject. ListedVolumeTest installs a
 * CListedVolumeSource through GT::SetVolumeSource, so the volume list follows the test's Add,
 * Remove and Replace calls; SystemVolumeTest installs none, so the machine's own mounts and a
 * scratch tmpfs are read. A CRecordingHandler becomes the process-wide receiver by setting
 * IDeviceChangeHandler::sInstance, and a CDriveChangeNotifier holds the drive list it has last
 * seen. With the listed source, notices arrive during the call that changed the list. With real
 * mounts, they arrive only while the main context is iterated, so those tests drain it first and
 * then wait with IterateUntil.
 */
#include "Library/GT/Com/DeviceChangeHandlerI.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Linux/DriveChangeNotifier.h"
#include "Library/GT/Linux/VolumeSource.h"
#include "Platform/Files/Mounts.h"
#include "Tests/Platform/Files/ContextWait.h"
#include "Tests/Support/KernelMountIds.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using SNotice = std::pair<GT::IDeviceChangeHandler::EType, std::string>;

// Records every notice and installs itself as the process's receiver while it lives.
class CRecordingHandler : public GT::IDeviceChangeHandler {
public:
    // Only one receiver can exist at a time. The destructor puts the static back to null, so any
    // notice after the handler's scope finds no receiver.
    CRecordingHandler() { sInstance = this; }
    ~CRecordingHandler() override { sInstance = nullptr; }
    bool HandleDeviceChange(EType type, const std::string& path) override
    {
        mNotices.emplace_back(type, path);
        // Records how many drives GetDriveNames reports at the moment of each notice. This lets a
        // test check whether a removal was told before or after the list dropped the volume.
        mDrivesSeen.push_back(GT::GetDriveNames().size());
        return true;
    }
    std::vector<SNotice> mNotices;
    std::vector<std::size_t> mDrivesSeen;
};

// Matches on the path half of each pair only, and by exact string. "/a/" therefore does not match
// a listed "/a".
bool Lists(const std::string& path)
{
    const auto names = GT::GetDriveNames();
    return std::any_of(names.begin(), names.end(), [&](const auto& name) { return name.first == path; });
}

class ListedVolumeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the test name and the process id, so tests and parallel runs
        // never share volumes. remove_all clears anything left by an earlier run that died before
        // TearDown.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mRoot = fs::temp_directory_path() /
                (std::string("qx-gt-volumes-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        // Every volume folder gets CORVAN/QX0 below it, so the capacity and eject tests have real
        // subfolders to point at. "missing" is never created and stands for a listed path that is
        // not a folder.
        for (const char* name : {"one", "two", "three"})
            fs::create_directories(mRoot / name / "CORVAN" / "QX0");
        mSource = std::make_shared<GT::CListedVolumeSource>();
        // The source stays installed until TearDown resets it to null. Without that reset, tests
        // that read the real mount table would go on seeing these folders.
        GT::SetVolumeSource(mSource);
    }
    void TearDown() override
    {
        GT::SetVolumeSource(nullptr);
        // The error_code form of remove_all is used so that a failed cleanup cannot throw out of
        // TearDown.
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    // Gives the volume's absolute path with no trailing slash. This is the exact form that notices
    // and GetDriveNames report and that Lists compares against.
    std::string Volume(const char* name) const { return (mRoot / name).string(); }

    fs::path mRoot;
    std::shared_ptr<GT::CListedVolumeSource> mSource;
};

TEST_F(ListedVolumeTest, DriveNamesInOrderWithTheirDisplayNames)
{
    mSource->Add(Volume("one"), "QX DISK");
    mSource->Add(Volume("two"), "QX DISK");
    // Listed, but the folder does not exist, so it must not appear. The result keeps Add order,
    // and two volumes may share one display name.
    mSource->Add(Volume("missing"), "GONE");
    const auto names = GT::GetDriveNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], std::make_pair(Volume("one"), std::string("QX DISK")));
    EXPECT_EQ(names[1], std::make_pair(Volume("two"), std::string("QX DISK")));
}

TEST_F(ListedVolumeTest, NotifierForwardsArrivalAndRemovalWithOnePath)
{
    mSource->Add(Volume("one"), "ONE");
    CRecordingHandler handler;
    GT::CDriveChangeNotifier notifier;
    // The notifier takes its first reading as it is built, so the volume added before it is
    // already counted.
    ASSERT_EQ(notifier.GetDrives().size(), 1u);

    mSource->Add(Volume("two"), "TWO");
    mSource->Remove(Volume("two"));
    mSource->Remove(Volume("one"));
    const std::vector<SNotice> expected = {
        {GT::IDeviceChangeHandler::TypeArrival, Volume("two")},
        {GT::IDeviceChangeHandler::TypeRemove, Volume("two")},
        {GT::IDeviceChangeHandler::TypeRemove, Volume("one")},
    };
    EXPECT_EQ(handler.mNotices, expected);
    EXPECT_TRUE(notifier.GetDrives().empty());
    // A volume that was never listed (not a folder) is never announced.
    mSource->Add(Volume("missing"), "GONE");
    // Still three: the non-folder produced neither an arrival nor anything else.
    EXPECT_EQ(handler.mNotices.size(), 3u);
}

TEST_F(ListedVolumeTest, AVolumeSwappedInItsPlaceIsARemovalAndAnArrivalWhenEverTheNoticeComes)
{
    mSource->Add(Volume("one"), "ONE");
    mSource->Add(Volume("two"), "TWO");
    CRecordingHandler handler;
    GT::CDriveChangeNotifier notifier;
    // A listed folder has a non-zero mount id that differs from every other volume's. A folder
    // that was never added ("three") gives 0.
    const std::uint64_t one = GT::GetDriveMountId(Volume("one"));
    EXPECT_NE(one, 0u);
    EXPECT_NE(GT::GetDriveMountId(Volume("two")), one);
    EXPECT_EQ(GT::GetDriveMountId(Volume("three")), 0u);

    // Another card at the same place under the same name: the folder, its device and its
    // display name stay; only the mount differs.
    mSource->Replace(Volume("one"));
    // Replace keeps the path but changes the mount id. That difference alone is what turns this
    // into a removal followed by an arrival.
    EXPECT_NE(GT::GetDriveMountId(Volume("one")), one);
    EXPECT_EQ(handler.mNotices, (std::vector<SNotice>{{GT::IDeviceChangeHandler::TypeRemove, Volume("one")},
                                                      {GT::IDeviceChangeHandler::TypeArrival, Volume("one")}}));
    // The removal is told while the list still holds the volume.
    EXPECT_EQ(handler.mDrivesSeen, (std::vector<std::size_t>{2, 2}));

    // Taken out and put back while nobody heard: the next reading tells the same.
    handler.mNotices.clear();
    // While notices are held, Remove and Add change the list with nobody told. The list then ends
    // where it began, and yet releasing the hold reports both a removal and an arrival, so the
    // comparison looks at more than the path.
    mSource->HoldNotices(true);
    mSource->Remove(Volume("two"));
    mSource->Add(Volume("two"), "TWO");
    EXPECT_TRUE(handler.mNotices.empty());
    mSource->HoldNotices(false);
    EXPECT_EQ(handler.mNotices, (std::vector<SNotice>{{GT::IDeviceChangeHandler::TypeRemove, Volume("two")},
                                                      {GT::IDeviceChangeHandler::TypeArrival, Volume("two")}}));
    ASSERT_EQ(notifier.GetDrives().size(), 2u);
}

TEST_F(ListedVolumeTest, NoticesWithoutAReceiverAndAfterTheNotifierAreHarmless)
{
    // No CRecordingHandler exists yet, so the static receiver is null. DeviceChangeHandler() still
    // returns an object, and its HandleDeviceChange answers false.
    ASSERT_EQ(GT::IDeviceChangeHandler::sInstance, nullptr);
    EXPECT_FALSE(GT::DeviceChangeHandler()->HandleDeviceChange(GT::IDeviceChangeHandler::TypeArrival, "/"));
    {
        // The notifier lives only in this block. A handler created after it is gone must hear
        // nothing of later list changes.
        GT::CDriveChangeNotifier notifier;
        mSource->Add(Volume("one"), "ONE");
        EXPECT_EQ(notifier.GetDrives().size(), 1u);
    }
    CRecordingHandler handler;
    mSource->Remove(Volume("one"));
    EXPECT_TRUE(handler.mNotices.empty());
}

TEST_F(ListedVolumeTest, CapacityOfAPathOnAVolumeAndAfterItHasGone)
{
    mSource->Add(Volume("one"), "ONE");
    struct statvfs space {};
    // The expected total is f_blocks × f_frsize, the same figure GetDriveCapacity must report for
    // any path on this volume.
    ASSERT_EQ(::statvfs(Volume("one").c_str(), &space), 0);

    long long total = -1;
    long long free = -1;
    // A file still to be written: its folder's volume answers.
    ASSERT_TRUE(GT::GetDriveCapacity(Volume("one") + "/CORVAN/QX0/SONG0001.QX0/PATTERN.QX0", total, free));
    EXPECT_EQ(total, static_cast<long long>(space.f_blocks * space.f_frsize));
    EXPECT_GE(free, 0);
    EXPECT_LE(free, total);
    EXPECT_TRUE(GT::GetDriveCapacity(Volume("one") + "/", total, free));

    // -7 is a sentinel. A refused call must leave both outputs untouched, and empty or relative
    // paths are refused.
    total = free = -7;
    EXPECT_FALSE(GT::GetDriveCapacity("", total, free));
    EXPECT_FALSE(GT::GetDriveCapacity("relative/path", total, free));
    EXPECT_EQ(total, -7);

    // Once the volume has gone, the folder left behind must not answer for it.
    mSource->Remove(Volume("one"));
    // The folder is still on disk after the volume is removed. Falling back to the disk it sits on
    // would report a capacity that no longer belongs to any card.
    EXPECT_FALSE(GT::GetDriveCapacity(Volume("one") + "/CORVAN/QX0", total, free));
    EXPECT_FALSE(GT::GetDriveCapacity(Volume("one"), total, free));
    EXPECT_EQ(total, -7);
    EXPECT_EQ(free, -7);
    // Paths that were never on a listed volume are measured where they are.
    EXPECT_TRUE(GT::GetDriveCapacity(Volume("two") + "/CORVAN", total, free));
}

TEST_F(ListedVolumeTest, EjectRemovesTheVolumeHoldingTheFolder)
{
    mSource->Add(Volume("one"), "ONE");
    mSource->Add(Volume("two"), "TWO");
    CRecordingHandler handler;
    GT::CDriveChangeNotifier notifier;
    // Writes a plain file inside volume one, so the test can show that eject refuses a file even
    // on a listed volume.
    std::ofstream((mRoot / "one" / "file").string()) << "x";

    // Each refusal (a file, a folder of an unlisted volume, a missing path) leaves the list
    // unchanged and sends no notice.
    EXPECT_FALSE(GT::PrepareEject((mRoot / "one" / "file").string()));
    EXPECT_FALSE(GT::PrepareEject(Volume("three")));
    EXPECT_FALSE(GT::PrepareEject(Volume("missing")));
    EXPECT_TRUE(handler.mNotices.empty());

    // A subfolder is enough to pick its volume. The single removal names the volume root rather
    // than the folder passed in, and only that volume leaves the list.
    EXPECT_TRUE(GT::PrepareEject(Volume("one") + "/CORVAN"));
    EXPECT_EQ(handler.mNotices,
              (std::vector<SNotice>{{GT::IDeviceChangeHandler::TypeRemove, Volume("one")}}));
    EXPECT_FALSE(Lists(Volume("one")));
    EXPECT_TRUE(Lists(Volume("two")));
}

// No source is installed here, so the system's mount table supplies the list. Each entry must be
// an existing folder with a trailing slash only on "/", and must report a positive total size.
TEST(SystemVolumeTest, MountTableVolumesAreFoldersWithSize)
{
    const auto names = GT::GetDriveNames();
    for (const auto& [path, name] : names) {
        EXPECT_TRUE(GT::IsDirectoryValid(path)) << path;
        EXPECT_TRUE(path == "/" || path.back() != '/') << path;
        long long total = 0;
        long long free = 0;
        EXPECT_TRUE(GT::GetDriveCapacity(path, total, free)) << path;
        EXPECT_GT(total, 0) << path;
    }
    // Nothing may eject the system's own file system or act on a file.
    EXPECT_FALSE(GT::PrepareEject("/"));
    EXPECT_FALSE(GT::PrepareEject("/proc/self/status"));
    EXPECT_FALSE(GT::PrepareEject("/nonexistent-qx"));
}

// Mounts a small tmpfs in a scratch folder and removes both whatever happens.
class CScratchMount {
public:
    CScratchMount()
    {
        // The base folder is named by process id, and any leftover from an earlier run is removed
        // before use.
        mBase = fs::temp_directory_path() / ("qx-gt-mount-" + std::to_string(::getpid()));
        fs::remove_all(mBase);
        fs::create_directories(mBase / "QXDISK");
        // canonical resolves any symlink in the temp path. Path() then has the same form the mount
        // table and the notices report, which the tests compare by string.
        mPath = fs::canonical(mBase / "QXDISK").string();
    }
    ~CScratchMount()
    {
        // The tmpfs is unmounted before remove_all. Removing while it is still mounted would
        // recurse into the tmpfs and leave the mount point busy.
        Unmount();
        std::error_code error;
        fs::remove_all(mBase, error);
    }
    // 0, or the errno of a refused mount.
    int Mount()
    {
        // size=1m is why a later test expects a total of exactly 1024 × 1024 bytes. On failure the
        // errno is returned, so the caller can say why.
        if (::mount("qxtest", mPath.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
            return errno;
        mMounted = true;
        return 0;
    }
    bool Unmount()
    {
        if (!mMounted)
            return true;
        // A plain unmount is tried first; if it is refused, a lazy detach follows. mMounted stays
        // true only when both fail, and the method returns true once nothing is mounted.
        mMounted = ::umount2(mPath.c_str(), 0) != 0 && ::umount2(mPath.c_str(), MNT_DETACH) != 0;
        return !mMounted;
    }
    const std::string& Path() const { return mPath; }

private:
    fs::path mBase;
    std::string mPath;
    bool mMounted = false;
};

using QxTest::IterateUntil;

TEST(SystemVolumeTest, TmpfsMountAndUnmountAreAnnouncedOnTheMainLoop)
{
    CScratchMount scratch;
    CRecordingHandler handler;
    GT::CDriveChangeNotifier notifier;
    // Events already queued (the first reading, or other mounts changing) are drained, and the
    // notices cleared, so only those caused by this test are counted.
    while (Platform::Files::IterateMainContext(false)) {
    }
    handler.mNotices.clear();

    // A non-zero errno means the mount was refused, typically for lack of privilege. The macro
    // then reports the test as needing root and mount rights instead of failing it.
    if (const int error = scratch.Mount(); error != 0)
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(error)
                        << "); this test needs root and mount rights");

    const SNotice arrival{GT::IDeviceChangeHandler::TypeArrival, scratch.Path()};
    // Mount notices come only through main-loop iterations. IterateUntil keeps turning the loop
    // until the predicate holds or it gives up.
    ASSERT_TRUE(IterateUntil([&] {
        return std::find(handler.mNotices.begin(), handler.mNotices.end(), arrival) != handler.mNotices.end();
    })) << "no arrival notice for " << scratch.Path();
    EXPECT_TRUE(Lists(scratch.Path()));
    long long total = 0;
    long long free = 0;
    // CORVAN/QX0 was never created inside the tmpfs, so the answer comes from the mount root. Its
    // total is the 1 MiB set by size=1m.
    ASSERT_TRUE(GT::GetDriveCapacity(scratch.Path() + "/CORVAN/QX0", total, free));
    EXPECT_EQ(total, 1024 * 1024);

    // Unmount must succeed before waiting, or no removal notice can come.
    ASSERT_TRUE(scratch.Unmount());
    const SNotice removal{GT::IDeviceChangeHandler::TypeRemove, scratch.Path()};
    ASSERT_TRUE(IterateUntil([&] {
        return std::find(handler.mNotices.begin(), handler.mNotices.end(), removal) != handler.mNotices.end();
    })) << "no removal notice for " << scratch.Path();
    EXPECT_FALSE(Lists(scratch.Path()));
    // The notifier's own list, and not only GetDriveNames, must have dropped the mount point.
    EXPECT_FALSE(std::any_of(notifier.GetDrives().begin(), notifier.GetDrives().end(),
                             [&](const auto& drive) { return drive.mPath == scratch.Path(); }));
    // The empty mount point is still there, on the system's disk; it must not stand in.
    EXPECT_FALSE(GT::GetDriveCapacity(scratch.Path() + "/CORVAN/QX0", total, free));
}

TEST(SystemVolumeTest, ATmpfsSwappedBetweenTwoReadingsIsARemovalAndAnArrival)
{
    CScratchMount scratch;
    CRecordingHandler handler;
    GT::CDriveChangeNotifier notifier;
    while (Platform::Files::IterateMainContext(false)) {
    }
    if (const int error = scratch.Mount(); error != 0)
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(error)
                                                         << "); this test needs root and mount rights");
    const SNotice arrival{GT::IDeviceChangeHandler::TypeArrival, scratch.Path()};
    const SNotice removal{GT::IDeviceChangeHandler::TypeRemove, scratch.Path()};
    ASSERT_TRUE(IterateUntil([&] {
        return std::find(handler.mNotices.begin(), handler.mNotices.end(), arrival) != handler.mNotices.end();
    })) << "no arrival notice for " << scratch.Path();

    // MountIdOf is non-zero only for the root of a mount. A folder inside it and a missing path
    // both give 0, and GetDriveMountId must agree with it for the root.
    const std::uint64_t first = Platform::Files::MountIdOf(scratch.Path());
    EXPECT_NE(first, 0u);
    EXPECT_EQ(GT::GetDriveMountId(scratch.Path()), first);
    fs::create_directories(scratch.Path() + "/CORVAN");
    EXPECT_EQ(Platform::Files::MountIdOf(scratch.Path() + "/CORVAN"), 0u) << "a folder inside is not a mount's root";
    EXPECT_EQ(Platform::Files::MountIdOf(scratch.Path() + "/missing"), 0u);
    struct stat before {};
    // The device number is kept so it can be compared after the swap. It is only reported, never
    // asserted, since a new tmpfs may reuse it.
    ASSERT_EQ(::stat(scratch.Path().c_str(), &before), 0);

    // Unmounted and another mounted at once, with no turn of the main loop between: the card
    // swapped while the program was busy or suspended. A freed anonymous device number is given
    // to the next tmpfs, so the device number alone often says nothing changed.
    handler.mNotices.clear();
    // Unmount and mount with no main-loop turn in between. The notifier's next reading sees the
    // same path in both lists, and only the changed mount id shows the swap.
    ASSERT_TRUE(scratch.Unmount());
    ASSERT_EQ(scratch.Mount(), 0);
    QX_SKIP_WITHOUT_NEVER_REUSED_MOUNT_IDS();
    const std::uint64_t second = Platform::Files::MountIdOf(scratch.Path());
    ASSERT_NE(second, first) << "the kernel never gives a mount id twice, and the second tmpfs got the first one's";
    struct stat after {};
    ASSERT_EQ(::stat(scratch.Path().c_str(), &after), 0);
    // A differing device number is printed only as a note. The test passes whether or not the
    // number was reused.
    if (after.st_dev != before.st_dev)
        std::printf("note: the second tmpfs got another device number here; the swap is told either way\n");

    // The earlier arrival was cleared from the list, so this waits for the arrival of the second
    // tmpfs.
    ASSERT_TRUE(IterateUntil([&] {
        return std::find(handler.mNotices.begin(), handler.mNotices.end(), arrival) != handler.mNotices.end();
    })) << "no arrival notice for the second tmpfs";
    // Other volumes of the machine may come and go meanwhile.
    std::vector<SNotice> ours;
    // Notices for other paths are dropped. Ours must be exactly one removal and then one arrival,
    // and the notifier must list the path once, not twice.
    std::copy_if(handler.mNotices.begin(), handler.mNotices.end(), std::back_inserter(ours),
                 [&](const SNotice& notice) { return notice.second == scratch.Path(); });
    EXPECT_EQ(ours, (std::vector<SNotice>{removal, arrival}));
    ASSERT_EQ(std::count_if(notifier.GetDrives().begin(), notifier.GetDrives().end(),
                            [&](const auto& drive) { return drive.mPath == scratch.Path(); }),
              1);
}

} // namespace
