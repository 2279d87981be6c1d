// Two copies of the editor writing into one song folder on a volume other than the kernel's FAT
// driver, where a writer lets the file it replaces go before its copy takes the name, and where
// a volume without rename flags or hard links gives a new name only after looking that it is
// free. The other writer acts while the first is held (by strace) in the very rename that gives
// its file the name: it must wait for the folder's lock there, never build on the file the name
// is about to leave, nor take a name the first is about to take, so that every write that
// reports success stands on the card.

#include "General/Com/Pattern.h"
#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"

#include "Tests/EndToEnd/SyscallHold.h"
#include "Tests/General/RefusingVolume.h"
#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using QxTest::NamedPattern;
using QxTest::PatternsIn;

namespace {

class FolderLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_TOOLS("strace");
        mCard = std::make_unique<QxTest::StTmpfs>(mTemp.Path() / "card", "size=8m");
        if (mCard->Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(mCard->Error()) << ")");
        }
        mFixture = QxTest::WriteSongFixture(mCard->Path());
    }
    void TearDown() override
    {
        for (pid_t child : mChildren) {
            ::kill(child, SIGKILL);
            ::kill(child, SIGCONT);
            ::waitpid(child, nullptr, 0);
        }
        mCard.reset();
    }

    // A writer in a process of its own that runs body once told to: its exit code is body's
    // (0 for success). go: written to start it.
    pid_t Writer(const std::function<int()>& body, int& go)
    {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return -1;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[1]);
            char start = 0;
            (void)::read(pipe[0], &start, 1);
            ::_exit(body());
        }
        ::close(pipe[0]);
        go = pipe[1];
        mChildren.push_back(child);
        return child;
    }
    pid_t Writer(const std::function<int()>& body)
    {
        int go = -1;
        const pid_t child = Writer(body, go);
        Start(go);
        return child;
    }
    static void Start(int go)
    {
        (void)::write(go, "g", 1);
        ::close(go);
    }
    // The child's status once it has stopped or ended.
    static int StoppedOrEnded(pid_t child)
    {
        int status = 0;
        return ::waitpid(child, &status, WUNTRACED) == child ? status : -1;
    }
    // The child's exit code once it has ended (continued first when it is stopped); -1 when it
    // was killed. status: the child's status where it has already ended.
    int Ended(pid_t child, int status = -1)
    {
        if (status == -1 || WIFSTOPPED(status)) {
            ::kill(child, SIGCONT);
            if (::waitpid(child, &status, 0) != child) {
                status = -1;
            }
        }
        mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), child), mChildren.end());
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    QxTest::CTempFolder mTemp;
    std::unique_ptr<QxTest::StTmpfs> mCard;
    QxTest::SSongFixture mFixture;
    std::vector<pid_t> mChildren;
};

} // namespace

// A writes a slot of the pattern file and is held in the rename of its copy over the file, the
// file it replaces already let go. B writes another slot meanwhile: it takes the old file's lock
// at once, and must then wait for the folder's lock before it looks whether the name still
// leads to that file. Where A renamed without the folder's lock, B would write its whole file
// before A's rename, which then puts A's file over B's; where B looked without it, B would build
// on the old file and rename its own over A's. Either way one write that reported success is lost.
TEST_F(FolderLock, AWriterNeverBuildsOnTheFileAnothersRenameIsReplacing)
{
    const std::string path = (mFixture.mSongFolder / "PATTERN.QX0").string();
    const CPatterns before = PatternsIn(mFixture.mSongFolder);
    const CPattern first = NamedPattern("FIRST   ", 7);
    const CPattern second = NamedPattern("SECOND  ", 3);

    int go = -1;
    const pid_t a = Writer([&] { return CQXWriter::RewriteSongPattern(path, 3, first) ? 0 : 1; }, go);
    ASSERT_GT(a, 0);
    EndToEnd::StSyscallHold hold(a, "renameat,renameat2", {"PATTERN.QX0"}, mTemp.Path() / "strace.log");
    ASSERT_TRUE(hold.IsAttached());
    Start(go);
    const std::string held = hold.WaitUntilHeld();
    ASSERT_NE(held.find(".qx-"), std::string::npos) << "A held in its copy's rename: " << held;

    const pid_t b = Writer([&] {
        UDeviceFile::InjectStopAtLockWait();
        return CQXWriter::RewriteSongPattern(path, 60, second) ? 0 : 1;
    });
    ASSERT_GT(b, 0);
    const int waiting = StoppedOrEnded(b);
    EXPECT_TRUE(WIFSTOPPED(waiting)) << "B waits for A's rename instead of writing under it: " << waiting;
    hold.Release();
    EXPECT_EQ(Ended(a), 0) << "A's write succeeded";
    EXPECT_EQ(Ended(b, waiting), 0) << "B's write succeeded";

    const CPatterns card = PatternsIn(mFixture.mSongFolder);
    EXPECT_EQ(card[3], first) << "A's write stands";
    EXPECT_EQ(card[60], second) << "B's write stands";
    for (std::size_t slot = 0; slot < card.size(); ++slot) {
        if (slot != 3 && slot != 60) {
            EXPECT_EQ(card[slot], before[slot]) << "slot " << slot;
        }
    }
}

// On a volume that takes no rename flags and no hard links (a user-space FAT driver), two
// writers put a new tone at the same free name: A is held in its rename, after it found the name
// free. B must wait for the folder's lock, then find the name taken and say so; without the lock
// it would find the name free too, and A's rename would then replace B's tone after B reported
// it written.
TEST_F(FolderLock, OfTwoNewFilesForOneFreeNameOneTakesItAndTheOtherIsRefused)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("rename-flags,link", {"rename-flags", "link"});
        return;
    }
    const fs::path tone = mFixture.mSongFolder / "SOUND150.QX0";
    std::vector<unsigned char> imageA(9000, 0xA1);
    std::vector<unsigned char> imageB(7000, 0xB2);
    imageA[0] = imageB[0] = 'V';
    const auto writes = [&](const std::vector<unsigned char>& image) {
        return UDeviceFile::ReplaceWithImage(tone.string(), image, nullptr, true) ? 0 : errno;
    };

    int go = -1;
    const pid_t a = Writer([&] { return writes(imageA); }, go);
    ASSERT_GT(a, 0);
    EndToEnd::StSyscallHold hold(a, "renameat,renameat2", {"SOUND150.QX0"}, mTemp.Path() / "strace.log");
    ASSERT_TRUE(hold.IsAttached());
    Start(go);
    const std::string held = hold.WaitUntilHeld();
    ASSERT_NE(held.find(".qx-"), std::string::npos) << "A held in its copy's rename: " << held;

    const pid_t b = Writer([&] {
        UDeviceFile::InjectStopAtLockWait();
        return writes(imageB);
    });
    ASSERT_GT(b, 0);
    const int waiting = StoppedOrEnded(b);
    EXPECT_TRUE(WIFSTOPPED(waiting)) << "B waits for A's rename instead of looking at the name under it: " << waiting;
    hold.Release();
    EXPECT_EQ(Ended(a), 0) << "A's tone written";
    EXPECT_EQ(Ended(b, waiting), EEXIST) << "B's tone refused: the name is taken";
    EXPECT_EQ(QxTest::ReadBytes(tone), imageA);
}
