// Which hidden items of a folder may stand on the clusters of a file beside them, as a card pulled
// inside a rename leaves two entries of one inode. On a volume whose driver tells no blocks
// (tmpfs here, FAT to a user who may not read the raw device) it is told by what the entries show;
// on the card itself the card tests see the blocks told, and chains a pull cut short.

#include "Library/GT/Com/FileSystemAbstract.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

class LeftoverSharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = fs::temp_directory_path() / ("qx-gt-sharing-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
        // A tmpfs, whose driver tells no blocks, whoever runs the test: a disk's would, to root.
        if (::mount("qxtest", mRoot.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(errno) << "); this test needs mount rights");
        mMounted = true;
        mFolder = ::open(mRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(mFolder, 0);
    }
    void TearDown() override
    {
        if (mFolder >= 0)
            ::close(mFolder);
        if (mMounted)
            ::umount2(mRoot.c_str(), MNT_DETACH);
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    // A file of the bytes, stamped at second seconds past a fixed time.
    void Put(const std::string& name, const std::string& bytes, long second)
    {
        std::ofstream(mRoot / name, std::ios::binary) << bytes;
        const struct timespec times[2] = {{1700000000 + second, 0}, {1700000000 + second, 0}};
        ASSERT_EQ(::utimensat(mFolder, name.c_str(), times, 0), 0);
    }
    std::vector<std::string> Sharing(GT::EVolumeKind volume = GT::EVolumeKind::eUnknown, const GT::FMayShare& mayShare = nullptr)
    {
        return GT::LeftoversAt(mFolder, ".qx-", {GT::kHiddenCopyPrefix, ".qx-gone-"}, volume, mayShare).mSharing;
    }

    fs::path mRoot;
    bool mMounted = false;
    int mFolder = -1;
};

} // namespace

// Where the volume tells no blocks, a hidden item whose bytes are the song file's first bytes may
// stand on its chain, whatever the two entries' times (why, see GT::SLeftovers).
TEST_F(LeftoverSharingTest, AHiddenItemCountsWhereItsBytesAreTheFileBesideItsFirstWhateverItsTime)
{
    const std::string song = "VELT QX0 Format PATTERN" + std::string(6000, 'p');
    struct Case {
        const char* what;
        std::string hidden; // the hidden item's bytes
        long second;        // its time, the song file's being 0
        bool counts;
    };
    const Case cases[] = {
        {"the same size, time and bytes: one inode written to both entries", song, 0, true},
        {"the same size and bytes, ten minutes older: the file rewritten in place since", song, -600, true},
        {"the same size and bytes, newer", song, 2, true},
        {"an entry written before its last bytes: shorter, its bytes the file's first", song.substr(0, 48), 0, true},
        {"the same at another time", song.substr(0, 48), 4, true},
        {"shorter, past a cluster, its bytes the file's first", song.substr(0, 5000), 0, true},
        {"the same size and time, other bytes past the first cluster", song.substr(0, 4096) + std::string(song.size() - 4096, 'x'), 0, false},
        {"the same size and time, other bytes", std::string(song.size(), 'x'), 0, false},
        {"shorter, of other bytes", std::string(48, 'x'), 0, false},
        {"longer than the file", song + "more", 0, false},
        {"empty: it holds no clusters", std::string(), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put("PATTERN.QX0", song, 0);
        Put(".qx-copy-Ab3x", c.hidden, c.second);
        const std::vector<std::string> sharing = Sharing();
        EXPECT_EQ(sharing.size(), c.counts ? 1u : 0u);
        // The other volumes need no card check: nothing there shares clusters.
        EXPECT_TRUE(Sharing(GT::EVolumeKind::eOther).empty());
        fs::remove(mRoot / ".qx-copy-Ab3x");
    }
}

TEST_F(LeftoverSharingTest, EveryHiddenNamingCountsAndOnlyAgainstTheFilesBesideIt)
{
    const std::string tone(3000, 't');
    Put("SOUND035.QX0", tone, 0);
    Put(".qx-gone-035-Pulled", tone, 0);
    // Two hidden items alike are one another's business, not a song file's.
    Put(".qx-copy-Ab3x", std::string(700, 'c'), 6);
    Put(".qx-copy-Cd4y", std::string(700, 'c'), 6);
    // A folder of the same time and size is no file.
    fs::create_directory(mRoot / "FOLDER");
    EXPECT_EQ(Sharing(), std::vector<std::string>{".qx-gone-035-Pulled"});
}

TEST_F(LeftoverSharingTest, ToldByTheEntriesAnItemCountsOnlyAgainstTheFilesItCanHaveBeenRenamedOntoOrFrom)
{
    // Two tone slots that held one sound, copied onto the card in one go: the same bytes and time.
    const std::string tone(3000, 't');
    Put("SOUND027.QX0", tone, 0);
    Put("SOUND028.QX0", tone, 0);
    Put(".qx-gone-028-Ab3xYz", tone, 0);
    const auto ownSlot = [](const std::string& hidden, const std::string& other) {
        return other == "SOUND" + hidden.substr(9, 3) + ".QX0";
    };
    EXPECT_EQ(Sharing(GT::EVolumeKind::eKernelFat, ownSlot), std::vector<std::string>{".qx-gone-028-Ab3xYz"});
    // Set aside from slot 28, whose file is gone: no other file is its business.
    fs::remove(mRoot / "SOUND028.QX0");
    EXPECT_TRUE(Sharing(GT::EVolumeKind::eKernelFat, ownSlot).empty());
    EXPECT_EQ(Sharing(GT::EVolumeKind::eKernelFat), std::vector<std::string>{".qx-gone-028-Ab3xYz"}) << "without pairing";
}

// The forms seen of the test kernel's FAT driver, for names of the hidden copies' and the tone
// clean-up's naming: six letters and "~1" to "~9"; the first name of a card mounted nonumtail eight
// letters and no tail; then two letters, four hexadecimal digits and "~1" to "~8". A name a
// musician gave a file of their own that only begins alike is none of them.
TEST(ShortAlias, TheKernelsShortNamesOfAHiddenNameAreKnownAndNoOthers)
{
    struct Case {
        const char* name;
        const char* prefix;
        bool alias;
        bool withoutHashed = alias; // of the forms that keep six or eight letters of the prefix
    };
    const Case cases[] = {
        {"QX-COP~1", ".qx-copy-", true},
        {"QX-COP~9", ".qx-copy-", true},
        {"qx-cop~7", ".qx-copy-", true},
        {"QX-COPY-", ".qx-copy-", true},
        {"QX-GON~1", ".qx-gone-", true},
        {"QX-GONE-", ".qx-gone-", true},
        {"QX-GON~1", ".qx-copy-", false},
        {"QX-COP~1", ".qx-gone-", false},
        {"QX-GONE-", ".qx-copy-", false},
        // The hashed form, once the first nine are taken: it keeps two letters of any long name.
        {"QX8CAB~8", ".qx-copy-", true, false},
        {"QX1B14~1", ".qx-gone-", true, false},
        {"QX2024~1", ".qx-copy-", true, false},
        {"QX1B14~9", ".qx-copy-", false},
        {"QXG0D1~1", ".qx-copy-", false},
        // Names a musician gives files: none is a form of the naming.
        {"QX-MIX~1", ".qx-copy-", false},
        {"QX-COL~1", ".qx-copy-", false},
        {"QX-CO~12", ".qx-copy-", false},
        {"QX-COP~0", ".qx-copy-", false},
        {"QX-COPY1", ".qx-copy-", false},
        {"QX-COP~1.TXT", ".qx-copy-", false},
        {"QX-COP~", ".qx-copy-", false},
        {"PATTERN.QX0", ".qx-copy-", false},
        {"", ".qx-copy-", false},
        // A prefix of fewer than eight letters tells too little: a musician's QX-MIX~1 would fit it.
        {"QX-COP~1", ".qx-", false},
        {"QX-MIX~1", ".qx-", false},
        {"QX-COP~1", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GT::IsShortAliasOf(c.name, c.prefix), c.alias) << c.name << " of " << c.prefix;
        EXPECT_EQ(GT::IsShortAliasOf(c.name, c.prefix, false), c.withoutHashed) << c.name << " of " << c.prefix;
    }
}
