// A song file written whole, beside it and renamed over it, keeps what a write in place would
// have kept: who may write it, its owner, group and mode, every name it has, and on a FAT card
// its attribute bits. Where a copy cannot carry that, the file is written in place; where the
// user may not write the file at all, it is not written. Each write runs as another user (the
// tests run as root): on a tmpfs, and on a card image under a real kernel's vfat driver.

#include "RunCommand.h"
#include "SongFixture.h"
#include "TestSupport.h"

#include "General/Verso/DeviceFile.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <grp.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using QxTest::ChangeOneByte;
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
// left (255 when none); -1 when the process could not become the writer or did not end. The writer
// gets a runtime folder of its own while it runs, beside the caller's (inside the card tests'
// kernel, on that kernel's own file system, where a folder is the user's who made it): without
// one, the library keeps its records of hidden copies in /tmp under the writer's number, and
// inside that kernel /tmp is the host's.
int AsWriter(const SWriter& writer, const std::function<bool()>& body)
{
    const char* callers = std::getenv("XDG_RUNTIME_DIR");
    const fs::path beside = callers != nullptr && callers[0] == '/' ? fs::path(callers).parent_path()
                                                                    : fs::temp_directory_path();
    std::string runtime = (beside / ("qx-writer-" + std::to_string(writer.mUser) + "-XXXXXX")).string();
    if (::mkdtemp(runtime.data()) == nullptr || ::chown(runtime.c_str(), writer.mUser, writer.mGroup) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const gid_t groups[] = {writer.mFurtherGroup};
        if (::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1) != 0
            || ::setgroups(writer.mFurtherGroup != 0 ? 1 : 0, groups) != 0
            || ::setresgid(writer.mGroup, writer.mGroup, writer.mGroup) != 0
            || ::setresuid(writer.mUser, writer.mUser, writer.mUser) != 0) {
            ::_exit(254);
        }
        errno = 0;
        const bool done = body();
        ::_exit(done ? 0 : errno != 0 && errno < 254 ? errno : 255);
    }
    int status = 0;
    const bool ended = child >= 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status);
    std::error_code ignored;
    fs::remove_all(runtime, ignored);
    if (!ended) {
        return -1;
    }
    return WEXITSTATUS(status) == 254 ? -1 : WEXITSTATUS(status);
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

namespace {

// The attribute letters mattrib shows for a file of the card image ("A  S" and the like).
std::string FatAttributesOn(const fs::path& image, const std::string& file)
{
    std::string output;
    QxTest::RunCommand("MTOOLS_SKIP_CHECK=1 mattrib -i '" + image.string() + "' '::" + file + "'", &output);
    const std::size_t path = output.find("::");
    return path == std::string::npos ? "?" : output.substr(0, path);
}

bool Has(const std::string& attributes, char letter)
{
    return attributes.find(letter) != std::string::npos;
}

// The clusters mshowfat lists for a file of the card image ("<3-86>"): the same before and after
// a write only where the file was written in place, since a copy is made while the file stands.
std::string ClustersOn(const fs::path& image, const std::string& file)
{
    std::string output;
    QxTest::RunCommand("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + image.string() + "' '::" + file + "'", &output);
    const std::size_t chain = output.find('<');
    const std::size_t end = output.find('>', chain);
    return chain == std::string::npos || end == std::string::npos ? "?" : output.substr(chain, end + 1 - chain);
}

} // namespace

// Song folders of card images mounted by a real kernel's vfat (user-mode Linux) in two ways. As
// a desktop mounts a user's card (uid=): the files are the user's, whose copy may be given the
// hidden and system bits, so that every file is written through a copy, whether root or the user
// writes it. The owner's write added to the user's own read-only file clears its read-only bit,
// as writing it in place would. As a card mounted for all users (umask=000, no uid=): the files
// are root's, and a user who writes them may set no attribute bit on a copy, so that a hidden file
// is written in place, while a file with no bit to carry still goes through a copy.
TEST(DeviceWriteOnVfat, AWriteKeepsTheFilesAttributeBits)
{
    struct SMount {
        const char* name;
        const char* options;
    };
    const std::string desktop = "shortname=mixed,utf8=1,showexec,flush";
    const std::string usersOptions = desktop + ",uid=" + std::to_string(kUser) + ",gid=" + std::to_string(kUser);
    const std::string allOptions = desktop + ",umask=000";
    const SMount mounts[] = {{"users", usersOptions.c_str()}, {"all", allOptions.c_str()}};
    struct Case {
        const char* mount;
        const char* folder;
        const char* attributes; // given with mattrib
        uid_t writer;
        const char* after;      // the letters expected after the write; those absent, absent
        bool inPlace;
    };
    const Case cases[] = {
        {"users", "SONG0001.QX0", "+s +h", 0, "SH", false},
        {"users", "SONG0002.QX0", "+s +h", kUser, "SH", false},
        {"users", "SONG0003.QX0", "+r +h", kUser, "H", false},
        {"all", "SONG0001.QX0", "+h", kUser, "H", true},
        {"all", "SONG0002.QX0", "-a", kUser, "", false},
    };
    if (const char* inside = std::getenv("QX_VFAT_INSIDE"); inside != nullptr) {
        // Inside the kernel, on the card it mounted.
        const fs::path card = std::getenv("QX_CARD");
        // The runner's own folders, root's alone, let the user through to the card.
        for (fs::path folder = card.parent_path(); folder != folder.root_path(); folder = folder.parent_path()) {
            struct stat status {};
            if (::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) == 0) {
                ASSERT_EQ(::chmod(folder.c_str(), (status.st_mode & 07777) | S_IXOTH), 0) << folder;
            }
        }
        for (const Case& c : cases) {
            if (std::string(c.mount) != inside) {
                continue;
            }
            SCOPED_TRACE(c.folder);
            const std::string path = (card / c.folder / "PATTERN.QX0").string();
            const auto write = [&] { return UDeviceFile::Rewrite(path, UDeviceFile::kMaxFileSize, ChangeOneByte); };
            EXPECT_EQ(c.writer == 0 ? (write() ? 0 : errno) : AsWriter(SWriter{c.writer, c.writer, 0}, write), 0);
        }
        return;
    }
    if (::geteuid() != 0) {
        QX_NEED_MISSING("writing as another user needs root to become them");
    }
    const std::string runner = QX_SOURCE_DIR "/Tests/Card/uml_run.py";
    if (!fs::exists(runner)) {
        QX_NEED_MISSING("needs the kernel runner " << runner);
    }
    QX_NEED_TOOLS("mkfs.vfat", "mmd", "mcopy", "mattrib", "mshowfat");
    QxTest::CTempFolder temp;
    std::string output;
    ASSERT_EQ(QxTest::RunTool("make_device_folder.py", "'" + temp.Path().string() + "'", &output), 0) << output;
    const fs::path pattern = temp.Path() / "CORVAN/QX0/SONG0001.QX0/PATTERN.QX0";
    std::vector<unsigned char> written;
    ASSERT_TRUE(ChangeOneByte(ReadBytes(pattern), written));
    // This program, or in the sanitized build its unsanitized twin of these tests.
    const std::string self = QX_IN_TEST_KERNEL_PROGRAM;

    for (const SMount& mount : mounts) {
        SCOPED_TRACE(mount.options);
        const fs::path image = temp.Path() / (std::string(mount.name) + ".img");
        std::string make = "export MTOOLS_SKIP_CHECK=1; truncate -s 16M '" + image.string() + "' && mkfs.vfat -F 16 '"
                         + image.string() + "' >/dev/null";
        for (const Case& c : cases) {
            if (std::string(c.mount) == mount.name) {
                const std::string file = std::string(c.folder) + "/PATTERN.QX0";
                make += " && mmd -i '" + image.string() + "' ::" + c.folder + " && mcopy -i '" + image.string() + "' '"
                      + pattern.string() + "' ::" + file + " && mattrib -i '" + image.string() + "' " + c.attributes + " ::" + file;
            }
        }
        ASSERT_EQ(QxTest::RunCommand(make, &output), 0) << output;
        std::map<std::string, std::string> clustersBefore;
        for (const Case& c : cases) {
            if (std::string(c.mount) == mount.name) {
                clustersBefore[c.folder] = ClustersOn(image, std::string(c.folder) + "/PATTERN.QX0");
            }
        }
        const int status = QxTest::RunCommand("env QX_VFAT_INSIDE=" + std::string(mount.name) + " python3 '" + runner + "' --card '"
                                                  + image.string() + "' --mount-options " + mount.options + " -- '" + self
                                                  + "' --gtest_filter=DeviceWriteOnVfat.AWriteKeepsTheFilesAttributeBits 2>&1",
                                              &output);
        if (status == 77) {
            QX_NEED_MISSING("the kernel runner cannot run here: " << output);
        }
        ASSERT_EQ(status, 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;

        std::string folders;
        for (const Case& c : cases) {
            if (std::string(c.mount) != mount.name) {
                continue;
            }
            SCOPED_TRACE(c.folder);
            folders += std::string(" ::") + c.folder;
            const std::string file = std::string(c.folder) + "/PATTERN.QX0";
            const fs::path out = temp.Path() / (std::string(mount.name) + "-" + c.folder + ".out");
            ASSERT_EQ(QxTest::RunCommand("MTOOLS_SKIP_CHECK=1 mcopy -n -i '" + image.string() + "' ::" + file + " '" + out.string() + "'", &output),
                      0)
                << output;
            EXPECT_EQ(ReadBytes(out), written);
            const std::string attributes = FatAttributesOn(image, file);
            for (const char letter : std::string("RHS")) {
                EXPECT_EQ(Has(attributes, letter), std::string(c.after).find(letter) != std::string::npos)
                    << letter << " in \"" << attributes << "\"";
            }
            EXPECT_EQ(ClustersOn(image, file) == clustersBefore[c.folder], c.inPlace)
                << (c.inPlace ? "written in place: " : "written through a copy: ") << clustersBefore[c.folder] << " then "
                << ClustersOn(image, file);
        }
        ASSERT_EQ(QxTest::RunCommand("MTOOLS_SKIP_CHECK=1 mdir -a -i '" + image.string() + "'" + folders, &output), 0);
        EXPECT_EQ(output.find("qx-copy"), std::string::npos) << output;
    }
}
