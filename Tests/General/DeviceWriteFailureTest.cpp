// Writes onto the device that fail: a read-only song folder, a write cut off half-way, a full
// volume. Every one leaves the device's files byte for byte as they were and reports false.

#include "RunCommand.h"
#include "RefusingVolume.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::NamedPattern;
using QxTest::PatternsIn;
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

// The staged file's bytes put at destination as the tone writer puts them; a missing staged
// file writes nothing.
bool Replace(const fs::path& staged, const fs::path& destination)
{
    std::error_code error;
    if (!fs::is_regular_file(staged, error)) {
        return false;
    }
    return UDeviceFile::ReplaceWithImage(destination.string(), ReadBytes(staged));
}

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

// A song folder on a read-only volume; and, for a user other than root, a song folder that takes
// no new file holding files the user may not write (root writes those: as root, the test writes
// them as another user).
TEST_F(DeviceWriteFailure, ReadOnlySongFolderFailsAndKeepsEveryByte)
{
    const auto makeReadOnly = [&] {
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            fs::permissions(mSong / file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        }
        fs::permissions(mSong, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
                                   | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    };
    if (::geteuid() != 0) {
        makeReadOnly();
        ExpectEveryRewriteFailsCleanly();
        return;
    }
    {
        StMount bind(mSong, ::mount(mSong.c_str(), mSong.c_str(), nullptr, MS_BIND, nullptr) == 0);
        if (!bind.IsMounted()
            || ::mount(nullptr, mSong.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            QX_NEED_MISSING("cannot make a read-only bind mount here (" << std::strerror(errno) << ")");
        }
        ExpectEveryRewriteFailsCleanly();
    }
    // The song folder and its files another user's own, as a user's card is.
    constexpr uid_t kUser = 2001;
    ASSERT_EQ(::chmod(mTemp.Path().c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(mTemp.Path() / "CORVAN")) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kUser, kUser), 0) << entry.path();
    }
    makeReadOnly();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0) {
            ::_exit(2);
        }
        bool refused = true;
        for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
            errno = 0;
            refused = !Rewrite(file) && errno == EACCES && refused;
        }
        ::_exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write refused (EACCES) as user " << kUser << ": " << status;
    ExpectUntouched();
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
    EXPECT_FALSE(Replace(staged, destination));
    EXPECT_EQ(ReadBytes(destination), previous);

    // A new slot that does not fit leaves nothing behind.
    EXPECT_FALSE(Replace(staged, volume / "SOUND006.QX0"));
    EXPECT_FALSE(fs::exists(volume / "SOUND006.QX0"));

    // A copy cut off half-way puts the previous file back.
    fs::remove(volume / "OTHER.BIN");
    UDeviceFile::InjectWriteFault(1, 5000);
    EXPECT_FALSE(Replace(staged, destination));
    EXPECT_EQ(ReadBytes(destination), previous);

    // With room, the copy replaces the file; its owner may write it and nobody else gains.
    ::chmod(destination.c_str(), 0604);
    EXPECT_TRUE(Replace(staged, destination));
    EXPECT_EQ(ReadBytes(destination), ReadBytes(staged));
    struct stat status {};
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
    ::chmod(destination.c_str(), 0404);
    EXPECT_TRUE(Replace(staged, destination));
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0604u);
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
            UDeviceFile::InjectWriteFault(1, bytes, UDeviceFile::EFault::eKill);
            Replace(staged, destination);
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
        ASSERT_TRUE(Replace(staged, mSong / "SOUND006.QX0"));
        EXPECT_EQ(leftovers(), 0);
        fs::remove(mSong / "SOUND006.QX0");
    }
    EXPECT_TRUE(Replace(staged, destination));
    EXPECT_EQ(ReadBytes(destination), replacement);
}

// Volumes that refuse what the device's own card never would: one that keeps no locks at all (a
// network volume without its lock service), whose slot writes go on unlocked rather than fail on
// every such card; and a user-space FAT driver, which refuses rename flags, hard links and a
// truncation that changes nothing. Slot writes and tone writes succeed on both.
TEST_F(DeviceWriteFailure, VolumesThatRefuseLocksOrNeedlessTruncationsAreWritten)
{
    const char* refused = std::getenv("QX_REFUSE");
#ifdef QX_REFUSING_VOLUME_SHIM
    if (refused == nullptr) {
        // The same again in a program of its own whose volume refuses as those do.
        for (const char* refusal : {"lock", "truncate-same,rename-flags,link"}) {
            SCOPED_TRACE(refusal);
            std::string output;
            const int status = QxTest::RunCommand(std::string("env LD_PRELOAD='") + QX_REFUSING_VOLUME_SHIM + "' QX_REFUSE="
                                                      + refusal + " QX_REFUSE_TELL=1 ASAN_OPTIONS=verify_asan_link_order=0 /proc/"
                                                      + std::to_string(::getpid())
                                                      + "/exe --gtest_filter=DeviceWriteFailure.VolumesThatRefuseLocksOrNeedlessTruncationsAreWritten",
                                                  &output);
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
            EXPECT_NE(output.find(std::string("refused: ") + (refusal[0] == 'l' ? "lock" : "truncate-same")), std::string::npos)
                << output;
        }
    }
#endif
    if (refused != nullptr && std::string(refused).find("truncate-same") != std::string::npos) {
        // The volume is the one meant: a truncation to the file's own length is refused.
        const int fd = ::open((mSong / "PATTERN.QX0").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        EXPECT_EQ(::ftruncate(fd, status.st_size), -1);
        ::close(fd);
    }
    for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
        EXPECT_TRUE(Rewrite(file)) << file;
    }
    std::ifstream stream(mSong / "PATTERN.QX0", std::ios::binary);
    CPatterns patterns;
    ASSERT_TRUE(CQXReader::ReadSongPatterns(stream, patterns));
    EXPECT_EQ(patterns[3], mPatterns[3]);
    // A new tone, then one of the same size over it, then a shorter one.
    const fs::path tone = mSong / "SOUND150.QX0";
    for (const std::size_t size : {9000u, 9000u, 5000u}) {
        std::vector<unsigned char> image(size, static_cast<unsigned char>(size / 1000));
        image[0] = 'V';
        EXPECT_TRUE(UDeviceFile::ReplaceWithImage(tone.string(), image)) << size;
        EXPECT_EQ(ReadBytes(tone), image);
    }
    fs::remove(tone);
    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mSong.string() + "'", &output), 0) << output;
}

namespace {

// A process of its own that runs body (with whatever test seam it arms) and ends with 0 when
// body returned true, 1 otherwise.
pid_t InChild(const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(body() ? 0 : 1);
    }
    return child;
}

// The child's status once it has stopped or ended.
int StoppedOrEnded(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, WUNTRACED) == child ? status : -1;
}

// The child's exit code once it has ended (continued first when it is stopped); -1 when it was
// killed.
int Ended(pid_t child)
{
    ::kill(child, SIGCONT);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The song folder copied onto a small tmpfs, a card of its own for two writers.
class TwoWriters : public DeviceWriteFailure {
protected:
    void SetUp() override
    {
        DeviceWriteFailure::SetUp();
        mCard = std::make_unique<QxTest::StTmpfs>(mTemp.Path() / "card", "size=8m");
        if (mCard->Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(mCard->Error()) << ")");
        }
        mOnCard = fs::path(mCard->Path()) / "SONG0001.QX0";
        fs::copy(mSong, mOnCard);
        mPath = (mOnCard / "PATTERN.QX0").string();
        mBeforeWrites = PatternsIn(mOnCard);
    }
    void TearDown() override
    {
        for (pid_t child : mChildren) {
            ::kill(child, SIGKILL);
            ::kill(child, SIGCONT);
            ::waitpid(child, nullptr, 0);
        }
        mCard.reset();
        DeviceWriteFailure::TearDown();
    }
    pid_t Writer(const std::function<bool()>& body)
    {
        const pid_t child = InChild(body);
        if (child > 0) {
            mChildren.push_back(child);
        }
        return child;
    }
    int Done(pid_t child)
    {
        const int code = Ended(child);
        mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
        return code;
    }
    // Every slot but those written is as it was, and the file is the device's.
    void ExpectOthersKept(const CPatterns& card, const std::vector<std::size_t>& written)
    {
        for (std::size_t slot = 0; slot < card.size(); ++slot) {
            if (std::find(written.begin(), written.end(), slot) == written.end()) {
                EXPECT_EQ(card[slot], mBeforeWrites[slot]) << "slot " << slot;
            }
        }
        std::string output;
        EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mOnCard.string() + "'", &output), 0) << output;
    }

    std::unique_ptr<QxTest::StTmpfs> mCard;
    fs::path mOnCard;
    std::string mPath;
    CPatterns mBeforeWrites;
    std::vector<pid_t> mChildren;
};

} // namespace

// Two copies of the editor write slots of one pattern file at the same moment: the second waits
// while the first holds its write (a card that stalls part-way through the new image, or once the
// image is written and is still to be flushed and to take the file's place), then builds on what
// the first wrote. Both writes stand and both report success, whichever slot comes first.
TEST_F(TwoWriters, OneWaitsForTheOtherAndBothWritesStand)
{
    struct Case {
        const char* what;
        std::int64_t heldAfter; // bytes of A's image written when the card stalls
        int slotA;
        int slotB;
    };
    const Case cases[] = {
        {"held part-way", 20000, 3, 60},
        {"held part-way, B's slot first", 20000, 60, 3},
        {"held at the flush", CPatterns::GetFileSize(), 3, 60},
        {"held at the flush, B's slot first", CPatterns::GetFileSize(), 60, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::copy_file(mSong / "PATTERN.QX0", mPath, fs::copy_options::overwrite_existing);
        const CPattern first = NamedPattern("FIRST   ", 7);
        const CPattern second = NamedPattern("SECOND  ", 3);
        const pid_t a = Writer([&] {
            UDeviceFile::InjectWriteFault(1, c.heldAfter, UDeviceFile::EFault::eStop);
            return CQXWriter::RewriteSongPattern(mPath, c.slotA, first);
        });
        ASSERT_GT(a, 0);
        const int held = StoppedOrEnded(a);
        ASSERT_TRUE(WIFSTOPPED(held)) << "A held in its write: " << held;

        const pid_t b = Writer([&] {
            UDeviceFile::InjectStopAtLockWait();
            return CQXWriter::RewriteSongPattern(mPath, c.slotB, second);
        });
        ASSERT_GT(b, 0);
        const int waiting = StoppedOrEnded(b);
        EXPECT_TRUE(WIFSTOPPED(waiting)) << "B waits for A instead of writing under it: " << waiting;

        EXPECT_EQ(Done(a), 0) << "A's write succeeded";
        EXPECT_EQ(Done(b), 0) << "B's write succeeded";
        const CPatterns card = PatternsIn(mOnCard);
        EXPECT_EQ(card[static_cast<std::size_t>(c.slotA)], first);
        EXPECT_EQ(card[static_cast<std::size_t>(c.slotB)], second);
        ExpectOthersKept(card, {static_cast<std::size_t>(c.slotA), static_cast<std::size_t>(c.slotB)});
    }
}

// As two processes writing many slots at once met it: every write that reports success stands.
TEST_F(TwoWriters, ManyWritesAtOnceAllStand)
{
    constexpr std::size_t kWrites = 50;
    const auto name = [](int writer, std::size_t i) {
        char text[9];
        std::snprintf(text, sizeof text, "W%d-%05zu", writer, i);
        return std::string(text);
    };
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        writers.push_back(Writer([&, writer] {
            bool all = true;
            for (std::size_t i = 0; i < kWrites; ++i) {
                const std::size_t slot = static_cast<std::size_t>(writer) * kWrites + i;
                all = CQXWriter::RewriteSongPattern(mPath, static_cast<int>(slot), NamedPattern(name(writer, i), 1 + static_cast<long>(i % 4)))
                   && all;
            }
            return all;
        }));
        ASSERT_GT(writers.back(), 0);
    }
    for (pid_t writer : writers) {
        EXPECT_EQ(Done(writer), 0) << "every write reported success";
    }
    const CPatterns card = PatternsIn(mOnCard);
    for (int writer = 0; writer < 2; ++writer) {
        for (std::size_t i = 0; i < kWrites; ++i) {
            const std::size_t slot = static_cast<std::size_t>(writer) * kWrites + i;
            EXPECT_EQ(card[slot], NamedPattern(name(writer, i), 1 + static_cast<long>(i % 4))) << "slot " << slot;
        }
    }
    std::string output;
    EXPECT_EQ(QxTest::RunTool("check_song_files.py", "'" + mOnCard.string() + "'", &output), 0) << output;
}

// A copy that never lets go of the file (stopped, say): the other waits a bounded while, then
// reports its write as failed, having written nothing.
TEST_F(TwoWriters, AWriteWaitsABoundedWhileThenFailsWritingNothing)
{
    const CPattern first = NamedPattern("FIRST   ", 7);
    const pid_t a = Writer([&] {
        UDeviceFile::InjectWriteFault(1, 20000, UDeviceFile::EFault::eStop);
        return CQXWriter::RewriteSongPattern(mPath, 3, first);
    });
    ASSERT_GT(a, 0);
    ASSERT_TRUE(WIFSTOPPED(StoppedOrEnded(a)));
    const std::vector<unsigned char> whileHeld = ReadBytes(mPath);
    const pid_t b = Writer([&] { return CQXWriter::RewriteSongPattern(mPath, 60, NamedPattern("SECOND  ", 3)); });
    ASSERT_GT(b, 0);
    EXPECT_EQ(Done(b), 1) << "B gave up";
    EXPECT_EQ(ReadBytes(mPath), whileHeld) << "B wrote nothing";
    EXPECT_EQ(Done(a), 0);
    const CPatterns card = PatternsIn(mOnCard);
    EXPECT_EQ(card[3], first);
    ExpectOthersKept(card, {3});
}

// While a write is on its way onto the card someone who takes no lock writes the file too: the
// write is reported as failed and what the other wrote stays, never replaced.
TEST_F(TwoWriters, AReadBackThatDiffersIsReportedAndNothingIsWrittenBack)
{
    const pid_t a = Writer([&] {
        UDeviceFile::InjectWriteFault(1, CPatterns::GetFileSize(), UDeviceFile::EFault::eStop);
        return CQXWriter::RewriteSongPattern(mPath, 3, NamedPattern("FIRST   ", 7));
    });
    ASSERT_GT(a, 0);
    ASSERT_TRUE(WIFSTOPPED(StoppedOrEnded(a))) << "A has written its image beside the file, not yet read it back";
    // The other writer's byte, written into the file A is about to replace.
    std::vector<unsigned char> other = ReadBytes(mPath);
    const std::size_t at = other.size() / 2;
    other[at] ^= 0xFF;
    const int fd = ::open(mPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, &other[at], 1, static_cast<off_t>(at)), 1);
    ::close(fd);
    EXPECT_EQ(Done(a), 1) << "A reports that the file changed under its write";
    EXPECT_EQ(ReadBytes(mPath), other) << "the other's bytes stand";
    for (const auto& entry : fs::directory_iterator(mOnCard)) {
        EXPECT_NE(entry.path().filename().string().rfind(".qx-", 0), 0u) << entry.path() << " left behind";
    }
}

// On a volume that keeps no locks, another writer's write that lands between this one's reading
// of the file and its writing: the file is looked at again right before the write, and this
// write's image is built anew on what the other wrote, so that both writes stand.
TEST_F(TwoWriters, WithoutLocksAnImageBuiltBeforeAnothersWriteIsBuiltAgain)
{
    const char* refused = std::getenv("QX_REFUSE");
    if (refused == nullptr) {
#ifdef QX_REFUSING_VOLUME_SHIM
        std::string output;
        const int status = QxTest::RunCommand(std::string("env LD_PRELOAD='") + QX_REFUSING_VOLUME_SHIM
                                                  + "' QX_REFUSE=lock QX_REFUSE_TELL=1 ASAN_OPTIONS=verify_asan_link_order=0 /proc/"
                                                  + std::to_string(::getpid())
                                                  + "/exe --gtest_filter=TwoWriters.WithoutLocksAnImageBuiltBeforeAnothersWriteIsBuiltAgain",
                                              &output);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        EXPECT_NE(output.find("refused: lock"), std::string::npos) << output;
#else
        QX_NEED_MISSING("needs the refusing volume shim");
#endif
        return;
    }
    const CPattern first = NamedPattern("FIRST   ", 7);
    const CPattern second = NamedPattern("SECOND  ", 3);
    const pid_t a = Writer([&] {
        UDeviceFile::InjectStopBeforeWrite();
        return CQXWriter::RewriteSongPattern(mPath, 3, first);
    });
    ASSERT_GT(a, 0);
    ASSERT_TRUE(WIFSTOPPED(StoppedOrEnded(a))) << "A has built its image, not yet written it";
    const pid_t b = Writer([&] { return CQXWriter::RewriteSongPattern(mPath, 60, second); });
    ASSERT_GT(b, 0);
    EXPECT_EQ(Done(b), 0) << "B, held by no lock, writes at once";
    EXPECT_EQ(Done(a), 0) << "A's write succeeded";
    const CPatterns card = PatternsIn(mOnCard);
    EXPECT_EQ(card[3], first);
    EXPECT_EQ(card[60], second) << "B's write stands";
    ExpectOthersKept(card, {3, 60});
}

// On a volume that keeps no locks, a file another writer changes again under every image built
// for it: after a few builds the write gives up and reports the file busy, having written nothing
// over what the other wrote.
TEST_F(TwoWriters, WithoutLocksAFileThatKeepsChangingIsReportedBusy)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("lock", {"lock"});
        return;
    }
    int landed = 0;
    std::function<void()> other = [&] {
        ++landed;
        char name[24];
        std::snprintf(name, sizeof name, "OTHER%03d", landed);
        EXPECT_TRUE(CQXWriter::RewriteSongPattern(mPath, 60, NamedPattern(name, landed)));
        UDeviceFile::InjectAt(UDeviceFile::ESeam::eEachBuild, other);
    };
    UDeviceFile::InjectAt(UDeviceFile::ESeam::eEachBuild, other);
    errno = 0;
    EXPECT_FALSE(CQXWriter::RewriteSongPattern(mPath, 3, NamedPattern("FIRST   ", 7)));
    EXPECT_EQ(errno, EBUSY);
    UDeviceFile::ClearWriteFault();
    EXPECT_GT(landed, 1) << "built again on what the other wrote before giving up";
    EXPECT_LE(landed, 10) << "gives up after a few builds, whatever the other goes on doing";
    const CPatterns card = PatternsIn(mOnCard);
    char last[9];
    std::snprintf(last, sizeof last, "OTHER%03d", landed);
    EXPECT_EQ(card[60], NamedPattern(last, landed));
    ExpectOthersKept(card, {60});
}

// A card without room for a second copy of the pattern file: the slot is written into the file
// itself, which needs no room, and a pass cut off there puts the file's bytes back.
TEST_F(DeviceWriteFailure, WithoutRoomForASecondCopyASongFileIsRewrittenWhereItIs)
{
    QxTest::StTmpfs card(mTemp.Path() / "card", "size=256k");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const fs::path song = fs::path(card.Path()) / "SONG0001.QX0";
    fs::create_directory(song);
    for (const char* file : {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}) {
        fs::copy_file(mSong / file, song / file);
    }
    // What is left is less than the pattern file.
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(song.c_str(), &volume), 0);
    const std::uint64_t left = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    ASSERT_GT(left, 20000u);
    QxTest::WriteBytes(song / "FILLER.BIN", std::vector<unsigned char>(left - 20000, 0x5A));
    const std::string path = (song / "PATTERN.QX0").string();

    UDeviceFile::InjectWriteFault(1, 20000);
    EXPECT_FALSE(CQXWriter::RewriteSongPattern(path, 3, mPatterns[3]));
    EXPECT_EQ(ReadBytes(path), mBefore[0]) << "the bytes written over are put back";
    UDeviceFile::ClearWriteFault();
    ASSERT_TRUE(CQXWriter::RewriteSongPattern(path, 3, mPatterns[3]));
    std::ifstream stream(path, std::ios::binary);
    CPatterns patterns;
    ASSERT_TRUE(CQXReader::ReadSongPatterns(stream, patterns));
    EXPECT_EQ(patterns[3], mPatterns[3]);
    for (const auto& entry : fs::directory_iterator(song)) {
        EXPECT_NE(entry.path().filename().string().rfind(".qx-", 0), 0u) << entry.path() << " left behind";
    }
}

// A kit write whose tones must be put back (by before) on a card with room for those tones but
// not also for a second copy of the kit file: counted with the copy, the tones' room sends the
// kit file in place, and both land; without it the copy takes the room the tones need.
TEST_F(DeviceWriteFailure, AKitWriteLeavesItsTonesTheRoomTheyNeed)
{
    QxTest::StTmpfs card(mTemp.Path() / "card", "size=256k");
    if (card.Error() != 0) {
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(card.Error()) << ")");
    }
    const fs::path song = fs::path(card.Path()) / "SONG0001.QX0";
    fs::create_directory(song);
    fs::copy_file(mSong / "DRUMKIT.QX0", song / "DRUMKIT.QX0");
    const std::string kitPath = (song / "DRUMKIT.QX0").string();
    constexpr std::int64_t kTone = 12288;
    std::vector<unsigned char> tone(kTone, 0x21);
    tone[0] = 'V';
    struct statvfs volume {};
    ASSERT_EQ(::statvfs(song.c_str(), &volume), 0);
    ASSERT_EQ(kTone % static_cast<std::int64_t>(volume.f_frsize), 0);
    const std::uint64_t left = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
    QxTest::WriteBytes(song / "FILLER.BIN", std::vector<unsigned char>(left - kTone, 0x5A));

    const std::vector<unsigned char> kitBefore = ReadBytes(kitPath);
    const auto changeOneByte = [](const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image) {
        image = bytes;
        image[60] ^= 0x01;
        return true;
    };
    const auto putBackTone = [&](const std::vector<unsigned char>&, UDeviceFile::EHold) {
        return UDeviceFile::ReplaceWithImage((song / "SOUND150.QX0").string(), tone, nullptr, true);
    };
    struct Case { std::int64_t roomForBefore; bool lands; };
    for (const Case c : {Case{0, false}, Case{kTone, true}}) {
        SCOPED_TRACE(c.roomForBefore);
        EXPECT_EQ(UDeviceFile::Rewrite(kitPath, UDeviceFile::kMaxFileSize, changeOneByte, putBackTone, nullptr, c.roomForBefore),
                  c.lands);
        if (c.lands) {
            std::vector<unsigned char> kitAfter;
            changeOneByte(kitBefore, kitAfter);
            EXPECT_EQ(ReadBytes(kitPath), kitAfter);
            EXPECT_EQ(ReadBytes(song / "SOUND150.QX0"), tone);
        } else {
            EXPECT_EQ(ReadBytes(kitPath), kitBefore);
            EXPECT_FALSE(fs::exists(song / "SOUND150.QX0"));
        }
        for (const auto& entry : fs::directory_iterator(song)) {
            EXPECT_NE(entry.path().filename().string().rfind(".qx-", 0), 0u) << entry.path() << " left behind";
        }
    }
}
