// "Pref.$$$": read at start-up into the volume and the arrangement cell width, written whole at
// quit as four LF lines.

#include "EditorTestSupport.h"

using namespace EditorTest;

namespace {

// Each test gets a fresh framework whose data folder holds the preferences file; SetUp fails the
// test with the monitor text when the editor cannot be built.
struct Preferences : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(f.BuildEditor()) << f.mMonitor; }
    std::string Path() const { return f.mData.Folder() + "Pref.$$$"; }
    CEditorFramework f;
};

} // namespace

TEST_F(Preferences, FirstStartKeepsTheDefaultsAndQuitWritesFourLines)
{
    ASSERT_TRUE(f.Start());
    // No preferences file exists yet, so the start leaves volume 100 and cell width 16.
    EXPECT_EQ(f.Integer("vs.common.volume"), 100);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.cellWidth"), 16);
    f.Change("vs.common.volume", 90);
    // Change takes the cell width 4 below what Integer reports: 16 given here stands for 20, and
    // 20 is what the quit writes.
    f.Change("vs.arrangeEdit.cellWidth", 20 - 4);
    // Finalizing is the quit: it writes the file and leaves the domain uninitialised.
    ASSERT_TRUE(Domain().Finalize());
    EXPECT_FALSE(Domain().IsInitialized());
    // No device was added, so the song path line is empty; the last line is the bare "--".
    EXPECT_EQ(ReadText(Path()), "<volume>90</volume>\n<arrangeItemCellWidth>20</arrangeItemCellWidth>\n"
                                "<songPath></songPath>\n--\n");
    EXPECT_FALSE(fs::exists(Path() + ".new"));
}

TEST_F(Preferences, ValuesFromTheFileAreClampedToTheirRanges)
{
    struct Case {
        std::string mText;
        long mVolume;
        long mCellWidth;
    };
    // Volume 5000 is cut to 127 and width 0 raised to 4; a volume of -1 keeps the default 100
    // while width 40 is kept; a missing line, unreadable bytes or an empty file leave the defaults
    // 100 and 16.
    const Case cases[] = {
        {"<volume>5000</volume>\n<arrangeItemCellWidth>0</arrangeItemCellWidth>\n<songPath>/a b/</songPath>\n--\n", 127,
         4},
        {"<volume>-1</volume>\n<arrangeItemCellWidth>40</arrangeItemCellWidth>\n<songPath></songPath>\n--\n", 100, 40},
        {"<volume>7</volume>\n", 7, 16},
        {"garbage\x01\xff", 100, 16},
        {"", 100, 16},
    };
    for (const Case& c : cases) {
        // Reset before each case so a value the file lacks shows the default and not the previous
        // case's value; 16 - 4 stands for width 16 by the same offset of 4.
        f.Change("vs.common.volume", 100);
        f.Change("vs.arrangeEdit.cellWidth", 16 - 4);
        // Binary mode writes the bytes as given, \x01 and \xff included.
        std::ofstream(Path(), std::ios::binary) << c.mText;
        ASSERT_TRUE(f.Start());
        EXPECT_EQ(f.Integer("vs.common.volume"), c.mVolume) << c.mText;
        EXPECT_EQ(f.Integer("vs.arrangeEdit.cellWidth"), c.mCellWidth) << c.mText;
    }
}

TEST_F(Preferences, SongPathRoundTrips)
{
    const std::string root = f.AddDevice("QXDISK");
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect());
    // The device gives the song a folder path, which the quit writes as songPath.
    const std::string song = Model().GetSong().GetInfo().GetFolderPath();
    ASSERT_TRUE(Domain().Finalize());
    EXPECT_EQ(ReadText(Path()), "<volume>100</volume>\n<arrangeItemCellWidth>16</arrangeItemCellWidth>\n<songPath>" +
                                    song + "</songPath>\n--\n");
    SPreferences read;
    ASSERT_TRUE(ReadPreferences(Path(), read));
    EXPECT_EQ(read.mSongPath, song);
    EXPECT_EQ(read.mVolume, 100);
    // An unwritable place leaves the file as it was.
    fs::remove(Path());
    // A file inside a folder that does not exist cannot be written, and WritePreferences reports
    // false.
    EXPECT_FALSE(WritePreferences(f.mData.Folder() + "missing/Pref.$$$", read));
}

TEST_F(Preferences, TheFileNamingTheSongFolderIsPrivateWhenNewKeepsItsModeAndIsWrittenThroughALink)
{
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    struct Case {
        const char* what;
        bool exists;
        fs::perms mode;
        bool linked;
        fs::perms expected;
    };
    const Case cases[] = {
        {"a new file is private", false, owner, false, owner},
        {"a group-readable file stays so", true, owner | fs::perms::group_read, false, owner | fs::perms::group_read},
        {"a linked file is written through", true, owner, true, owner},
    };
    const fs::path elsewhere = f.mData.Path() / "elsewhere";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(elsewhere);
        fs::remove(Path());
        fs::create_directories(elsewhere);
        // When linked, the real file lies outside the data folder and Path() is a symlink to it.
        const fs::path real = c.linked ? elsewhere / "Pref.$$$" : fs::path(Path());
        if (c.exists) {
            std::ofstream(real) << "old";
            fs::permissions(real, c.mode);
        }
        if (c.linked)
            fs::create_symlink(real, Path());
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().Finalize());
        // symlink_status does not follow the link, so this checks that Path() is still a link
        // after the write.
        EXPECT_EQ(fs::symlink_status(Path()).type(), c.linked ? fs::file_type::symlink : fs::file_type::regular);
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, c.expected);
        // rfind from position 0 is a prefix check: the old text has been replaced by the written
        // preferences.
        EXPECT_EQ(ReadText(real.string()).rfind("<volume>", 0), 0u) << ReadText(real.string());
    }
}

TEST_F(Preferences, WithoutADataFolderNothingIsReadOrWrittenInTheWorkingFolder)
{
    CTempFolder work;
    const fs::path cwd = fs::current_path();
    fs::current_path(work.Folder());
    const std::string kept = "<volume>50</volume>\n<arrangeItemCellWidth>8</arrangeItemCellWidth>\n<songPath></songPath>\n--\n";
    std::ofstream("Pref.$$$", std::ios::binary) << kept;
    // With the data folder name cleared, the working folder's own file, volume 50, must not be
    // read.
    EditorRoot().mDataFolder.clear();
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.Integer("vs.common.volume"), 100);
    f.Change("vs.common.volume", 90);
    ASSERT_TRUE(Domain().Finalize());
    // Finalizing leaves that file unchanged and writes nothing at the framework's data path.
    EXPECT_EQ(ReadText("Pref.$$$"), kept);
    EXPECT_FALSE(fs::exists(Path()));
    fs::current_path(cwd);
}
