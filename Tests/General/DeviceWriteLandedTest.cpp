// Whether a write onto the card landed: a write reports success only once its new image is known
// to be on the card, and tells a failure after which the card may hold the new image nonetheless
// from one that left the file as it was. Each case runs in a program of its own whose volume (a
// tmpfs) fails as a failing card would, through the refusing volume shim.

#include "RefusingVolume.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "General/Verso/QXReader.h"
#include "General/Verso/QXWriter.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ChangeOneByte;
using QxTest::NamedPattern;
using QxTest::ReadBytes;

namespace {

// The fixture tool's song folder copied onto a tmpfs of the given size, a card of its own.
class DeviceWriteLanded : public ::testing::Test {
protected:
    void SetUp() override { MakeCard("size=8m"); }
    void TearDown() override
    {
        UDeviceFile::ClearWriteFault();
        mCard.reset();
    }
    void MakeCard(const char* options)
    {
        std::string output;
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mTemp.Path().string() + "'", &output), 0) << output;
        mCard = std::make_unique<QxTest::StTmpfs>(mTemp.Path() / "card", options);
        if (mCard->Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(mCard->Error()) << ")");
        }
        mSong = fs::path(mCard->Path()) / "SONG0001.QX0";
        fs::copy(mTemp.Path() / "CORVAN/QX0/SONG0001.QX0", mSong);
        mPattern = (mSong / "PATTERN.QX0").string();
    }
    // Leaves less room on the card than a second copy of the pattern file takes.
    void FillCard()
    {
        struct statvfs volume {};
        ASSERT_EQ(::statvfs(mSong.c_str(), &volume), 0);
        const std::uint64_t left = static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
        ASSERT_GT(left, 20000u);
        QxTest::WriteBytes(mSong / "FILLER.BIN", std::vector<unsigned char>(left - 20000, 0x5A));
    }
    long HiddenCopies() const
    {
        long count = 0;
        for (const auto& entry : fs::directory_iterator(mSong)) {
            count += entry.path().filename().string().rfind(".qx-", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    QxTest::CTempFolder mTemp;
    std::unique_ptr<QxTest::StTmpfs> mCard;
    fs::path mSong;
    std::string mPattern;
};

} // namespace

// The card fails the folder's flush right after a rename onto a song file's name: the file's
// new name is not known to be on the card, so the write fails with the flush's error and says
// that it may have landed; what would follow a landed write (a kit write's tone clean-up) does
// not run. So for every rename onto a name of the card: a slot write, a tone replaced, a new
// tone, and a tone given its name back.
TEST_F(DeviceWriteLanded, AFolderFlushThatFailsAfterTheRenameFailsTheWrite)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("fsync-dir", {"fsync-dir"});
        return;
    }
    bool afterRan = false;
    const std::vector<unsigned char> tone = ReadBytes(mSong / "SOUND005.QX0");
    ASSERT_FALSE(tone.empty());
    const int folder = ::open(mSong.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    QxTest::WriteBytes(mSong / "ASIDE.BIN", tone);
    struct Case {
        const char* what;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"a slot write",
         [&] {
             return UDeviceFile::Rewrite(mPattern, UDeviceFile::kMaxFileSize, ChangeOneByte, nullptr,
                                         [&](const std::vector<unsigned char>&, UDeviceFile::EHold) { afterRan = true; });
         }},
        {"a pattern written through the writer", [&] { return CQXWriter::RewriteSongPattern(mPattern, 3, NamedPattern("FLUSHED ")); }},
        {"a tone replaced", [&] { return UDeviceFile::ReplaceWithImage((mSong / "SOUND005.QX0").string(), tone); }},
        {"a new tone", [&] { return UDeviceFile::ReplaceWithImage((mSong / "SOUND150.QX0").string(), tone, nullptr, true); }},
        {"a tone given its name back",
         [&] {
             errno = UDeviceFile::RenameWithoutReplacing(folder, "ASIDE.BIN", "SOUND151.QX0");
             return errno == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_FALSE(c.write());
        EXPECT_EQ(errno, EIO);
        if (std::string(c.what) != "a tone given its name back") {
            EXPECT_TRUE(UDeviceFile::MayHaveLanded());
        }
    }
    EXPECT_FALSE(afterRan) << "the write's after ran on a write not known to be on the card";
    ::close(folder);
    EXPECT_EQ(HiddenCopies(), 0);
}

// A hidden copy that the card gives back otherwise than it was written is never renamed over the
// file: the write fails and the file keeps every byte, for a slot write and a tone alike.
TEST_F(DeviceWriteLanded, ACopyThatReadsBackOtherwiseNeverReplacesTheFile)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("flip-copy-read", {"flip-copy-read"});
        return;
    }
    const std::vector<unsigned char> pattern = ReadBytes(mPattern);
    const fs::path tone = mSong / "SOUND005.QX0";
    const std::vector<unsigned char> toneBefore = ReadBytes(tone);
    ASSERT_FALSE(toneBefore.empty());
    std::vector<unsigned char> otherTone = toneBefore;
    otherTone[otherTone.size() / 2] ^= 0x01;

    EXPECT_FALSE(CQXWriter::RewriteSongPattern(mPattern, 3, NamedPattern("FLIPPED ")));
    EXPECT_FALSE(UDeviceFile::MayHaveLanded());
    EXPECT_EQ(ReadBytes(mPattern), pattern);
    EXPECT_FALSE(UDeviceFile::ReplaceWithImage(tone.string(), otherTone));
    EXPECT_FALSE(UDeviceFile::MayHaveLanded());
    EXPECT_EQ(ReadBytes(tone), toneBefore);
    EXPECT_EQ(HiddenCopies(), 0);
}

// The card fails every read of a file it has just flushed. A copy that cannot be read back is
// not known to be whole: the file stays as it was, and the failure says so. Where there is no
// room for a copy the file itself is written over and flushed before its read-back fails: the
// file may hold the new image, so the failure says the write may have landed (EIO), and nothing
// is written over what may be it.
TEST_F(DeviceWriteLanded, AReadBackThatFailsAfterAnInPlaceWriteIsNotKnownToHaveLanded)
{
    if (QxTest::Refused().empty()) {
        QxTest::RunRefusing("read-after-fsync", {"read-after-fsync"});
        return;
    }
    const std::vector<unsigned char> before = ReadBytes(mPattern);
    std::vector<unsigned char> image;
    ASSERT_TRUE(ChangeOneByte(before, image));

    EXPECT_FALSE(UDeviceFile::Rewrite(mPattern, UDeviceFile::kMaxFileSize, ChangeOneByte));
    EXPECT_FALSE(UDeviceFile::MayHaveLanded()) << "a copy that did not read back never replaced the file";
    EXPECT_EQ(ReadBytes(mPattern), before);

    FillCard();
    errno = 0;
    EXPECT_FALSE(UDeviceFile::Rewrite(mPattern, UDeviceFile::kMaxFileSize, ChangeOneByte));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(UDeviceFile::MayHaveLanded());
    EXPECT_EQ(ReadBytes(mPattern), image) << "written in place, whole, and left so";
    EXPECT_EQ(HiddenCopies(), 0);
}
