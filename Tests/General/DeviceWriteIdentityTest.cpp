// A song file written whole, beside it and renamed over it, keeps what a write in place would
// have kept: who may write it, its owner, group and mode, and every name it has. Where a copy
// cannot carry that, the file is written in place; where the user may not write the file at all,
// it is not written. Each write runs on a tmpfs as another user (the tests run as root).

#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ReadBytes;

namespace {

constexpr uid_t kUser = 2001;
constexpr uid_t kOtherUser = 2002;
constexpr gid_t kSharedGroup = 3000;

// Who writes: a user, the user's own group, and one further group (0: none).
struct SWriter {
    uid_t mUser;
    gid_t mGroup;
    gid_t mFurtherGroup;
};

// Runs body in a process of its own as the writer. 0 when body returned true, else the errno it
// left (255 when none); -1 when the process could not become the writer or did not end.
int AsWriter(const SWriter& writer, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {writer.mFurtherGroup};
        if (::setgroups(writer.mFurtherGroup != 0 ? 1 : 0, groups) != 0
            || ::setresgid(writer.mGroup, writer.mGroup, writer.mGroup) != 0
            || ::setresuid(writer.mUser, writer.mUser, writer.mUser) != 0) {
            ::_exit(254);
        }
        errno = 0;
        const bool done = body();
        ::_exit(done ? 0 : errno != 0 && errno < 254 ? errno : 255);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status) == 254 ? -1 : WEXITSTATUS(status);
}

bool ChangeOneByte(const std::vector<unsigned char>& bytes, std::vector<unsigned char>& image)
{
    image = bytes;
    image[100] ^= 0x01;
    return true;
}

struct SStatus {
    uid_t mUser = 0;
    gid_t mGroup = 0;
    mode_t mMode = 0;
    ino_t mNumber = 0;
};

SStatus StatusOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return SStatus{status.st_uid, status.st_gid, status.st_mode & 07777, status.st_ino};
}

class DeviceWriteIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            QX_NEED_MISSING("writing as other users needs root to become them");
        }
        std::string output;
        ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + mTemp.Path().string() + "'", &output), 0) << output;
        mCard = std::make_unique<QxTest::StTmpfs>(mTemp.Path() / "card", "size=8m,mode=0755");
        if (mCard->Error() != 0) {
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(mCard->Error()) << ")");
        }
        mPattern = ReadBytes(mTemp.Path() / "CORVAN/QX0/SONG0001.QX0/PATTERN.QX0");
        ASSERT_TRUE(ChangeOneByte(mPattern, mWritten));
    }

    QxTest::CTempFolder mTemp;
    std::unique_ptr<QxTest::StTmpfs> mCard;
    std::vector<unsigned char> mPattern;
    std::vector<unsigned char> mWritten;
};

} // namespace

TEST_F(DeviceWriteIdentity, AWriteKeepsWhoMayWriteTheFileItsOwnerGroupModeAndNames)
{
    struct Case {
        const char* what;
        SStatus folder;  // owner, group and mode of the song folder
        SStatus file;    // of PATTERN.QX0
        bool secondName; // the file has a second name in the folder
        SWriter writer;
        int result;      // 0, or the errno of the refusal
        mode_t modeAfter;
    };
    const SWriter user{kUser, kUser, 0};
    const Case cases[] = {
        {"another's file the user may not write", {kUser, kUser, 0755}, {0, 0, 0644}, false, user, EACCES, 0644},
        {"the user's own read-only file", {kUser, kUser, 0755}, {kUser, kUser, 0444}, false, user, 0, 0644},
        {"another's file in a shared folder", {0, kSharedGroup, 0775}, {kUser, kSharedGroup, 0664}, false,
         {kOtherUser, kOtherUser, kSharedGroup}, 0, 0664},
        {"a folder that takes no new file", {kUser, kUser, 0555}, {kUser, kUser, 0644}, false, user, 0, 0644},
        {"a read-only file in a folder that takes no new file", {kUser, kUser, 0555}, {kUser, kUser, 0444}, false, user,
         EACCES, 0444},
        {"a file of two names", {kUser, kUser, 0755}, {kUser, kUser, 0640}, true, user, 0, 0640},
        {"a file of two names written by root", {kUser, kUser, 0755}, {kUser, kUser, 0640}, true, SWriter{0, 0, 0}, 0, 0640},
        {"root's own file, written by root", {0, 0, 0755}, {0, 0, 0444}, false, SWriter{0, 0, 0}, 0, 0644},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path song = fs::path(mCard->Path()) / ("SONG" + std::to_string(++number));
        const fs::path file = song / "PATTERN.QX0";
        fs::create_directory(song);
        QxTest::WriteBytes(file, mPattern);
        ASSERT_EQ(::chown(file.c_str(), c.file.mUser, c.file.mGroup), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.file.mMode), 0);
        if (c.secondName) {
            ASSERT_EQ(::link(file.c_str(), (song / "OTHER.QX0").c_str()), 0);
        }
        ASSERT_EQ(::chown(song.c_str(), c.folder.mUser, c.folder.mGroup), 0);
        ASSERT_EQ(::chmod(song.c_str(), c.folder.mMode), 0);
        const SStatus before = StatusOf(file);

        EXPECT_EQ(AsWriter(c.writer, [&] { return UDeviceFile::Rewrite(file.string(), UDeviceFile::kMaxFileSize, ChangeOneByte); }),
                  c.result)
            << std::strerror(c.result);
        const SStatus after = StatusOf(file);
        EXPECT_EQ(ReadBytes(file), c.result == 0 ? mWritten : mPattern);
        EXPECT_EQ(after.mUser, before.mUser);
        EXPECT_EQ(after.mGroup, before.mGroup);
        EXPECT_EQ(after.mMode, c.modeAfter) << std::oct << after.mMode;
        if (c.secondName) {
            EXPECT_EQ(after.mNumber, before.mNumber) << "written in place";
            EXPECT_EQ(ReadBytes(song / "OTHER.QX0"), ReadBytes(file)) << "both names show the write";
        }
        for (const auto& entry : fs::directory_iterator(song)) {
            EXPECT_NE(entry.path().filename().string().rfind(".qx-", 0), 0u) << entry.path() << " left behind";
        }
    }
}
