#pragma once
// The whole program as a musician drives it, nothing mocked: the built program with the build's
// script, a device folder made by the fixture tool on a tmpfs mounted in a mount namespace of the
// program's own (so that no other program on the machine sees the card, and the card goes with
// the program), the main window's controls clicked where the script places them.

#include "Tests/App/ProgramRun.h"
#include "Tests/General/RunCommand.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace EndToEnd {

namespace fs = std::filesystem;
using ProgramRun::Quoted;
using ProgramRun::ReadBytes;
using ProgramRun::RunCommand;
using ProgramRun::Shell;
using ProgramRun::WaitUntil;
using ProgramRun::WindowTitle;

// A window's place and size as xdotool reports them; a window it does not find keeps a place far
// off any screen and no size. display: a "DISPLAY=... " prefix for a screen other than the
// test's own.
struct SGeometry {
    int x = -100000, y = -100000, width = 0, height = 0;
};

inline SGeometry WindowGeometry(const std::string& window, const std::string& display = "")
{
    SGeometry g;
    std::istringstream shell(Shell(display + "xdotool getwindowgeometry --shell " + window));
    std::string line;
    while (std::getline(shell, line)) {
        if (line.rfind("X=", 0) == 0)
            g.x = std::atoi(line.c_str() + 2);
        if (line.rfind("Y=", 0) == 0)
            g.y = std::atoi(line.c_str() + 2);
        if (line.rfind("WIDTH=", 0) == 0)
            g.width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0)
            g.height = std::atoi(line.c_str() + 7);
    }
    return g;
}

// The main panel's content size in the script; the window adds the menu bar above it.
constexpr int kMainWidth = 1280;
constexpr int kMainHeight = 660;

// The step grid as the script lays it out at its first zoom: step k (from 1) of the first
// measure at 1/16, and the drum rows from the top.
constexpr int kGridStepLeft = 113;
constexpr int kGridStepWidth = 20;
constexpr int kGridRowTop = 131;
constexpr int kGridRowHeight = 18;
inline const std::vector<int> kGridRowNotes = {41, 45, 48, 50, 56, 31, 51, 49, 46, 42, 38, 36};
// The two drum notes the tests write and import most: the grid's last two rows.
constexpr int kSnare = 38;
constexpr int kKick = 36;

struct SPoint {
    int x;
    int y;
};

// The centre of the cell of a note number at a tick (1/16 steps, 96 ticks a beat).
inline SPoint GridCell(int note, int tick)
{
    int row = 0;
    while (row < static_cast<int>(kGridRowNotes.size()) && kGridRowNotes[static_cast<std::size_t>(row)] != note)
        ++row;
    return {kGridStepLeft + kGridStepWidth * (tick / 24) + kGridStepWidth / 2, kGridRowTop + kGridRowHeight * row + kGridRowHeight / 2};
}

// Controls of the main panel, at their centres.
inline constexpr SPoint kConnect{67, 22};
inline constexpr SPoint kReadSong{178, 22};
inline constexpr SPoint kPatternPlay{28, 385};
inline constexpr SPoint kPatternStop{58, 385};
inline constexpr SPoint kImportSmf{520, 385};
inline constexpr SPoint kWritePattern{678, 385};
inline constexpr SPoint kWriteArrange{678, 637};
inline constexpr SPoint kToneLoad{916, 439};
inline constexpr SPoint kToneCopy{1014, 439};
inline constexpr SPoint kWriteDrumKit{1224, 439};
// The arrows that open the combos' menus.
inline constexpr SPoint kPatternBankArrow{134, 94};
inline constexpr SPoint kKitBankArrow{986, 94};
inline constexpr SPoint kKitArrow{1162, 94};
// In every modal panel: the list's first row, the row pitch, and the two buttons.
inline constexpr SPoint kPanelFirstRow{60, 69};
constexpr int kPanelRowHeight = 18;
inline constexpr SPoint kPanelCancel{280, 345};
inline constexpr SPoint kPanelOk{376, 345};

using QxTest::Python;

inline std::string Tool(const std::string& name)
{
    return Quoted((fs::path(QX_SOURCE_DIR) / "Tests" / name).string());
}

// The lines of song_patterns.py for a song folder, one a pattern: "slot 'name' ts measures notes".
inline std::vector<std::string> Patterns(const fs::path& song)
{
    std::string output;
    EXPECT_EQ(RunCommand(Python() + " " + Tool("EndToEnd/song_patterns.py") + " " + Quoted(song.string()), &output), 0)
        << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The red, green and blue (0..255) of one pixel of a picture.
struct SColor {
    int r = -1, g = -1, b = -1;
};
inline SColor Pixel(const fs::path& png, SPoint at)
{
    SColor color;
    const std::string text = Shell("convert " + Quoted(png.string()) + " -format '%[fx:int(255*p{" + std::to_string(at.x) +
                                   "," + std::to_string(at.y) + "}.r)] %[fx:int(255*p{" + std::to_string(at.x) + "," +
                                   std::to_string(at.y) + "}.g)] %[fx:int(255*p{" + std::to_string(at.x) + "," +
                                   std::to_string(at.y) + "}.b)]' info:");
    std::istringstream(text) >> color.r >> color.g >> color.b;
    return color;
}

// The titles of the visible windows, for a failure's message.
inline std::string WindowList()
{
    return Shell("xdotool search --onlyvisible --name . getwindowname %@");
}

// The session's default sink's monitor, which the program plays into.
inline std::string DefaultMonitor()
{
    std::istringstream info(Shell("pactl info"));
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("Default Sink: ", 0) == 0)
            return line.substr(14) + ".monitor";
    return "";
}

// The names of a song folder's tone files.
inline std::set<std::string> ToneFiles(const fs::path& song)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(song))
        if (entry.path().filename().string().rfind("SOUND", 0) == 0)
            names.insert(entry.path().filename().string());
    return names;
}

// The drum kit's "Key" field, which takes a note number typed, and its Unassign button, which
// takes the current note's tone off it.
inline constexpr SPoint kKitKey{930, 402};
inline constexpr SPoint kToneUnassign{1112, 439};

// The song files' offsets of a slot's bytes. ARRANGE2.QX0: the five arrangement records (16
// bytes each), then their map lists (50 maps of 12 bytes each). DRUMKIT.QX0: the five kit names
// (12 bytes and 4 the device keeps, each), then the note records (8 bytes each, 65 a kit, from
// note 24).
constexpr std::size_t kArrangeRecords = 64;
constexpr std::size_t kArrangeMaps = 144;
constexpr std::size_t kKitNames = 52;
constexpr std::size_t kKitNotes = 132;

// The bytes of a file with the given ranges (begin, size) blanked out.
inline std::string Outside(std::string bytes, const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    for (const auto& [begin, size] : ranges)
        if (begin + size <= bytes.size())
            bytes.replace(begin, size, size, '\0');
    return bytes;
}

// The notes whose records differ between two DRUMKIT.QX0 files, as "kit:note " (kits from 1).
inline std::string NotesDiffering(const std::string& kits, const std::string& before)
{
    std::string notes;
    for (std::size_t k = 0; k < 5; ++k)
        for (std::size_t n = 0; n < 65; ++n) {
            const std::size_t at = kKitNotes + 8 * (65 * k + n);
            if (at + 8 > kits.size() || at + 8 > before.size() || kits.compare(at, 8, before, at, 8) != 0)
                notes += std::to_string(k + 1) + ":" + std::to_string(24 + n) + " ";
        }
    return notes;
}

class CEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_TOOLS("xdotool", "import", "compare", "convert", "unshare", "nsenter", "sox", "parec", "pactl");
        QX_NEED_DISPLAY_FOR_PROGRAMS();
        mProgram = std::make_unique<ProgramRun::CProgram>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name(), QX_EDITOR_PROGRAM,
            fs::path(QX_BINARY_DIR) / "Script" / "QXE");
        // The main window at the screen's left edge, so that the test display shows all of it.
        fs::create_directories(mProgram->DataFolder());
        std::ofstream(mProgram->DataFolder() / "WindowPosition.txt") << "main\n0,30\n";
        mCard = mProgram->Root() / "QXCARD";
        fs::create_directories(mCard);
        mOriginal = mProgram->Root() / "original";
        std::string output;
        ASSERT_EQ(RunCommand(Python() + " " + Tool("General/Tools/make_device_folder.py") + " " + Quoted(mOriginal.string()), &output), 0)
            << output;
        if (RunCommand("unshare --mount --propagation private -- mount -t tmpfs -o size=1m qxprobe " + Quoted(mCard.string()),
                       &output) != 0)
            QX_NEED_MISSING("mounting a tmpfs in a mount namespace of its own is refused here: " << output);
    }
    void TearDown() override
    {
        if (HasFailure() && mProgram)
            mProgram->PrintLogs();
        mProgram.reset();
    }

    // The original device folder made anew as the rich card: songs "RICH ONE" (current) and
    // "RICH TWO", whose kits play song tones of their own.
    void MakeRichOriginal()
    {
        fs::remove_all(mOriginal);
        std::string output;
        ASSERT_EQ(RunCommand(Python() + " " + Tool("General/Tools/make_device_folder.py") + " " + Quoted(mOriginal.string()) +
                                 " --rich",
                             &output),
                  0)
            << output;
    }

    // Started on the card: the main window, connected.
    std::string StartConnected()
    {
        if (StartOnCard() <= 0)
            return "";
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ParkPointer();
        return main;
    }
    // A WAV of 0.3 s at that pitch, made by sox in the run's folder.
    fs::path Wav(const std::string& name, int hertz)
    {
        const fs::path wav = mProgram->Root() / name;
        std::string output;
        EXPECT_EQ(RunCommand("sox -n -r 44100 -b 16 -c 1 " + Quoted(wav.string()) + " synth 0.3 sine " +
                                 std::to_string(hertz) + " fade 0 0.3 0.25",
                             &output),
                  0)
            << output;
        return wav;
    }
    // Waits until a window of the program (an edit box, an alert) no longer shows.
    static bool WaitForGone(const std::string& window)
    {
        return WaitUntil([&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + window).empty(); });
    }
    // The current note of the drum kit, typed into its Key field.
    void ChooseNote(const std::string& main, int note)
    {
        const std::string box = ClickUntilShown(main, kKitKey, [&] { return WaitForEditBox(); });
        ASSERT_FALSE(box.empty()) << "the Key field's edit box; windows: " << WindowList();
        mProgram->Keys(box, "ctrl+a");
        mProgram->Type(box, std::to_string(note));
        mProgram->Keys(box, "Return");
        ASSERT_TRUE(WaitForGone(box));
    }
    // Starts the program on a fresh tmpfs holding a copy of the original device folder.
    pid_t StartOnCard(const std::vector<std::string>& environment = {})
    {
        mPid = mProgram->Start(environment,
                               {"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                                "mount -t tmpfs -o size=64m qxcard \"$0\" && cp -a \"$1\"/. \"$0\"/ && exec \"$2\"",
                                mCard.string(), mOriginal.string()});
        return mPid;
    }
    // Starts the program with no card anywhere.
    pid_t StartWithoutCard(const std::vector<std::string>& environment = {})
    {
        mPid = mProgram->Start(environment);
        return mPid;
    }

    // The card pulled while the program is connected to it: the program disconnects, and what
    // it says about it is answered.
    void PullCard(const std::string& main)
    {
        std::string output;
        ASSERT_EQ(OnCard("umount -l " + Quoted(mCard.string()), &output), 0) << output;
        ASSERT_TRUE(WaitUntil([&] { return WindowTitle(main) == "QX-410TR Rhythm Editor"; })) << "disconnected";
        if (const std::string alert = WaitForAlert(5.0); !alert.empty()) {
            mProgram->Keys(alert, "Return");
            ASSERT_TRUE(WaitForGone(alert));
        }
    }
    // A card put in where the pulled one was: a fresh tmpfs holding the original device folder,
    // with the song of that number ("0002") as its current song; then CONNECT.
    void PutCardBackAndConnect(const std::string& main, const std::string& currentSong)
    {
        std::string output;
        ASSERT_EQ(OnCard("sh -c " +
                             Quoted("mount -t tmpfs -o size=64m qxcard \"$0\" && cp -a \"$1\"/. \"$0\"/ && "
                                    "printf \"$2\" | dd of=\"$0\"/CORVAN/QX0/DISKINF2.QX0 bs=1 seek=48 conv=notrunc status=none") +
                             " " + Quoted(mCard.string()) + " " + Quoted(mOriginal.string()) + " " + Quoted(currentSong),
                         &output),
                  0)
            << output;
        ClickMain(main, kConnect);
        ASSERT_TRUE(WaitUntil([&] { return WindowTitle(main) == MainTitleOnCard(); })) << "connected again";
    }

    // A command run in the program's mount namespace, where the card is.
    int OnCard(const std::string& command, std::string* output)
    {
        return RunCommand("nsenter -t " + std::to_string(mPid) + " -m -- " + command, output);
    }
    fs::path SongFolder(const fs::path& root, const std::string& song) const
    {
        return root / "CORVAN" / "QX0" / song;
    }
    // A copy of the card at rest, outside the program's namespace: two copies in a row alike. The
    // program may be writing while a copy is taken, and a copy that meets a write is torn (a file
    // half written, or one step of a write without the next) or fails (cp lists a hidden copy that
    // the write renames away before cp reads it): that race is the copy's own, and is taken again.
    // A card that does not come to rest, or cannot be copied at all, fails the test.
    fs::path CopyOfCard(const std::string& name)
    {
        const fs::path copy = mProgram->Root() / name;
        const fs::path again = mProgram->Root() / (name + "-again");
        std::string unsettled;
        const bool atRest = WaitUntil([&] {
            std::string output;
            for (const fs::path& folder : {copy, again}) {
                fs::remove_all(folder);
                fs::create_directories(folder);
                if (OnCard("cp -a " + Quoted(mCard.string() + "/.") + " " + Quoted(folder.string()), &output) != 0) {
                    unsettled = "the copy failed: " + output;
                    return false;
                }
            }
            if (RunCommand("diff -r " + Quoted(copy.string()) + " " + Quoted(again.string()), &output) != 0) {
                unsettled = "two copies in a row differ: " + output;
                return false;
            }
            return true;
        });
        fs::remove_all(again);
        EXPECT_TRUE(atRest) << "a copy of the card at rest; " << unsettled;
        return copy;
    }

    std::string MainTitleOnCard() const { return "QX-410TR Rhythm Editor - " + mCard.string() + "/CORVAN/QX0/"; }

    // The main window: the largest visible window of the program's name.
    std::string MainWindow()
    {
        std::string best;
        long bestArea = 0;
        std::istringstream ids(Shell("xdotool search --onlyvisible --name '^QX-410TR Rhythm Editor'"));
        std::string id;
        while (ids >> id) {
            const auto [width, height] = Size(id);
            if (static_cast<long>(width) * height > bestArea && width >= kMainWidth - 100)
                best = id, bestArea = static_cast<long>(width) * height;
        }
        return best;
    }
    static std::pair<int, int> Size(const std::string& window)
    {
        const SGeometry g = WindowGeometry(window);
        return {g.width, g.height};
    }
    // A small window of the program's name that is not the main window: an alert or a question
    // (a message of several lines is taller than a question).
    std::string WaitForAlert(double seconds = 60.0, int maxHeight = 200)
    {
        std::string alert;
        WaitUntil(
            [&] {
                std::istringstream ids(Shell("xdotool search --onlyvisible --name '^QX-410TR Rhythm Editor$'"));
                std::string id;
                while (ids >> id)
                    if (Size(id).second < maxHeight)
                        return !(alert = id).empty();
                return false;
            },
            seconds);
        return alert;
    }
    // Ctrl+Q, and the quit question about unwritten edits answered so that the program quits.
    void QuitAnsweringTheQuestion(const std::string& main, pid_t pid)
    {
        mProgram->Keys(main, "ctrl+q");
        const std::string question = WaitForAlert();
        ASSERT_FALSE(question.empty()) << "the quit question";
        const auto [width, height] = Size(question);
        ClickPanel(question, {width / 4, height - 19});
        EXPECT_EQ(mProgram->Wait(pid), 0);
    }
    // Ctrl+Q to a program that may or may not ask about unwritten edits: a question that comes
    // is answered so that the program quits.
    void Quit(ProgramRun::CProgram& program, const std::string& main, pid_t pid)
    {
        program.Keys(main, "ctrl+q");
        if (const std::string question = WaitForAlert(10.0); !question.empty()) {
            const auto [width, height] = Size(question);
            ClickPanel(question, {width / 4, height - 19});
        }
        EXPECT_EQ(program.Wait(pid), 0);
    }
    // The height of the menu bar above the content.
    int ContentTop(const std::string& main) { return Size(main).second - kMainHeight; }
    void ClickMain(const std::string& main, SPoint at, int clicks = 1)
    {
        Shell("xdotool mousemove --window " + main + " --sync " + std::to_string(at.x) + " " +
              std::to_string(at.y + ContentTop(main)) + " click --repeat " + std::to_string(clicks) + " 1");
        ParkPointer();
    }
    // The pointer away from the program's windows, so that nothing stays highlighted under it.
    // (Without --sync: xdotool waits for a move that never comes when the pointer is there already.)
    static void ParkPointer() { Shell("xdotool mousemove 1270 1010"); }
    // A shot of the main window, and whether a note shows at a cell of the grid in it.
    fs::path ShotOfMain(const std::string& main, const std::string& name)
    {
        const fs::path png = mProgram->Root() / (name + ".png");
        EXPECT_TRUE(ProgramRun::Screenshot(main, png));
        return png;
    }
    bool NoteShows(const fs::path& shot, const std::string& main, int note, int tick)
    {
        SPoint cell = GridCell(note, tick);
        cell.y += ContentTop(main);
        // Empty cells are near white or the pale orange of a highlighted row; notes are dark.
        return Pixel(shot, cell).g < 160;
    }
    // Waits until the main window shows the note (or, with `shows` false, no longer does).
    bool WaitForNote(const std::string& main, int note, int tick, bool shows = true)
    {
        return WaitUntil([&] { return NoteShows(ShotOfMain(main, "grid"), main, note, tick) == shows; }, 30.0);
    }

    // The program's small borderless window of one line: the box a field's text is typed in.
    std::string WaitForEditBox()
    {
        std::string box;
        WaitUntil(
            [&] {
                std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(mPid)));
                std::string id;
                while (ids >> id) {
                    const SGeometry g = WindowGeometry(id);
                    if (g.height > 0 && g.height < 40)
                        return !(box = id).empty();
                }
                return false;
            },
            30.0);
        return box;
    }

    // A shot of the window once two shots in a row are the same: drawing has finished. Two
    // shots of one colour are not taken for it: a window the toolkit has mapped but not yet
    // drawn shows its plain black background, and on a busy machine it can stay so for both.
    fs::path SettledShot(const std::string& window, const std::string& name)
    {
        const fs::path shot = mProgram->Root() / (name + ".png");
        const fs::path previous = mProgram->Root() / (name + "-previous.png");
        const fs::path diff = mProgram->Root() / "diff.png";
        long changing = -1;
        long colours = 0;
        const bool settled = WaitUntil(
            [&] {
                ProgramRun::Screenshot(window, previous);
                ProgramRun::Screenshot(window, shot);
                changing = ProgramRun::DifferingPixels(previous, shot, "0%", diff);
                return changing == 0 && (colours = ProgramRun::ColourCount(shot)) > 1;
            },
            15.0);
        if (!settled && changing == 0)
            std::fprintf(stderr, "%s: never drawn, still of %ld colours\n", name.c_str(), colours);
        else if (!settled)
            std::fprintf(stderr, "%s: still changing in %ld pixels\n", name.c_str(), changing);
        return shot;
    }

    // The window of a modal panel, titled with what it is for.
    std::string WaitForPanel(const std::string& name) { return mProgram->WaitForWindow("^" + name + "$"); }
    // A click on the main window, given again until what it opens shows (`shown` waits for it and
    // names it): a click that comes while the program is still finishing the step before (a
    // panel or a chooser closing, a tone being read) can go unheeded. Only for clicks whose repeat
    // does nothing once the first has taken.
    template <class FShown> std::string ClickUntilShown(const std::string& main, SPoint at, FShown shown)
    {
        std::string window;
        for (int attempt = 0; attempt < 3 && window.empty(); ++attempt) {
            ClickMain(main, at);
            window = shown();
        }
        return window;
    }
    // A pop-up menu or an alert of the program, once it shows: a window of the program's name on
    // the screen (the toolkit keeps a small one of a menu's far off it) that is not the main window.
    std::string WaitForSmallWindow()
    {
        std::string menu;
        WaitUntil(
            [&] {
                std::istringstream ids(Shell("xdotool search --onlyvisible --name '^QX-410TR Rhythm Editor$'"));
                std::string id;
                while (ids >> id) {
                    const SGeometry g = WindowGeometry(id);
                    if (g.x >= 0 && g.y >= 0 && g.height >= 30 && g.width < kMainWidth - 100)
                        return !(menu = id).empty();
                }
                return false;
            },
            20.0);
        return menu;
    }
    // A combo's menu opened from its arrow, and its row (from 0 of `rows`) clicked.
    void ChooseFromMenu(const std::string& main, SPoint arrow, int rows, int row)
    {
        const std::string menu = ClickUntilShown(main, arrow, [&] { return WaitForSmallWindow(); });
        ASSERT_FALSE(menu.empty()) << "the combo's menu; windows: " << WindowList();
        const SGeometry g = WindowGeometry(menu);
        // The rows share the height inside a frame of 4 pixels.
        const int rowHeight = (g.height - 8) / rows;
        Shell("xdotool mousemove --sync " + std::to_string(g.x + g.width / 2) + " " +
              std::to_string(g.y + 4 + rowHeight * row + rowHeight / 2) + " click 1");
        ParkPointer();
        ASSERT_TRUE(WaitUntil([&] { return IsGone(menu); })) << "the menu closes";
    }
    static bool IsGone(const std::string& window)
    {
        return Shell("xdotool search --onlyvisible --name . | grep -x " + window).empty();
    }
    // A panel opened from its button on the main window.
    std::string OpenPanel(const std::string& main, SPoint button, const std::string& title)
    {
        return ClickUntilShown(main, button, [&] { return mProgram->WaitForWindow("^" + title + "$", 20.0); });
    }
    void ClickPanel(const std::string& panel, SPoint at)
    {
        Shell("xdotool mousemove --window " + panel + " --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
              " click 1");
    }
    // The file chooser the program opens, found by its title: the path typed into its location
    // field.
    bool ChooseFile(const fs::path& file, const std::string& title)
    {
        std::string chooser;
        const bool shown = WaitUntil([&] {
            std::istringstream ids(Shell("xdotool search --onlyvisible --name " + Quoted("^" + title + "$")));
            std::string id;
            while (ids >> id)
                if (Size(id).second >= 300 && Size(id).first < kMainWidth - 100)
                    return !(chooser = id).empty();
            return false;
        });
        if (!shown)
            return false;
        // The chooser often takes a first Return for its completion rather than as the choice,
        // and keys that come before it is ready are lost, so the path is given again while the
        // chooser stays. The keys are sent to the chooser's window itself: given to whatever has
        // the focus, those of a second try would reach the main window once a chooser that took
        // the first ones closes, where Return adds a note.
        const auto gone = [&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + chooser).empty(); };
        for (int attempt = 0; attempt < 10; ++attempt) {
            Shell("xdotool windowfocus --sync " + chooser + " 2>/dev/null");
            Shell("xdotool key --window " + chooser + " ctrl+l ctrl+a 2>/dev/null");
            Shell("xdotool type --window " + chooser + " " + Quoted(file.string()) + " 2>/dev/null");
            Shell("xdotool key --window " + chooser + " Return 2>/dev/null");
            // A Return that closed the chooser stays held down (xdotool dies on its release to
            // the window gone) and would repeat into the main window.
            QxTest::ReleaseInputLeftDown();
            if (WaitUntil(gone, 4.0))
                return true;
        }
        return false;
    }

    std::unique_ptr<ProgramRun::CProgram> mProgram;
    fs::path mCard;
    fs::path mOriginal;
    pid_t mPid = -1;
};

} // namespace EndToEnd
