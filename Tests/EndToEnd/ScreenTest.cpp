// The program's look: the main window at start compared with its committed reference, every
// modal panel opened and closed, the alert of a song that does not read on a damaged card, and the
// note of a kit write that leaves a tone waiting for room, in English and in Japanese. With QX_UPDATE_SCREENS set to a folder, the shots taken are copied
// there under the references' names, so that a change of layout meant is recorded by running
// these tests once; the manuals are set with them.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/EndToEnd/SyscallHold.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace EndToEnd;
using ProgramRun::DifferingPixels;
using ProgramRun::ImageSize;

// Pixels whose colour moves by more than the fuzz count as changed; a moved or missing control
// changes many hundreds (a button blanked out: 700), the antialiasing of a text drawn on another
// machine far fewer.
const char* const kFuzz = "15%";
constexpr long kMostChangedPixels = 300;

const fs::path kReferences = fs::path(QX_FIXTURES_DIR) / "Screens";

// The timeline's zoom buttons, at their centres on the main panel.
constexpr SPoint kArrangeZoomOut{353, 637};
constexpr SPoint kArrangeZoomIn{454, 637};

struct SLanguage {
    const char* suffix;
    const char* variable;
};
const SLanguage kLanguages[] = {{"en", "LANGUAGE=en"}, {"ja", "LANGUAGE=ja"}};

class ScreenTest : public CEndToEndTest {
protected:
    // A settled shot, copied under the reference's name when asked to.
    fs::path SettledShot(const std::string& window, const std::string& name)
    {
        const fs::path shot = CEndToEndTest::SettledShot(window, name);
        if (const char* update = std::getenv("QX_UPDATE_SCREENS"); update && *update)
            fs::copy_file(shot, fs::path(update) / shot.filename(), fs::copy_options::overwrite_existing);
        return shot;
    }

    // The main window at start without a card, once the alert that says so is answered.
    std::string MainWithoutCard(const SLanguage& language)
    {
        mPid = StartWithoutCard({language.variable});
        const std::string main = mProgram->WaitForWindow("^QX-410TR Rhythm Editor$", 90.0);
        if (main.empty())
            return main;
        const std::string alert = WaitForAlert();
        EXPECT_FALSE(alert.empty()) << "without a card the program says so";
        if (!alert.empty()) {
            mProgram->Keys(alert, "Return");
            EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + alert).empty(); }));
        }
        ParkPointer();
        return MainWindow();
    }
    // A settled shot of the window compared with the reference of that name.
    // A window just mapped can show what lay under it until the toolkit draws it, and on a busy
    // machine two shots in a row may both catch it so: a shot unlike the reference is taken again
    // for a while, and only the last one counts.
    void ExpectLooksLikeItsReference(const std::string& window, const std::string& name)
    {
        const fs::path reference = kReferences / (name + ".png");
        ASSERT_TRUE(fs::exists(reference)) << "no reference " << reference << "; make it with QX_UPDATE_SCREENS";
        const fs::path diff = mProgram->Root() / (name + "-diff.png");
        fs::path shot;
        long changed = -1;
        WaitUntil(
            [&] {
                shot = SettledShot(window, name);
                changed = ImageSize(shot) == ImageSize(reference) ? DifferingPixels(reference, shot, kFuzz, diff) : -1;
                return changed >= 0 && changed <= kMostChangedPixels;
            },
            20.0);
        ASSERT_EQ(ImageSize(shot), ImageSize(reference)) << "the window's size changed";
        EXPECT_GE(changed, 0);
        // Kept beside ctest's records of the run: the program's folder goes with the test, and
        // under run-tests.sh so does everything in the test's temporary folder.
        const fs::path kept = fs::path(QX_BINARY_DIR) / "Testing" / "Temporary" / (name + "-diff.png");
        EXPECT_LE(changed, kMostChangedPixels) << "the layout changed; the differences are marked in " << kept;
        if (::testing::Test::HasFailure()) {
            fs::create_directories(kept.parent_path());
            fs::copy_file(diff, kept, fs::copy_options::overwrite_existing);
        }
    }
};

TEST_F(ScreenTest, TheMainWindowAtStartLooksLikeItsReference)
{
    for (const SLanguage& language : kLanguages) {
        SCOPED_TRACE(language.suffix);
        const std::string main = MainWithoutCard(language);
        ASSERT_FALSE(main.empty()) << "the main window";
        ASSERT_NO_FATAL_FAILURE(ExpectLooksLikeItsReference(main, std::string("main-") + language.suffix));
        // Nothing was edited: the program quits without a question.
        mProgram->Keys(main, "ctrl+q");
        EXPECT_EQ(mProgram->Wait(mPid), 0);
    }
}

TEST_F(ScreenTest, EveryModalPanelOpensFromItsButtonAndCancelClosesIt)
{
    // A window manager and a task switcher show each window's title: what it is for.
    struct SPanel {
        const char* name;
        SPoint button;
        const char* title[2];
    };
    const SPanel panels[] = {
        {"readSong", kReadSong, {"Read a song", "ソングの読み込み"}},
        {"writePattern", kWritePattern, {"Write the pattern into a slot", "パターンをスロットに書き込む"}},
        {"writeArrange", kWriteArrange, {"Write the arrangement into a slot", "アレンジをスロットに書き込む"}},
        {"writeDrumKit", kWriteDrumKit, {"Write the drum kit into a slot", "ドラムキットをスロットに書き込む"}},
        {"toneCopy", kToneCopy, {"Copy a tone from another kit", "ほかのキットからトーンをコピー"}}};
    for (const SLanguage& language : kLanguages) {
        const int japanese = std::string(language.suffix) == "ja" ? 1 : 0;
        SCOPED_TRACE(language.suffix);
        const pid_t pid = StartOnCard({language.variable});
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
        ParkPointer();
        SettledShot(main, std::string("main-card-") + language.suffix);
        for (const SPanel& panel : panels) {
            SCOPED_TRACE(panel.name);
            ClickMain(main, panel.button);
            const std::string window = WaitForPanel(panel.title[japanese]);
            ASSERT_FALSE(window.empty()) << "the panel opens, titled \"" << panel.title[japanese]
                                         << "\"; windows: " << WindowList();
            ParkPointer();
            SettledShot(window, std::string(panel.name) + "-" + language.suffix);
            ClickPanel(window, kPanelCancel);
            ASSERT_TRUE(mProgram->WaitForWindowGone("^" + std::string(panel.title[japanese]) + "$")) << "Cancel closes it";
        }
        // The timeline zoomed in twice, where the manual shows its one-bar steps whole; zoomed
        // out again after, as the zoom is kept for the next start.
        const std::string card = std::string("main-card-") + language.suffix;
        const std::string zoomed = std::string("main-card-zoom-") + language.suffix;
        for (int click = 0; click < 2; ++click)
            ClickMain(main, kArrangeZoomIn);
        EXPECT_GT(DifferingPixels(SettledShot(main, zoomed), mProgram->Root() / (card + ".png"), "0%",
                                  mProgram->Root() / "zoom-diff.png"),
                  0)
            << "the bars widen";
        for (int click = 0; click < 2; ++click)
            ClickMain(main, kArrangeZoomOut);
        ::kill(pid, SIGKILL);
        mProgram->Wait(pid);
    }
}

// A song folder the card answers with I/O errors, as the kernel's FAT driver answers a folder whose
// cluster chain a card pulled while the folder grew left running into a free cluster: reading the
// song says that the card is damaged and how to check it, naming the file as any unreadable one
// is named, at Read Song and where CONNECT reads the card's current song. strace, attached to the
// running program, fails every open of the folder and of each file in it with EIO.
TEST_F(ScreenTest, ASongFolderTheCardAnswersWithIOErrorsIsToldAsADamagedCard)
{
    QX_NEED_TOOLS("strace");
    // The list goes by name: "ABC" (SONG0003) first; "ANOTHER" (SONG0002) is the card's current song.
    const std::string song = SongFolder(mCard, "SONG0003.QX0").string();
    std::vector<std::string> paths = {song, song + "/"};
    for (const auto& entry : fs::directory_iterator(SongFolder(mOriginal, "SONG0003.QX0")))
        paths.push_back(song + "/" + entry.path().filename().string());
    const std::string readSong[2] = {"Read a song", "ソングの読み込み"};
    for (const SLanguage& language : kLanguages) {
        const int japanese = std::string(language.suffix) == "ja" ? 1 : 0;
        SCOPED_TRACE(language.suffix);
        mPid = StartOnCard({language.variable});
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
        ParkPointer();

        // The list opens while the card still answers; the song is read once it no longer does.
        const std::string panel = OpenPanel(main, kReadSong, readSong[japanese]);
        ASSERT_FALSE(panel.empty()) << "the song list opens; windows: " << WindowList();
        StTrace failing(mPid, "openat", paths, mProgram->Root() / "damaged.strace", "openat:error=EIO");
        ASSERT_TRUE(failing.IsAttached()) << "strace attached to the program";
        ClickPanel(panel, kPanelFirstRow);
        ClickPanel(panel, kPanelOk);
        std::string alert = WaitForAlert(60.0, 400);
        ASSERT_FALSE(alert.empty()) << "the song's read is told; windows: " << WindowList();
        ASSERT_NO_FATAL_FAILURE(ExpectLooksLikeItsReference(alert, std::string("readDamaged-") + language.suffix));
        mProgram->Keys(alert, "Return");
        ASSERT_TRUE(WaitForGone(alert));

        // The card pulled and put back with that song as its current one, and connected again.
        ASSERT_NO_FATAL_FAILURE(PullCard(main));
        ASSERT_NO_FATAL_FAILURE(PutCardBackAndConnect(main, "0003"));
        alert = WaitForAlert(60.0, 400);
        ASSERT_FALSE(alert.empty()) << "the current song's read is told; windows: " << WindowList();
        ASSERT_NO_FATAL_FAILURE(ExpectLooksLikeItsReference(alert, std::string("connectDamaged-") + language.suffix));
        mProgram->Keys(alert, "Return");
        ASSERT_TRUE(WaitForGone(alert));

        failing.Detach();
        const std::vector<std::string> opens = failing.Calls("openat");
        EXPECT_TRUE(std::any_of(opens.begin(), opens.end(), [](const std::string& line) { return line.find("(INJECTED)") != std::string::npos; }))
            << "no open was failed; the program's opens: " << ReadBytes(failing.Log());
        Quit(*mProgram, main, mPid);
    }
}


// A tone that a stopped clean-up left under its hidden name, for a slot that a kit of the current
// song plays, on a card without room for a second copy of it: the kit written through the panel
// stands, and a note then says that the tone waits for room and the kit plays silence in its place,
// naming the tone file. The song's second kit plays SOUND005.QX0; the working kit, a preset one,
// plays no song tone. SOUND009.QX0, which no kit plays, goes first, since the write's clean-up
// would free its room; the card is then filled to a page less than the tone's room.
TEST_F(ScreenTest, AKitWriteThatLeavesAToneWaitingForRoomSaysSoInANote)
{
    const std::string song = SongFolder(mCard, "SONG0002.QX0").string();
    const std::string writeKit[2] = {"Write the drum kit into a slot", "ドラムキットをスロットに書き込む"};
    const std::string prepare =
        "cd \"$0\" && mv SOUND005.QX0 .qx-gone-005-AAAAAA && rm -f SOUND009.QX0 && b=$(stat -f -c %S .) && "
        "t=$(stat -c %s .qx-gone-005-AAAAAA) && a=$(stat -f -c %a .) && "
        "head -c $(( (a - (t + b - 1) / b + 1) * b )) /dev/zero > ../../../filler";
    for (const SLanguage& language : kLanguages) {
        const int japanese = std::string(language.suffix) == "ja" ? 1 : 0;
        SCOPED_TRACE(language.suffix);
        mPid = StartOnCard({language.variable});
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
        ParkPointer();
        std::string output;
        ASSERT_EQ(OnCard("sh -c " + Quoted(prepare) + " " + Quoted(song), &output), 0) << output;

        const std::string panel = OpenPanel(main, kWriteDrumKit, writeKit[japanese]);
        ASSERT_FALSE(panel.empty()) << "the kit's write panel opens; windows: " << WindowList();
        ClickPanel(panel, kPanelFirstRow);
        ClickPanel(panel, kPanelOk);
        const std::string note = WaitForAlert(60.0, 400);
        ASSERT_FALSE(note.empty()) << "the tone left waiting is told; windows: " << WindowList();
        ASSERT_NO_FATAL_FAILURE(ExpectLooksLikeItsReference(note, std::string("kitToneWaits-") + language.suffix));
        mProgram->Keys(note, "Return");
        ASSERT_TRUE(WaitForGone(note));
        EXPECT_EQ(OnCard("sh -c " + Quoted("test -s \"$0\"/.qx-gone-005-AAAAAA && ! test -e \"$0\"/SOUND005.QX0") + " " +
                             Quoted(song),
                         &output),
                  0)
            << "the tone waits aside, whole; " << output;
        Quit(*mProgram, main, mPid);
    }
}

} // namespace
