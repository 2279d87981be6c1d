/*
 * Tests for UPreference, a global settings store that holds text made of "[Section]" heading lines
 * followed by "Name = value, value" lines. Because the store is static, each test clears it and
 * works in its own temporary folder. Tests build text with SeekTag and the SetParam calls, compare
 * Data() with exact bytes, and round-trip through SaveFile and LoadFile. SeekTag selects the
 * section that later Get, Set and Delete calls act on. After a load, or when a StPreference scope
 * opens, no section is selected until SeekTag is called.
 */
#include "GE/LibLinux/Utility/UPreference.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, because the failed stream yields no
// characters.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Binary mode keeps every \r and \n as given. The temporary stream is flushed and closed at the
// end of the statement.
void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class PreferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store outlives each test, so whatever an earlier test left must be dropped first.
        UPreference::CleanUp();
        // The process id and test name make the folder unique, so concurrent runs and other tests
        // never share files.
        mFolder = fs::temp_directory_path() / ("qx-pref-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything a crashed earlier run left behind before the folder is made fresh.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override
    {
        // Clearing again keeps text from this test out of any test that runs later.
        UPreference::CleanUp();
        fs::remove_all(mFolder);
    }
    // Loads the bytes as the settings text.
    void Load(const std::string& bytes)
    {
        WriteBytes(mFolder / "in", bytes);
        // A failing ASSERT in a void helper returns only from Load; the calling test goes on.
        ASSERT_EQ(UPreference::LoadFile(GT::FSSpec{(mFolder / "in").string()}), 0);
    }
    fs::path mFolder;
};

// New parameters go directly below their heading, so the three set in the order VRefNum, ParID,
// Name read back reversed. Each newly created section ends with a blank line.
const std::string kExample = "[Default Location SMF]\r\n"
                             "Name = song.mid\r\n"
                             "ParID = 12345\r\n"
                             "VRefNum = -100\r\n"
                             "\r\n"
                             "[General Settings]\r\n"
                             "Preference Version = 1\r\n"
                             "\r\n";

TEST_F(PreferenceTest, TheFirstRunExampleIsBuiltAndRoundTripsByteForByte)
{
    // As the program writes it: remembered folder first, then the version at quit.
    ASSERT_TRUE(UPreference::SeekTag("Default Location SMF", true));
    ASSERT_TRUE(UPreference::SetParamValue("VRefNum", -100, 0));
    ASSERT_TRUE(UPreference::SetParamValue("ParID", 12345, 0));
    const std::string name = "song.mid";
    ASSERT_TRUE(UPreference::SetParamString("Name", &name, 0));
    ASSERT_TRUE(UPreference::SeekTag("General Settings", true));
    ASSERT_TRUE(UPreference::SetParamValue("Preference Version", 1, 0));
    EXPECT_EQ(UPreference::Data(), kExample);

    // Saving, reloading and setting the version to the value it already has must leave Data
    // unchanged, so the second save reproduces kExample exactly.
    const GT::FSSpec file{(mFolder / "prefs").string()};
    ASSERT_EQ(UPreference::SaveFile(file, 0, 0), 0);
    UPreference::CleanUp();
    ASSERT_EQ(UPreference::LoadFile(file), 0);
    ASSERT_TRUE(UPreference::SeekTag("General Settings", true));
    ASSERT_TRUE(UPreference::SetParamValue("Preference Version", 1, 0));
    // With false, SeekTag only finds an existing section and creates none.
    ASSERT_TRUE(UPreference::SeekTag("Default Location SMF", false));
    EXPECT_EQ(UPreference::GetParamValue("ParID", 0, 0), 12345);
    EXPECT_EQ(UPreference::GetParamValue("VRefNum", 0, 0), -100);
    EXPECT_EQ(UPreference::GetParamString("Name", nullptr, 0), "song.mid");
    ASSERT_EQ(UPreference::SaveFile(file, 0, 0), 0);
    EXPECT_EQ(ReadBytes(file.mPath), kExample);
}

TEST_F(PreferenceTest, LineEndsOfEveryKindAreReadAndAddedLinesEndInCrLf)
{
    struct Case {
        const char* what;
        std::string file;
        std::string afterAdding;
    };
    // Existing lines keep their own line ends, whatever kind they are. Only the inserted "Z = 9"
    // line ends in \r\n, and an unterminated last line stays unterminated.
    const Case cases[] = {
        {"CR only", "[A]\rX = 1\r[B]\rY = 2\r", "[A]\rZ = 9\r\nX = 1\r[B]\rY = 2\r"},
        {"LF only", "[A]\nX = 1\n[B]\nY = 2\n", "[A]\nZ = 9\r\nX = 1\n[B]\nY = 2\n"},
        {"CR LF", "[A]\r\nX = 1\r\n[B]\r\nY = 2\r\n", "[A]\r\nZ = 9\r\nX = 1\r\n[B]\r\nY = 2\r\n"},
        {"unterminated", "[A]\r\nX = 1\r\n[B]\r\nY = 2", "[A]\r\nZ = 9\r\nX = 1\r\n[B]\r\nY = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty store.
        UPreference::CleanUp();
        Load(c.file);
        ASSERT_TRUE(UPreference::SeekTag("B", false));
        EXPECT_EQ(UPreference::GetParamValue("Y", 0, 0), 2);
        // A lookup only searches the selected section, so while B is selected X is not found and
        // the default 0 comes back.
        EXPECT_EQ(UPreference::GetParamValue("X", 0, 0), 0) << "X belongs to section A";
        ASSERT_TRUE(UPreference::SeekTag("A", false));
        EXPECT_EQ(UPreference::GetParamValue("X", 0, 0), 1);
        ASSERT_TRUE(UPreference::SetParamValue("Z", 9, 0));
        EXPECT_EQ(UPreference::Data(), c.afterAdding);
    }
}

TEST_F(PreferenceTest, SectionsAddedAfterAnUnterminatedLastLineStartALineOfTheirOwn)
{
    // The last line has no line end, so creating "[New]" first ends "X = 1" with \r\n. It then
    // appends the heading, "V = 5" and the blank line that closes a new section.
    Load("[A]\r\nX = 1");
    ASSERT_TRUE(UPreference::SeekTag("New", true));
    ASSERT_TRUE(UPreference::SetParamValue("V", 5, 0));
    EXPECT_EQ(UPreference::Data(), "[A]\r\nX = 1\r\n[New]\r\nV = 5\r\n\r\n");
    ASSERT_TRUE(UPreference::SeekTag("A", false));
    EXPECT_EQ(UPreference::GetParamValue("X", 0, 0), 1);

    // A heading on the unterminated last line: its first parameter goes on the next line.
    UPreference::CleanUp();
    Load("[A]");
    // The heading already exists, so no section and no blank line are added. Only the missing \r\n
    // after "[A]" is written before "V = 5".
    ASSERT_TRUE(UPreference::SeekTag("A", true));
    ASSERT_TRUE(UPreference::SetParamValue("V", 5, 0));
    EXPECT_EQ(UPreference::Data(), "[A]\r\nV = 5\r\n");
}

TEST_F(PreferenceTest, AHeadingInsideAValueIsNoHeading)
{
    // The "[B]" inside Note's value is not taken as a heading, so SeekTag lands on the real "[B]"
    // line and V reads 7.
    Load("[A]\r\nNote = see [B] below\r\n[B]\r\nV = 7\r\n");
    ASSERT_TRUE(UPreference::SeekTag("B", false));
    EXPECT_EQ(UPreference::GetParamValue("V", 0, 0), 7);
    ASSERT_TRUE(UPreference::SeekTag("A", false));
    EXPECT_EQ(UPreference::GetParamString("Note", nullptr, 0), "see [B] below");
    // A missing section with create false fails.
    EXPECT_FALSE(UPreference::SeekTag("C", false));
}

TEST_F(PreferenceTest, ValuesAreReadAroundBlanksAndWithTheirDefaults)
{
    // Blanks around names, around '=' and around each comma-separated value are dropped when
    // reading. Values are addressed by their index.
    Load("[S]\r\n  Name   =   abc  ,  def\r\nEmpty =\r\nNum = 12x\r\nBig = 99999999999999999999\r\n"
         "Hex = 0x10\r\nNeg = -42\r\nPlus = +3\r\nR = 1, 2\r\nCase = 1\r\n");
    ASSERT_TRUE(UPreference::SeekTag("S", false));
    const std::string fallback = "fallback";
    EXPECT_EQ(UPreference::GetParamString("Name", nullptr, 0), "abc");
    EXPECT_EQ(UPreference::GetParamString("Name", nullptr, 1), "def");
    // Index 2 is past Name's two values, so the given fallback comes back.
    EXPECT_EQ(UPreference::GetParamString("Name", &fallback, 2), "fallback");
    // An empty value holds no number, so the default 77 comes back. As a string, though, the
    // parameter exists and reads "" rather than the fallback. Only a missing parameter gives the
    // fallback.
    EXPECT_EQ(UPreference::GetParamValue("Empty", 77, 0), 77);
    EXPECT_EQ(UPreference::GetParamString("Empty", &fallback, 0), "");
    EXPECT_EQ(UPreference::GetParamString("Missing", &fallback, 0), "fallback");
    struct Number {
        const char* name;
        long expected;
    };
    // Trailing text ("12x"), overflow and hex are all rejected in favour of the default 5. A
    // leading '-' or '+' is accepted.
    for (const Number& n : {Number{"Num", 5}, Number{"Big", 5}, Number{"Hex", 5}, Number{"Neg", -42}, Number{"Plus", 3}})
        EXPECT_EQ(UPreference::GetParamValue(n.name, 5, 0), n.expected) << n.name;

    // "R = 1, 2" gives top and left. Bottom and right have no value of their own and take 30 and
    // 40 from the defaults, one value at a time.
    const UPreference::SRect defaults{10, 20, 30, 40};
    UPreference::SRect rect;
    UPreference::GetParamRect("R", rect, &defaults, 0);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.left, 2);
    EXPECT_EQ(rect.bottom, 30);
    EXPECT_EQ(rect.right, 40);

    // Other capitals are another name: not found, and creating adds a second line.
    EXPECT_EQ(UPreference::GetParamValue("case", -1, 0), -1);
    // Creating "case" adds a separate line, so both spellings keep their own values.
    ASSERT_TRUE(UPreference::SetParamValue("case", 2, 0));
    EXPECT_EQ(UPreference::GetParamValue("Case", 0, 0), 1);
    EXPECT_EQ(UPreference::GetParamValue("case", 0, 0), 2);
}

TEST_F(PreferenceTest, ValuesAreWrittenInPlaceWithMissingSeparatorsAdded)
{
    // With nothing loaded, creating the section starts the text from nothing.
    ASSERT_TRUE(UPreference::SeekTag("S", true));
    ASSERT_TRUE(UPreference::SetParamValue("Pt", 10, 0));
    // Index 1 appends ", 20" after the existing value.
    ASSERT_TRUE(UPreference::SetParamValue("Pt", 20, 1));
    EXPECT_EQ(UPreference::Data(), "[S]\r\nPt = 10, 20\r\n\r\n");
    // Index 3 when only two values exist pads with an empty value, giving "10, 20, , -5".
    ASSERT_TRUE(UPreference::SetParamValue("Pt", -5, 3));
    EXPECT_EQ(UPreference::Data(), "[S]\r\nPt = 10, 20, , -5\r\n\r\n");
    const std::string empty;
    // An empty string blanks only index 0. The separators and the other values stay.
    ASSERT_TRUE(UPreference::SetParamString("Pt", &empty, 0));
    EXPECT_EQ(UPreference::Data(), "[S]\r\nPt = , 20, , -5\r\n\r\n");
    ASSERT_TRUE(UPreference::SetParamValue("One", 1, 0));
    // "One" is a new parameter, so it goes above Pt, directly below the heading. Index 2 pads
    // index 1 empty.
    ASSERT_TRUE(UPreference::SetParamValue("One", 3, 2));
    EXPECT_EQ(UPreference::Data(), "[S]\r\nOne = 1, , 3\r\nPt = , 20, , -5\r\n\r\n");

    const UPreference::SPoint point{-3, 300};
    ASSERT_TRUE(UPreference::SetParamPoint("P", point, 0));
    UPreference::SPoint read;
    // A point written as v then h reads back with both fields intact, including the negative one.
    UPreference::GetParamPoint("P", read, nullptr, 0);
    EXPECT_EQ(read.v, -3);
    EXPECT_EQ(read.h, 300);

    // Line ends would split the line; they are refused and nothing changes.
    const std::string before = UPreference::Data();
    // Written as it is, this value would end the line and start an "[Evil]" section of its own.
    const std::string broken = "a\r\n[Evil]\r\nX = 1";
    EXPECT_FALSE(UPreference::SetParamString("Pt", &broken, 0));
    EXPECT_FALSE(UPreference::SetParamString("New", &broken, 0));
    // Names and section names with a line end are refused in the same way.
    EXPECT_FALSE(UPreference::SetParamValue("Bad\nName", 1, 0));
    EXPECT_FALSE(UPreference::SeekTag("Bad\rTag", true));
    EXPECT_EQ(UPreference::Data(), before);
}

TEST_F(PreferenceTest, LongTextsReadBackAsTheirFirst255Bytes)
{
    // The value is 300 bytes long, but reading returns only its first 255.
    Load("[S]\r\nLong = " + std::string(300, 'x') + "\r\n");
    ASSERT_TRUE(UPreference::SeekTag("S", false));
    EXPECT_EQ(UPreference::GetParamString("Long", nullptr, 0), std::string(255, 'x'));
}

TEST_F(PreferenceTest, DeletingSectionsParametersAndValues)
{
    Load("[A]\r\nX = 1, 2, 3\r\nY = 4\r\n[B]\r\nZ = 5\r\n");
    ASSERT_TRUE(UPreference::SeekTag("A", false));
    // DeleteValue works on the parameter selected by SeekParam. Removing index 1 of "1, 2, 3" also
    // removes one separator, giving "1, 3".
    ASSERT_TRUE(UPreference::SeekParam("X", false));
    UPreference::DeleteValue(1);
    EXPECT_EQ(UPreference::Data(), "[A]\r\nX = 1, 3\r\nY = 4\r\n[B]\r\nZ = 5\r\n");
    // DeleteParam removes the whole line, including its line end.
    UPreference::DeleteParam("Y");
    EXPECT_EQ(UPreference::Data(), "[A]\r\nX = 1, 3\r\n[B]\r\nZ = 5\r\n");
    // A section is looked for from the current position on.
    UPreference::SeekTag("A", false);
    UPreference::DeleteTag("B");
    EXPECT_EQ(UPreference::Data(), "[A]\r\nX = 1, 3\r\n");
}

TEST_F(PreferenceTest, FilesOverOneMebibyteAreNotLoaded)
{
    const fs::path big = mFolder / "big";
    // 2 << 20 is 2 MiB of spaces, well over the limit. The whole load fails even though a valid
    // section comes first, and no text is kept.
    WriteBytes(big, "[General Settings]\r\nPreference Version = 3\r\n" + std::string(2 << 20, ' '));
    EXPECT_EQ(UPreference::LoadFile(GT::FSSpec{big.string()}), UPreference::kFailed);
    EXPECT_FALSE(UPreference::HasData());
    EXPECT_FALSE(UPreference::SeekTag("General Settings", false));
}

TEST_F(PreferenceTest, SavingWithoutTextWritesAnEmptyFile)
{
    const GT::FSSpec file{(mFolder / "prefs").string()};
    // With no text in the store, saving truncates the existing file instead of leaving "old" in
    // place.
    WriteBytes(file.mPath, "old");
    ASSERT_EQ(UPreference::SaveFile(file, 0, 0), 0);
    EXPECT_EQ(ReadBytes(file.mPath), "");
}

TEST_F(PreferenceTest, SavingKeepsTheFilesModeAndWritesThroughALink)
{
    struct Case {
        const char* what;
        bool exists;
        fs::perms mode;
        bool linked;
        fs::perms expected;
    };
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    const Case cases[] = {
        {"a private file stays private", true, owner, false, owner},
        {"a group-readable file stays so", true, owner | fs::perms::group_read, false, owner | fs::perms::group_read},
        {"a new file is private", false, owner, false, owner},
        {"a linked private file", true, owner, true, owner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UPreference::CleanUp();
        // The real file sits in a folder of its own, so the entry count at the end sees only that
        // folder.
        const fs::path real = mFolder / "elsewhere" / "prefs";
        fs::remove_all(mFolder / "elsewhere");
        fs::create_directories(real.parent_path());
        const fs::path named = c.linked ? mFolder / "link" : real;
        // Removes the link made by the previous case.
        fs::remove(mFolder / "link");
        if (c.linked) {
            fs::create_symlink(real, named);
        }
        if (c.exists) {
            WriteBytes(real, "old");
            fs::permissions(real, c.mode);
        }
        ASSERT_TRUE(UPreference::SeekTag("General Settings", true));
        ASSERT_EQ(UPreference::SaveFile(GT::FSSpec{named.string()}, 0, 0), 0);
        // symlink_status inspects the link itself. A linked name must still be a link afterwards,
        // with the text written to its target.
        EXPECT_EQ(fs::symlink_status(named).type(), c.linked ? fs::file_type::symlink : fs::file_type::regular);
        // Only the permission bits are compared; other flags are masked away.
        EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, c.expected);
        EXPECT_NE(ReadBytes(real).find("[General Settings]"), std::string::npos);
        // Exactly one entry means no temporary file is left beside the target.
        EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
    }
}

TEST_F(PreferenceTest, AFailedSaveKeepsTheOldFileWhole)
{
    const GT::FSSpec file{(mFolder / "prefs").string()};
    WriteBytes(file.mPath, kExample);
    ASSERT_TRUE(UPreference::SeekTag("General Settings", true));
    // The 200-byte filler makes the new text larger than the 64-byte limit set below.
    const std::string filler(200, 'z');
    ASSERT_TRUE(UPreference::SetParamString("Filler", &filler, 0));

    // A file size limit below the new text makes the write fail part way, as a full disk does.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, going past the size limit becomes a failed write rather than killing
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = UPreference::SaveFile(file, 0, 0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, UPreference::kFailed);
    // The old bytes must survive whole after the failed save.
    EXPECT_EQ(ReadBytes(file.mPath), kExample);
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder), fs::directory_iterator()), 1) << "no temporary left";

    // A folder that cannot be had is an error, not success.
    EXPECT_EQ(UPreference::SaveFile(GT::FSSpec{(mFolder / "missing" / "prefs").string()}, 0, 0), UPreference::kFailed);
}

TEST_F(PreferenceTest, TheScopeLoadsAndSavesInTheConfigFolderOnlyWhenItIsAbsolute)
{
    // The value is copied into a string because later setenv calls can invalidate the returned
    // pointer.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = oldConfig ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
    {
        // The scope loads the named file from the config folder when it opens and saves it there
        // when it closes, as the file read after the block shows.
        StPreference scope("Test Prefs", 0, 0);
        ASSERT_TRUE(UPreference::SeekTag("General Settings", true));
        ASSERT_TRUE(UPreference::SetParamValue("Preference Version", 1, 0));
    }
    EXPECT_EQ(ReadBytes(mFolder / "config" / "Test Prefs"), "[General Settings]\r\nPreference Version = 1\r\n\r\n");
    {
        StPreference scope("Test Prefs", 0, 0);
        // Loading selects no section, so a read before SeekTag gets the default.
        EXPECT_EQ(UPreference::GetParamValue("Preference Version", 0, 0), 0) << "no section selected yet";
        ASSERT_TRUE(UPreference::SeekTag("General Settings", false));
        EXPECT_EQ(UPreference::GetParamValue("Preference Version", 0, 0), 1);
    }
    // A relative value is ignored: the folder is below the home folder, never the working one.
    ::setenv("XDG_CONFIG_HOME", "relative-config", 1);
    // A relative XDG_CONFIG_HOME is ignored, so the folder returned is still an absolute path.
    EXPECT_EQ(UPreference::PreferencesFolder().front(), '/');
    // The variable is put back as it was found, or removed if it was unset.
    if (oldConfig)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
