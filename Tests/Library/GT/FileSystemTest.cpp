#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/PathSplitter.h"
#include "Library/GT/Linux/FileSystem.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <set>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The special folders come from the XDG variables, read once per process; point
// them at a scratch folder before anything asks, so tests never touch $HOME.
struct SScratchXdg {
    fs::path mRoot;
    SScratchXdg()
    {
        mRoot = fs::temp_directory_path() / ("qx-gt-xdg-" + std::to_string(::getpid()));
        setenv("XDG_DATA_HOME", (mRoot / "data" / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot / "config").c_str(), 1);
    }
    ~SScratchXdg()
    {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
};
const SScratchXdg sScratchXdg;

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mRoot = fs::temp_directory_path() /
                (std::string("qx-gt-fs-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(mRoot);
        fs::create_directories(mRoot);
    }
    void TearDown() override
    {
        UnmountAll();
        std::error_code error;
        fs::permissions(mRoot, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(mRoot, error);
    }

    std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

    std::string Write(const std::string& relative, const std::string& bytes) const
    {
        const std::string path = Path(relative);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::vector<std::string> Items() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mRoot))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A tmpfs card at "card" and a second mount of it at "second", both unmounted as the test
    // ends: a remount through the second changes the file system both share and that mount's own
    // flags, not the card's, as the kernel's error handling leaves a card mounted read-write.
    // The test ends where mounting is refused.
    void MountCardTwice()
    {
        fs::create_directories(Path("card"));
        fs::create_directories(Path("second"));
        if (::mount("qxtest", Path("card").c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(errno) << "); this test needs root and mount rights");
        mMounted.push_back(Path("card"));
        ASSERT_EQ(::mount(Path("card").c_str(), Path("second").c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        mMounted.push_back(Path("second"));
    }
    void UnmountAll()
    {
        for (auto at = mMounted.rbegin(); at != mMounted.rend(); ++at)
            ::umount2(at->c_str(), MNT_DETACH);
        mMounted.clear();
    }

    fs::path mRoot;
    std::vector<std::string> mMounted;
};

TEST(FileTypeTest, ExtensionsMapBothWays)
{
    struct Case {
        const char* extension;
        GT::EFileType kind;
    };
    const Case cases[] = {
        {".wav", GT::FileTypeWav},   {".WAV", GT::FileTypeWav},  {".aif", GT::FileTypeAiff},
        {".AIFF", GT::FileTypeAiff}, {".mp3", GT::FileTypeMp3},  {".Mid", GT::FileTypeSmf},
        {".bmp", GT::FileTypeBitmap}, {".jpg", GT::FileTypeJpeg}, {".jpe", GT::FileTypeJpeg},
        {".JPEG", GT::FileTypeJpeg}, {".png", GT::FileTypePng},  {".gif", GT::FileTypeGif},
        {"mid", GT::FileTypeUnknown}, {"", GT::FileTypeUnknown}, {".midi", GT::FileTypeUnknown},
        {"x.wav", GT::FileTypeUnknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GT::ToFileType(std::string(c.extension)), c.kind) << c.extension;
    EXPECT_EQ(GT::ToFileType(static_cast<const char*>(nullptr)), GT::FileTypeUnknown);

    const char* names[] = {".wav", ".aif", ".mp3", ".mid", ".bmp", ".jpg", ".png", ".gif"};
    for (int kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(GT::ToExtensionName(static_cast<GT::EFileType>(kind)), names[kind]);
        EXPECT_EQ(GT::ToFileType(GT::ToExtensionName(static_cast<GT::EFileType>(kind))), kind);
    }
    EXPECT_EQ(GT::ToExtensionName(GT::FileTypeUnknown), "");
}

TEST(PathSplitterTest, SplitsFolderBaseAndExtension)
{
    struct Case {
        const char* path;
        char delimiter;
        const char* directory;
        const char* base;
        const char* extension;
    };
    const Case cases[] = {
        {"/Volumes/DISK/SONG0001.QX0", '/', "/Volumes/DISK/", "SONG0001", ".QX0"},
        {"name", '/', "", "name", ""},
        {".hidden", '/', "", "", ".hidden"},
        {"a.b.c", '/', "", "a.b", ".c"},
        {"a..b", '/', "", "a", ".b"},
        {"a.", '/', "", "a", "."},
        {"/a/b/", '/', "/a/b/", "", ""},
        {"//x//y.mid", '/', "//x//", "y", ".mid"},
        {"C:\\dir\\f.wav", '\\', "C:\\dir\\", "f", ".wav"},
        {"/with \"quote\"\\slash/f.x", '/', "/with \"quote\"\\slash/", "f", ".x"},
        {"", '/', "", "", ""},
    };
    for (const auto& c : cases) {
        const GT::CPathSplitter splitter(c.path, c.delimiter);
        EXPECT_EQ(splitter.GetDirectoryName(), c.directory) << c.path;
        EXPECT_EQ(splitter.GetBaseName(), c.base) << c.path;
        EXPECT_EQ(splitter.GetExtensionName(), c.extension) << c.path;
        EXPECT_EQ(splitter.GetElementName(), std::string(c.base) + c.extension) << c.path;
    }

    GT::CPathSplitter splitter("/a/b.txt", '/');
    EXPECT_EQ(splitter.GetDirectoryNameX(), "/a");
    splitter.Split("c:d.e", ':');
    EXPECT_EQ(splitter.GetDirectoryName(), "c:");
    EXPECT_EQ(splitter.GetElementName(), "d.e");
    splitter.Split("x:y/z.w");
    EXPECT_EQ(splitter.GetBaseName(), "y/z");
}

TEST(FileNameTest, ValidityAndTermination)
{
    struct Case {
        const char* name;
        bool valid;
        bool validX;
    };
    const Case cases[] = {
        {"song", true, true},    {"a,b", true, false},    {"a;b", true, false},
        {".profile", false, false}, {"", false, false},   {"a/b", false, false},
        {"a:b", false, false},   {"a\"b", false, false},  {"a*b", false, false},
        {"a<b", false, false},   {"a>b", false, false},   {"a?b", false, false},
        {"a\\b", false, false},  {"a|b", false, false},   {"a.b", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::IsValidFileName(std::string(c.name)), c.valid) << c.name;
        EXPECT_EQ(GT::IsValidFileNameX(std::string(c.name)), c.validX) << c.name;
    }
    EXPECT_FALSE(GT::IsValidFileName(static_cast<const char*>(nullptr)));

    EXPECT_EQ(GT::TerminateDirectoryName("/a", '/'), "/a/");
    EXPECT_EQ(GT::TerminateDirectoryName("/a/", '/'), "/a/");
    EXPECT_EQ(GT::TerminateDirectoryName("", '/'), "/");
    EXPECT_EQ(GT::UnterminateDirectoryName("/a/", '/'), "/a");
    EXPECT_EQ(GT::UnterminateDirectoryName("/", '/'), "");
    EXPECT_EQ(GT::UnterminateDirectoryName("/a", '/'), "/a");
}

TEST_F(FileSystemTest, ExistenceRemovalAndKinds)
{
    const std::string file = Write("tone.WAV", "RIFF");
    const std::string folder = Path("folder.wav");
    fs::create_directories(fs::path(folder) / "inner");
    Write("folder.wav/inner/x", "x");
    const std::string missing = Path("missing.wav");

    EXPECT_TRUE(GT::IsFileValid(file));
    EXPECT_FALSE(GT::IsDirectoryValid(file));
    EXPECT_TRUE(GT::IsDirectoryValid(folder));
    EXPECT_FALSE(GT::IsFileValid(folder));
    EXPECT_FALSE(GT::IsFileValid(missing));
    EXPECT_FALSE(GT::IsDirectoryValid(missing));
    EXPECT_FALSE(GT::IsFileValid(""));

    EXPECT_EQ(GT::GetFileType(file), GT::FileTypeWav);
    EXPECT_EQ(GT::GetFileType(folder), GT::FileTypeUnknown);
    EXPECT_EQ(GT::GetFileType(missing), GT::FileTypeUnknown);

    EXPECT_FALSE(GT::RemoveFile(folder));
    EXPECT_TRUE(GT::IsDirectoryValid(folder));
    EXPECT_FALSE(GT::RemoveDirectoryX(file));
    EXPECT_TRUE(GT::IsFileValid(file));
    EXPECT_FALSE(GT::RemoveFile(missing));
    EXPECT_FALSE(GT::RemoveDirectoryX(missing));

    EXPECT_TRUE(GT::RemoveDirectoryX(folder));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(GT::RemoveFile(file));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(FileSystemTest, SizesOfFilesOnly)
{
    const std::string file = Write("data", std::string(5000, 'x'));
    long long size = -1;
    ASSERT_TRUE(GT::GetFileSize(file, size));
    EXPECT_EQ(size, 5000);
    long long onDisk = -1;
    ASSERT_TRUE(GT::GetFileSizeOnDisk(file, onDisk, false));
    EXPECT_GT(onDisk, 0);
    EXPECT_EQ(onDisk % 512, 0);

    size = 77;
    EXPECT_FALSE(GT::GetFileSize(mRoot.string(), size));
    EXPECT_FALSE(GT::GetFileSizeOnDisk(mRoot.string(), size));
    EXPECT_FALSE(GT::GetFileSize(Path("missing"), size, false));
    EXPECT_EQ(size, 77);
}

TEST_F(FileSystemTest, ScanDirectoryAppendsFullPathsByKind)
{
    std::vector<std::string> folders{"kept"};
    std::vector<std::string> files;
    EXPECT_TRUE(GT::ScanDirectory(mRoot.string(), folders, files));
    EXPECT_EQ(folders, std::vector<std::string>{"kept"});
    EXPECT_TRUE(files.empty());

    fs::create_directory(Path("SONG0001.QX0"));
    fs::create_directory(Path(".hidden"));
    Write("DISKINF2.QX0", "d");
    fs::create_symlink(Path("SONG0001.QX0"), Path("link"));
    EXPECT_TRUE(GT::ScanDirectory(mRoot.string() + "/", folders, files));
    std::sort(folders.begin(), folders.end());
    // A link to a folder is listed as what it is, no folder: a listing never leads elsewhere.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(folders, (std::vector<std::string>{Path(".hidden"), Path("SONG0001.QX0"), "kept"}));
    EXPECT_EQ(files, (std::vector<std::string>{Path("DISKINF2.QX0"), Path("link")}));

    std::vector<std::string> none;
    EXPECT_FALSE(GT::ScanDirectory(Path("DISKINF2.QX0"), none, none));
    EXPECT_FALSE(GT::ScanDirectory(Path("missing"), none, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(FileSystemTest, MakeDirectoryAnswersForAFolderOnly)
{
    const std::string nested = Path("x/y/z");
    ASSERT_TRUE(GT::MakeDirectory(nested, true));
    EXPECT_TRUE(GT::IsDirectoryValid(Path("x/y")));
    EXPECT_TRUE(GT::IsDirectoryValid(nested));
    EXPECT_TRUE(Mode(nested) & S_IWUSR);
    EXPECT_TRUE(GT::MakeDirectory(nested, false));
    EXPECT_TRUE(GT::MakeDirectory(nested + "/", false));

    // A file in the way is not a folder, and is left as it was.
    const std::string file = Write("plain", "keep");
    EXPECT_FALSE(GT::MakeDirectory(file, false));
    EXPECT_FALSE(GT::MakeDirectory(file + "/below", false));
    EXPECT_EQ(Read(file), "keep");
    EXPECT_FALSE(GT::MakeDirectory("", false));
}

TEST_F(FileSystemTest, AllowAccessAllGrantsOwnerWriteOnly)
{
    fs::create_directories(Path("tree/sub"));
    const std::string top = Write("tree/a", "a");
    const std::string deep = Write("tree/sub/b", "b");
    ::chmod(top.c_str(), 0444);
    ::chmod(deep.c_str(), 0400);
    ::chmod(Path("tree/sub").c_str(), 0550);
    // A link inside the tree must not carry the change outside it.
    const std::string outside = Write("outside", "o");
    ::chmod(outside.c_str(), 0444);
    fs::create_symlink(outside, Path("tree/link"));

    EXPECT_TRUE(GT::AllowAccessAll(Path("tree")));
    EXPECT_EQ(Mode(top), 0644u);
    EXPECT_EQ(Mode(deep), 0600u);
    EXPECT_EQ(Mode(Path("tree/sub")), 0750u);
    EXPECT_EQ(Mode(outside), 0444u);

    const std::string single = Write("single", "s");
    ::chmod(single.c_str(), 0400);
    EXPECT_TRUE(GT::AllowAccessAll(single));
    EXPECT_EQ(Mode(single), 0600u);
    EXPECT_FALSE(GT::AllowAccessAll(Path("missing")));

    // A link given as the item is not followed either: it fails and its target keeps its mode.
    EXPECT_FALSE(GT::AllowAccessAll(Path("tree/link")));
    EXPECT_EQ(Mode(outside), 0444u);
}

TEST_F(FileSystemTest, CopyFileXReplacesOrLeavesEverythingAsItWas)
{
    const std::string source = Write("source.bin", std::string(200000, 's'));
    ::chmod(source.c_str(), 0444);
    const std::string target = Write("target.bin", "old bytes");

    ASSERT_TRUE(GT::CopyFileX(source, target, true));
    EXPECT_EQ(Read(target), std::string(200000, 's'));
    EXPECT_EQ(Mode(target), 0644u);
    ASSERT_TRUE(GT::CopyFileX(source, Path("fresh.bin"), false));
    EXPECT_EQ(Mode(Path("fresh.bin")), 0444u);

    Write("target.bin", "old bytes");
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    fs::create_directory(Path("folder"));
    // Never waited on: nothing writes into it.
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    const Case failures[] = {
        {"FIFO source", Path("fifo"), target},
        {"missing source", Path("missing"), target},
        {"folder source", Path("folder"), target},
        {"missing parent", source, Path("nowhere/target.bin")},
        {"folder destination", source, Path("folder")},
        // Reading this fails at its first byte.
        {"unreadable source", "/proc/self/mem", target},
    };
    const auto before = Items();
    for (const auto& c : failures) {
        EXPECT_FALSE(GT::CopyFileX(c.from, c.to, true)) << c.what;
        EXPECT_EQ(Read(target), "old bytes") << c.what;
        EXPECT_EQ(Items(), before) << c.what;
    }
}

// A hidden copy begins with its kind's head from the moment it is made; only files of the
// copies' naming that begin so are taken for leftovers, never a user's own file of that name.
TEST_F(FileSystemTest, LeftoverCopiesAreKnownByTheirHeadNotTheirNameAlone)
{
    const std::string head = "A HEAD THAT EVERY COPY OF THIS KIND BEGINS WITH";
    const int folder = ::open(mRoot.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const GT::EVolumeKind kind = GT::AskVolumeAt(folder).mKind;
    std::string name;
    const int copy = GT::CreateHiddenCopyAt(folder, name, 0600, head, kind);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Read(Path(name)), head) << "the head is there before anything else is written";
    GT::RemoveLeftoverCopiesAt(folder, head, kind);
    EXPECT_TRUE(fs::exists(Path(name))) << "a copy in the making stays";
    ::close(copy);

    Write(".qx-copy-user01", "the user's own words, in a file that happens to bear our naming");
    Write(".qx-copy-short1", head.substr(0, 10));
    Write(".qx-copy-other1", "ANOTHER HEAD" + head);
    Write(".qx-copy-empty1", "");
    Write(".qx-copy-room01", std::string(4096, '\0'));
    Write(".qx-copy-zero01", std::string(10, '\0'));
    GT::RemoveLeftoverCopiesAt(folder, "", kind);
    EXPECT_TRUE(fs::exists(Path(name))) << "no head, nothing removed";
    GT::RemoveLeftoverCopiesAt(folder, head, kind);
    ::close(folder);
    EXPECT_FALSE(fs::exists(Path(name))) << "the copy cut off goes";
    EXPECT_FALSE(fs::exists(Path(".qx-copy-empty1"))) << "a copy cut off before its head was written goes";
    EXPECT_FALSE(fs::exists(Path(".qx-copy-room01"))) << "so does one cut off once its room was taken";
    EXPECT_EQ(Items(), (std::vector<std::string>{".qx-copy-other1", ".qx-copy-short1", ".qx-copy-user01", ".qx-copy-zero01"}));
}

// A copy's name is short enough to take one long-name entry of a FAT folder beside its short one
// (13 characters), hidden, and of our naming; leftovers of that naming are known by both its
// lengths, today's and the six random letters of earlier versions, and by no other.
TEST_F(FileSystemTest, CopiesAreNamedInThirteenCharactersAndEarlierNamesAreStillKnown)
{
    const std::string head = "THE HEAD OF A KIND OF FILE";
    const int folder = ::open(mRoot.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const GT::EVolumeKind kind = GT::AskVolumeAt(folder).mKind;
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        std::string name;
        const int copy = GT::CreateHiddenCopyAt(folder, name, 0600, head, kind);
        ASSERT_GE(copy, 0);
        ::close(copy);
        EXPECT_EQ(name.size(), 13u) << name;
        EXPECT_EQ(name.rfind(".qx-copy-", 0), 0u) << name;
        made.insert(name);
    }
    EXPECT_EQ(made.size(), 20u) << "every copy a name of its own";
    GT::RemoveLeftoverCopiesAt(folder, head, kind);
    EXPECT_EQ(Items(), std::vector<std::string>{}) << "the writers gone, every copy is a leftover";

    struct Case {
        const char* name;
        bool goes;
    };
    const Case cases[] = {
        {".qx-copy-Ab3x", true},     // today's
        {".qx-copy-Ab3xYz", true},   // an earlier version's
        {".qx-copy-Ab3", false},     // neither length
        {".qx-copy-Ab3xY", false},
        {".qx-copy-Ab3xYz0", false},
        {".qx-copX-Ab3x", false},    // not the naming
        {"qx-copy-Ab3xYz", false},
        {".qx-gone-005-Ab3xYz", false},
    };
    for (const auto& c : cases)
        Write(c.name, head + " and the rest of the file");
    GT::RemoveLeftoverCopiesAt(folder, head, kind);
    ::close(folder);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(Path(c.name)), !c.goes) << c.name;
}

// A card's file system that the system sets read-only on finding it damaged is told apart from a
// card mounted read-only: the former keeps its read-write mount, as the kernel leaves it. Here a
// second mount of one tmpfs turns the file system read-only under the first.
TEST_F(FileSystemTest, AVolumeTurnedReadOnlyUnderItsMountIsToldFromOneMountedSo)
{
    ASSERT_NO_FATAL_FAILURE(MountCardTwice());
    if (IsSkipped())
        return;
    const std::string card = Path("card");
    const std::string second = Path("second");
    fs::create_directories(card + "/CORVAN/QX0");
    const std::string folder = card + "/CORVAN/QX0";
    using EWrites = GT::EVolumeWrites;
    EXPECT_EQ(GT::GetVolumeWrites(folder), EWrites::eTaken);
    EXPECT_EQ(GT::GetVolumeWrites(Path("missing")), EWrites::eTaken) << "nothing to ask";

    // A remount through the second mount changes the file system both share and that mount's
    // own flags, not the first's.
    ASSERT_EQ(::mount(nullptr, second.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(GT::GetVolumeWrites(folder), EWrites::eTurnedReadOnly);
    EXPECT_EQ(GT::GetVolumeWrites(card), EWrites::eTurnedReadOnly);
    EXPECT_EQ(GT::GetVolumeWrites(second), EWrites::eMountedReadOnly);

    ASSERT_EQ(::mount(nullptr, second.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(GT::GetVolumeWrites(folder), EWrites::eTaken);
    ASSERT_EQ(::mount(nullptr, card.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    EXPECT_EQ(GT::GetVolumeWrites(folder), EWrites::eMountedReadOnly) << "the mount alone read-only";
}

// A failed write or read is told as a damaged card by the error it met and by the state of the
// card's volume: read-only by the card's own mount (its write-protect switch) is never damage;
// otherwise an I/O error (EIO), a state the file layer must have checked first (EUCLEAN), or a
// file system that has set itself read-only is, and so, for a read, is an item that meets one
// of those errors when it is read once more. A write is told which of the three it met, since the
// musician is told each differently: a file system read-only now wins over the error, as the
// kernel turns a card read-only while it answers the write that met the damage. As above, a
// second mount of one tmpfs turns the file system read-only under the first; /proc/self/mem is a
// regular file whose first bytes every read refuses with EIO.
TEST_F(FileSystemTest, AFailureOnADamagedCardIsToldByItsErrorAndTheVolume)
{
    ASSERT_NO_FATAL_FAILURE(MountCardTwice());
    if (IsSkipped())
        return;
    const std::string card = Path("card");
    const std::string second = Path("second");
    const std::string song = card + "/CORVAN/QX0/SONG0002.QX0/";
    fs::create_directories(song);
    std::ofstream(song + "PATTERN.QX0", std::ios::binary) << std::string(3000, 'p');
    const std::string file = song + "PATTERN.QX0";
    const std::string missing = song + "GONE/ARRANGE2.QX0";

    using EWrites = GT::EVolumeWrites;
    using EDamage = GT::EDamagedWrite;
    enum class EState { eTaken, eTurnedReadOnly, eMountedReadOnly };
    struct Case {
        EState mState;
        const char* mWhat;
        std::string mPath;
        int mError;
        EDamage mWriteDamage; // FailedWriteOnDamagedVolume, the volume as it was at the write's start
        bool mReadDamaged;    // ReadFailedOnDamagedVolume
    };
    const Case cases[] = {
        {EState::eTaken, "refused as read-only", song, EROFS, EDamage::eTurnedReadOnly, false},
        {EState::eTaken, "an I/O error", song, EIO, EDamage::eIoError, true},
        {EState::eTaken, "a state to check first", song, EUCLEAN, EDamage::eCheckFirst, true},
        {EState::eTaken, "no room", song, ENOSPC, EDamage::eNone, false},
        {EState::eTaken, "not allowed", file, EACCES, EDamage::eNone, false},
        {EState::eTaken, "a file that reads, error not known", file, 0, EDamage::eNone, false},
        {EState::eTaken, "a folder that lists", song, 0, EDamage::eNone, false},
        {EState::eTaken, "a file gone", missing, ENOENT, EDamage::eNone, false},
        {EState::eTaken, "a file that answers EIO when read again", "/proc/self/mem", 0, EDamage::eNone, true},
        {EState::eTurnedReadOnly, "no room", song, ENOSPC, EDamage::eTurnedReadOnly, true},
        {EState::eTurnedReadOnly, "a file that reads", file, 0, EDamage::eTurnedReadOnly, true},
        {EState::eTurnedReadOnly, "asked through the folder above", missing, ENOENT, EDamage::eTurnedReadOnly, true},
        {EState::eTurnedReadOnly, "an I/O error as the card turned", song, EIO, EDamage::eTurnedReadOnly, true},
        {EState::eTurnedReadOnly, "a state to check first, read as the card turned", missing, EUCLEAN,
         EDamage::eTurnedReadOnly, true},
        {EState::eMountedReadOnly, "refused as read-only", song, EROFS, EDamage::eNone, false},
        {EState::eMountedReadOnly, "an I/O error", file, EIO, EDamage::eNone, false},
        {EState::eMountedReadOnly, "a state to check first", missing, EUCLEAN, EDamage::eNone, false},
    };
    const auto setState = [&](EState state) {
        // Through the second mount the file system both share; through the card's the mount alone.
        ASSERT_EQ(::mount(nullptr, second.c_str(), nullptr, MS_REMOUNT | (state == EState::eTurnedReadOnly ? MS_RDONLY : 0), nullptr), 0)
            << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, card.c_str(), nullptr,
                          MS_REMOUNT | MS_BIND | (state == EState::eMountedReadOnly ? MS_RDONLY : 0), nullptr),
                  0)
            << std::strerror(errno);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mWhat) + " at " + c.mPath + ", state " + std::to_string(static_cast<int>(c.mState)));
        ASSERT_NO_FATAL_FAILURE(setState(c.mState));
        const EWrites atStart = c.mState == EState::eMountedReadOnly ? EWrites::eMountedReadOnly : EWrites::eTaken;
        EXPECT_EQ(GT::FailedWriteOnDamagedVolume(c.mPath, atStart, c.mError), c.mWriteDamage);
        EXPECT_EQ(GT::FailedOnDamagedVolume(c.mPath, atStart, c.mError), c.mWriteDamage != EDamage::eNone);
        EXPECT_EQ(GT::ReadFailedOnDamagedVolume(c.mPath, c.mError), c.mReadDamaged);
    }
}

TEST_F(FileSystemTest, CopyFileRFailsOnAReadError)
{
    const std::string source = Write("source", std::string(70000, 'r'));
    ASSERT_TRUE(GT::CopyFileR(source, Path("copy")));
    EXPECT_EQ(Read(Path("copy")), std::string(70000, 'r'));
    ASSERT_TRUE(GT::CopyFileR(Write("empty", ""), Path("copy2")));
    EXPECT_EQ(Read(Path("copy2")), "");

    EXPECT_FALSE(GT::CopyFileR("/proc/self/mem", Path("copy3")));
    EXPECT_FALSE(GT::CopyFileR(mRoot.string(), Path("copy4")));
    EXPECT_FALSE(GT::CopyFileR(Path("missing"), Path("copy5")));
    EXPECT_FALSE(GT::CopyFileR(source, Path("nowhere/copy")));
}

TEST_F(FileSystemTest, CopyDirectoryReplacesATree)
{
    fs::create_directories(Path("src/sub"));
    Write("src/sub/f", "new");
    fs::create_directories(Path("dst/old"));
    Write("dst/old/g", "old");

    ASSERT_TRUE(GT::CopyDirectory(Path("src"), Path("dst"), false));
    EXPECT_EQ(Read(Path("dst/sub/f")), "new");
    EXPECT_FALSE(fs::exists(Path("dst/old")));
    EXPECT_EQ(Items(), (std::vector<std::string>{"dst", "src"}));

    EXPECT_FALSE(GT::CopyDirectory(Path("src"), Path("src/sub/inside"), false));
    EXPECT_FALSE(GT::CopyDirectory(Write("file", "f"), Path("dst2"), false));
    EXPECT_FALSE(fs::exists(Path("src/sub/inside")));
}

TEST_F(FileSystemTest, RenameMovesAFile)
{
    const std::string from = Write("a", "bytes");
    EXPECT_TRUE(GT::Rename(from, Path("b")));
    EXPECT_EQ(Read(Path("b")), "bytes");
    EXPECT_FALSE(GT::Rename(from, Path("c")));
}

TEST_F(FileSystemTest, ReferencesTurnBackIntoPathsWhileTheObjectExists)
{
    const std::string file = Write("ref", "r");
    GT::FSRef ref;
    ASSERT_EQ(GT::ToFSRef(Path("./ref"), ref), 0);
    std::string path = "stale";
    ASSERT_EQ(GT::FSRefGetPath(ref, path), 0);
    EXPECT_EQ(path, fs::canonical(file).string());
    GT::FSSpec spec;
    ASSERT_EQ(GT::ToFSSpec(file, spec), 0);
    EXPECT_EQ(GT::ToPathName(spec, path), 0);
    EXPECT_EQ(path, fs::canonical(file).string());

    fs::remove(file);
    EXPECT_NE(GT::ToPathName(ref, path), 0);
    EXPECT_EQ(path, "");
    GT::FSRef untouched{"keep"};
    EXPECT_NE(GT::ToFSRef(file, untouched), 0);
    EXPECT_EQ(untouched.mPath, "keep");
}

TEST(SpecialFolderTest, FoldersComeFromTheUserDirectories)
{
    const std::string support = GT::GetSpecialFolderName(GT::kUserDomain, GT::kApplicationSupportFolderType);
    EXPECT_EQ(support, (sScratchXdg.mRoot / "data" / "share").string());
    EXPECT_TRUE(GT::IsDirectoryValid(support));
    const std::string preferences = GT::GetSpecialFolderName(GT::kUserDomain, GT::kPreferencesFolderType);
    EXPECT_EQ(preferences, (sScratchXdg.mRoot / "config").string());
    EXPECT_TRUE(GT::IsDirectoryValid(preferences));
    EXPECT_EQ(GT::GetSpecialFolderName(GT::kUserDomain, 0x7a7a7a7a), "");

    const std::string temporary = GT::GetTemporaryDirectoryName();
    EXPECT_TRUE(GT::IsDirectoryValid(temporary));
    EXPECT_TRUE(temporary == "/" || temporary.back() != '/');
}

TEST(ModulePathTest, TheProgramAndItsFolder)
{
    const std::string& folder = GT::GetModuleDirectoryNameX();
    const std::string& program = GT::GetModuleFileNameA();
    EXPECT_TRUE(GT::IsDirectoryValid(folder));
    EXPECT_TRUE(GT::IsFileValid(program));
    EXPECT_EQ(fs::path(program).parent_path().string(), folder);
    EXPECT_EQ(fs::path(program).filename().string(), "test_gt");
}

TEST(OpenByShellTest, AnExistingItemGoesToTheDesktopsApplicationAndAMissingOneOpensNothing)
{
    // A desktop application for PDF files that only records what it is handed, as the
    // default one in the scratch XDG folders.
    const fs::path root = sScratchXdg.mRoot;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "data" / "share" / "applications");
    fs::create_directories(root / "config");
    const fs::path opened = root / "opened";
    const fs::path recorder = root / "bin" / "record-open";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    std::ofstream(root / "data" / "share" / "applications" / "qx-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %f\nMimeType=application/pdf;\nNoDisplay=true\n";
    std::ofstream(root / "config" / "mimeapps.list") << "[Default Applications]\napplication/pdf=qx-recorder.desktop\n";

    GT::OpenByShell((root / "missing-manual.pdf").string());
    GT::OpenByShell("");
    const fs::path manual = root / "manual.pdf";
    std::ofstream(manual) << "%PDF-1.4\n";
    GT::OpenByShell(manual.string());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(opened) || fs::file_size(opened) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the application was not started";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Anything handed over before the manual would have been recorded by now as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream in(opened);
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(recorded, manual.string() + "\n");
}

} // namespace
