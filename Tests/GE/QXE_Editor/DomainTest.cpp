// Start-up, the automatic and the requested connection, the main window title, disconnecting
// and the device's volume going away.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"
#include "Library/GT/Linux/DriveChangeNotifier.h"
#include "Platform/Files/Mounts.h"
#include "Tests/Platform/Files/ContextWait.h"
#include "Tests/Support/KernelMountIds.h"

#include <chrono>
#include <functional>
#include <unistd.h>

using namespace EditorTest;

namespace {

struct Startup : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(f.BuildEditor()) << f.mMonitor; }
    // Starts the program on `volume`, a tmpfs card of the test's own holding the fixture's device
    // folder, seen through the system's mount table as the program sees a card (the caller's
    // drive-change notifier, made before, tells it of changes). The test ends where that cannot
    // be had: the caller returns on a fatal failure or a skip.
    void StartOnTmpfsCard(const CTmpfs& volume)
    {
        if (!volume.IsMounted()) {
            QX_NEED_MISSING(volume.Why() << "; this test needs root and mount rights");
        }
        std::string output;
        ASSERT_EQ(RunTool("make_device_folder.py", "'" + volume.Path() + "'", &output), 0) << output;
        while (Platform::Files::IterateMainContext(false)) {
        }
        ASSERT_TRUE(f.Start());
        f.TakeError();
        if (!Domain().IsConnect()) {
            QX_NEED_MISSING("more than one device volume is mounted on this machine, so the test cannot tell its own");
        }
        ASSERT_EQ(Domain().GetRootPath(), volume.Path());
    }
    CEditorFramework f;
};

// The device's songs and its current song's folder, as an independent read of its folder gives them.
std::string CurrentSongFolder(const std::string& root, CSongInfos& infos)
{
    std::string current;
    EXPECT_TRUE(CQXReader::ReadSongInfos(root + "/CORVAN/QX0/", infos, current));
    return current;
}

// The device's current song as an independent read of its folder gives it.
CSong ReadCurrentSong(const std::string& root)
{
    CSongInfos infos;
    const std::string current = CurrentSongFolder(root, infos);
    CSong song(Model().GetPreset());
    for (const CSong::CInfo& info : infos) {
        if (info.GetFolderPath() == current) {
            EXPECT_TRUE(song.Read(info));
        }
    }
    return song;
}

} // namespace

TEST_F(Startup, NoDeviceQueuesMessage29AndStartsOnThePresets)
{
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.TakeError(), f.Text(29));
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(Domain().GetMainPanelTitle(), "QX-410TR Rhythm Editor");
    EXPECT_EQ(f.String("vs.common.songName"), "        ");
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(0));
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 0);
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    EXPECT_EQ(f.Integer("vs.panel.debugPanel"), 0);
    EXPECT_TRUE(Domain().IsInitialized());
}

TEST_F(Startup, OneDeviceConnectsAndTakesTheCurrentSong)
{
    const std::string root = f.AddDevice("QXDISK");
    CEventLog events;
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    EXPECT_EQ(Domain().GetMainPanelTitle(), "QX-410TR Rhythm Editor - " + root + "/CORVAN/QX0/");
    ASSERT_FALSE(f.mHost.mTitles.empty());
    EXPECT_EQ(f.mHost.mTitles.back(), Domain().GetMainPanelTitle());
    const CSong song = ReadCurrentSong(root);
    ASSERT_FALSE(song.GetName().empty());
    EXPECT_EQ(f.String("vs.common.songName"), (song.GetName() + "        ").substr(0, 8));
    EXPECT_EQ(Model().GetTemporaryPattern().GetNotes(), song.GetPattern(0)->GetNotes());
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), song.GetPattern(0)->GetName());
    CArrange arrange = *song.GetArrange(0);
    arrange.AdjustMapToConsistent();
    EXPECT_EQ(Model().GetTemporaryArrange().GetMaps(), arrange.GetMaps());
    // The arrangement's kit: its group and number name it.
    const CQXCollection& kits = arrange.GetKitGroup() == 0 ? static_cast<const CQXCollection&>(Model().GetPreset())
                                                           : static_cast<const CQXCollection&>(Model().GetSong());
    ASSERT_NE(kits.GetDrumKit(arrange.GetKitNumber()), nullptr);
    EXPECT_EQ(Model().GetTemporaryDrumKit().GetName(), kits.GetDrumKit(arrange.GetKitNumber())->GetName());
    EXPECT_EQ(f.Integer("vs.drumKitEdit.currentBank"), arrange.GetKitGroup());
    EXPECT_EQ(f.Integer("vs.drumKitEdit.currentNumber"), arrange.GetKitNumber());
    EXPECT_EQ(f.Integer("vs.patternEdit.currentBank"), 1);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.currentBank"), 1);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    // The connection and the start-up were announced.
    const std::vector<int> subjects = events.Subjects();
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), CModelEvent::eConnect), subjects.end());
    EXPECT_EQ(subjects.back(), CModelEvent::eInitialize);
}

TEST_F(Startup, TwoDevicesWaitForTheConnectButton)
{
    const std::string first = f.AddDevice("FIRST");
    const std::string second = f.AddDevice("SECOND");
    ASSERT_TRUE(f.Start());
    EXPECT_EQ(f.TakeError(), f.Text(30));
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(Domain().GetMainPanelTitle(), "QX-410TR Rhythm Editor");

    // The connect button offers the volumes; dismissing the menu stays disconnected.
    f.mMenu.mAnswer = -1;
    CDomain::DoCommandFunction("Connect");
    EXPECT_EQ(f.mMenu.mTree, "FIRST,SECOND");
    EXPECT_EQ(f.TakeError(), f.Text(28));
    EXPECT_FALSE(Domain().IsConnect());

    f.mMenu.mAnswer = 1;
    CDomain::DoCommandFunction("Connect");
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    EXPECT_EQ(Domain().GetRootPath(), second);
}

TEST_F(Startup, ARequestedConnectionKeepsTheWorkingCopies)
{
    ASSERT_TRUE(f.Start());
    f.TakeError();
    ASSERT_TRUE(Model().ClearPattern(false)); // an edit made before connecting
    const CPattern edited = Model().GetTemporaryPattern();
    f.AddDevice("QXDISK");
    CDomain::DoCommandFunction("Connect");
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    EXPECT_EQ(Model().GetTemporaryPattern().GetNotes(), edited.GetNotes());
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    EXPECT_FALSE(f.String("vs.common.songName").find_first_not_of(' ') == std::string::npos);
}

TEST_F(Startup, AFailedRequestedConnectionLeavesTheWorkingCopies)
{
    ASSERT_TRUE(f.Start());
    f.TakeError();
    ASSERT_TRUE(Model().ClearPattern(false));
    const CPattern edited = Model().GetTemporaryPattern();
    const std::string root = f.AddDevice("QXDISK");
    // The device's disk information names no song any more.
    for (const auto& entry : fs::directory_iterator(root + "/CORVAN/QX0")) {
        if (entry.is_directory()) {
            fs::remove_all(entry.path());
        }
    }
    CDomain::DoCommandFunction("Connect");
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_FALSE(f.TakeError().empty());
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
}

namespace {

struct Connected : Startup {
    void SetUp() override
    {
        Startup::SetUp();
        mRoot = f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
        f.mAnswers->mAlerts.clear();
        f.mHost.mTitles.clear();
    }
    std::string mRoot;
};

} // namespace

TEST_F(Connected, UnmountThroughTheSeamDisconnectsWithoutTouchingTheVolume)
{
    ASSERT_TRUE(Model().ClearPattern(false));
    const CPattern edited = Model().GetTemporaryPattern();
    const auto before = Snapshot(mRoot);
    CEventLog events;
    // Another volume's notice, and one differing only in letter case, change nothing.
    EXPECT_FALSE(Domain().RemoveDevice("/elsewhere"));
    std::string upper = mRoot;
    upper.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(upper.back())) == upper.back()
                                         ? std::tolower(static_cast<unsigned char>(upper.back()))
                                         : std::toupper(static_cast<unsigned char>(upper.back())));
    if (upper != mRoot) {
        EXPECT_FALSE(DeviceChangeHandlerA().HandleDeviceChange(GT::IDeviceChangeHandler::TypeArrival, upper));
        DeviceChangeHandlerA().HandleDeviceChange(GT::IDeviceChangeHandler::TypeRemove, upper);
        EXPECT_TRUE(Domain().IsConnect());
    }
    EXPECT_TRUE(GT::DeviceChangeHandler()->HandleDeviceChange(GT::IDeviceChangeHandler::TypeRemove, mRoot));
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(Snapshot(mRoot), before);
    EXPECT_TRUE(f.mVolumes->mEjects.empty());
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());
    const std::vector<int> subjects = events.Subjects();
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), CModelEvent::eConnect), 1);
    EXPECT_EQ(f.mHost.mTitles.back(), "QX-410TR Rhythm Editor");
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    EXPECT_EQ(f.String("vs.common.songName"), "        ");
}

TEST_F(Connected, ACardSwappedInItsPlaceAndHeardDisconnectsAndTheOtherConnectsOnRequest)
{
    GT::CDriveChangeNotifier notifier(f.mVolumes);
    // Kept, and counted as unwritten work.
    CPattern kept = Model().GetTemporaryPattern();
    kept.SetModified(true);
    fs::remove_all(mRoot + "/CORVAN");
    std::string output;
    ASSERT_EQ(RunTool("make_device_folder.py", "'" + mRoot + "' --rich", &output), 0) << output;
    const auto other = Snapshot(mRoot);
    f.mVolumes->Replace(mRoot);
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(f.mHost.mTitles.back(), "QX-410TR Rhythm Editor");
    EXPECT_EQ(f.String("vs.common.songName"), "        ");
    EXPECT_EQ(Model().GetTemporaryPattern(), kept);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());
    EXPECT_TRUE(f.mVolumes->mEjects.empty());
    EXPECT_EQ(Snapshot(mRoot), other);
    // The arrival connects nothing by itself; the button connects to the card now there.
    CDomain::DoCommandFunction("Connect");
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_EQ(f.String("vs.common.songName"), "RICH ONE");
}

// Another card, whose songs carry the same folder names and other slots, put in the connected
// card's place while the editor did not hear of it (its notices held, as when the program is busy
// or suspended): whatever the user asks that would read or write the card takes it as the
// connected card taken out before touching it, and the other card stays as it is.
TEST_F(Connected, ACardSwappedUnheardIsTakenOutBeforeAnythingReadsOrWritesIt)
{
    CTempFolder files;
    const std::string wav = files.Folder() + "tone.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + wav + "' synth 0.3 sine 440"), 0);
    f.mHost.mChosen = wav;
    struct Case {
        const char* mWhat;
        std::function<void()> mAction;
        bool mIsAsked; // the user asked to disconnect: nothing more is said
    };
    const Case cases[] = {
        {"write a pattern", [] { CWritePatternModalList::sSelectedIndex = 4; Domain().FuncWritePattern(); }, false},
        {"write an arrangement", [] { CWriteArrangeModalList::sSelectedIndex = 2; Domain().FuncWriteArrange(); }, false},
        {"write a kit", [] { CWriteDrumKitModalList::sSelectedIndex = 1; Domain().FuncWriteDrumKit(); }, false},
        {"load a tone", [] { CDomain::DoCommandFunction("ToneLoad"); }, false},
        {"read a song", [] { CReadSongModalList::sSelectedIndex = 0; Domain().FuncReadSong(false, true); }, false},
        {"list the songs", [] { CDomain::DoCommandFunction("ReadSongPanel"); }, false},
        {"open a pattern's write panel", [] { CDomain::DoCommandFunction("WritePatternPanel"); }, false},
        {"open an arrangement's write panel", [] { CDomain::DoCommandFunction("WriteArrangePanel"); }, false},
        {"open a kit's write panel", [] { CDomain::DoCommandFunction("WriteDrumKitPanel"); }, false},
        {"disconnect", [] { CDomain::DoCommandFunction("Connect"); }, true},
    };
    // The two cards put in by turns: a rich one, and one like the first.
    CTempFolder cards;
    std::string output;
    ASSERT_EQ(RunTool("make_device_folder.py", "'" + cards.Folder() + "rich' --rich", &output), 0) << output;
    fs::copy(mRoot, cards.Path() / "plain", fs::copy_options::recursive);
    f.mAnswers->mAnswers[10] = 0;
    f.mAnswers->mAnswers[11] = 0;
    bool rich = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        if (!Domain().IsConnect()) {
            CDomain::DoCommandFunction("Connect");
            ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        }
        ASSERT_NE(f.String("vs.common.songName"), "        ");
        // Kept, and counted as unwritten work.
    CPattern kept = Model().GetTemporaryPattern();
    kept.SetModified(true);
        f.mVolumes->HoldNotices(true);
        fs::remove_all(mRoot + "/CORVAN");
        fs::copy(cards.Path() / (rich ? "rich" : "plain") / "CORVAN", mRoot + "/CORVAN", fs::copy_options::recursive);
        rich = !rich;
        f.mVolumes->Replace(mRoot);
        const auto other = Snapshot(mRoot);
        f.TakeError();
        f.mHost.mTitles.clear();

        c.mAction();
        EXPECT_FALSE(Domain().IsConnect());
        EXPECT_EQ(Snapshot(mRoot), other) << "the other card as it was";
        EXPECT_EQ(f.TakeError(), c.mIsAsked ? std::string() : f.Text(28));
        EXPECT_EQ(f.mHost.mTitles, std::vector<std::string>({"QX-410TR Rhythm Editor"}));
        EXPECT_EQ(f.String("vs.common.songName"), "        ");
        EXPECT_EQ(Model().GetTemporaryPattern(), kept);
        EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1) << "what was kept counts as unwritten";
        EXPECT_TRUE(f.mVolumes->mEjects.empty()) << "a card never read is not ejected";
        f.mVolumes->HoldNotices(false);
    }
}

TEST_F(Startup, ARealCardSwappedBeforeItsNoticeIsHandledIsTakenOutBeforeAWrite)
{
    GT::SetVolumeSource(nullptr); // the system's mount table
    CTmpfs volume;
    GT::CDriveChangeNotifier notifier;
    StartOnTmpfsCard(volume);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    std::string output;

    // Unmounted and another card mounted at the same place, the main loop not turned between:
    // the mount table's notice is still to come when the user writes.
    const std::uint64_t first = Platform::Files::MountIdOf(volume.Path());
    ASSERT_TRUE(volume.Unmount());
    ASSERT_TRUE(volume.Mount()) << volume.Why();
    QX_SKIP_WITHOUT_NEVER_REUSED_MOUNT_IDS();
    ASSERT_NE(Platform::Files::MountIdOf(volume.Path()), first)
        << "the kernel never gives a mount id twice, and the second tmpfs got the first one's";
    ASSERT_EQ(RunTool("make_device_folder.py", "'" + volume.Path() + "' --rich", &output), 0) << output;
    const auto other = Snapshot(volume.Path());
    // Kept, and counted as unwritten work.
    CPattern kept = Model().GetTemporaryPattern();
    kept.SetModified(true);
    CWritePatternModalList::sSelectedIndex = 4;
    Domain().FuncWritePattern();
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(f.TakeError(), f.Text(28));
    EXPECT_EQ(Snapshot(volume.Path()), other);
    EXPECT_EQ(Model().GetTemporaryPattern(), kept);

    // The notice, once handled, changes nothing more.
    const std::uint64_t swapped = Platform::Files::MountIdOf(volume.Path());
    const auto heard = [&] {
        return std::any_of(notifier.GetDrives().begin(), notifier.GetDrives().end(),
                           [&](const auto& drive) { return drive.mPath == volume.Path() && drive.mMountId == swapped; });
    };
    EXPECT_TRUE(QxTest::IterateUntil(heard));
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());
}

TEST_F(Connected, ARequestedDisconnectAsksAndEjectsOnce)
{
    CEventLog events;
    f.mAnswers->mAnswers[10] = 1; // Cancel
    CDomain::DoCommandFunction("Connect");
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_TRUE(f.mVolumes->mEjects.empty());
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({10}));

    f.mAnswers->mAnswers[10] = 0;
    CDomain::DoCommandFunction("Connect");
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_EQ(f.mVolumes->mEjects, std::vector<std::string>({mRoot}));
    const std::vector<int> subjects = events.Subjects();
    EXPECT_EQ(std::count(subjects.begin(), subjects.end(), CModelEvent::eConnect), 1);
    EXPECT_EQ(f.mHost.mTitles.back(), "QX-410TR Rhythm Editor");
    // Unsaved edits change the question.
    CDomain::DoCommandFunction("Connect");
    ASSERT_TRUE(Domain().IsConnect());
    ASSERT_TRUE(Model().ClearPattern(false));
    f.mAnswers->mAnswers[11] = 1;
    CDomain::DoCommandFunction("Connect");
    EXPECT_EQ(f.mAnswers->Codes().back(), 11);
    EXPECT_TRUE(Domain().IsConnect());
}

TEST_F(Connected, QuitAsksExactlyWhenSomethingIsEdited)
{
    EXPECT_TRUE(Domain().AskQuitApplication());
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());
    for (const char* flag : {"vs.patternEdit.isEdit", "vs.arrangeEdit.isEdit", "vs.drumKitEdit.isEdit"}) {
        f.Change(flag, 1);
        f.mAnswers->mAnswers[12] = 1;
        EXPECT_FALSE(Domain().AskQuitApplication()) << flag;
        f.mAnswers->mAnswers[12] = 0;
        EXPECT_TRUE(Domain().AskQuitApplication()) << flag;
        // An alert the host could not show is no consent.
        f.mHost.mAlertOnScreen = true;
        EXPECT_FALSE(Domain().AskQuitApplication()) << flag;
        f.mHost.mAlertOnScreen = false;
        f.Change(flag, 0);
    }
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({12, 12, 12, 12, 12, 12}));
}

TEST_F(Startup, ARealUnmountDisconnectsAndKeepsTheEditedPattern)
{
    GT::SetVolumeSource(nullptr); // the system's mount table
    CTmpfs volume;
    GT::CDriveChangeNotifier notifier;
    StartOnTmpfsCard(volume);
    if (HasFatalFailure() || IsSkipped()) {
        return;
    }
    ASSERT_TRUE(Model().ClearPattern(false));
    const CPattern edited = Model().GetTemporaryPattern();

    ASSERT_TRUE(volume.Unmount());
    EXPECT_TRUE(QxTest::IterateUntil([] { return !Domain().IsConnect(); })) << "still connected";
    EXPECT_EQ(f.mHost.mTitles.back(), "QX-410TR Rhythm Editor");
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    EXPECT_TRUE(f.mAnswers->mAlerts.empty());
}

TEST_F(Startup, WithoutThePresetWavesNothingElseStarts)
{
    CTempFolder empty;
    f.mZul->mScriptFolder = empty.Folder();
    f.AddDevice("QXDISK");
    EXPECT_FALSE(Domain().Initialize("/Library/Application Support/"));
    EXPECT_EQ(f.TakeError(), f.Text(22));
    EXPECT_FALSE(Domain().IsInitialized());
    EXPECT_FALSE(Domain().IsConnect());
    EXPECT_TRUE(Domain().GetPreferencesPath().empty() || !fs::exists(Domain().GetPreferencesPath()));
}

TEST_F(Startup, ACurrentSongWhoseSongInfoDoesNotReadIsNamedAndNoOtherSongIsTaken)
{
    const std::string root = f.AddDevice("QXDISK");
    CSongInfos infos;
    const std::string current = CurrentSongFolder(root, infos);
    ASSERT_GE(infos.size(), 2u);
    fs::resize_file(current + "SONGINF2.QX0", 60);

    ASSERT_TRUE(f.Start());
    const std::string folder = fs::path(current).parent_path().filename().string();
    EXPECT_EQ(f.TakeError(), f.Text(22) + "\n" + folder + "/SONGINF2.QX0");
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_FALSE(Model().IsSongLoaded());
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(0));

    // The other songs are listed, and one reads.
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_EQ(f.TakeError(), "");
    ASSERT_EQ(Model().GetSongInfos().size(), infos.size() - 1);
    CReadSongModalList::sSelectedIndex = 0;
    FunctionManager().Call("ReadSong", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_TRUE(Model().IsSongLoaded());
}

TEST_F(Startup, ADamagedCurrentSongConnectsWithNoSongAndNamesItsFileAndAnotherSongReads)
{
    const std::string root = f.AddDevice("QXDISK");
    CSongInfos infos;
    const std::string current = CurrentSongFolder(root, infos);
    ASSERT_GE(infos.size(), 2u);
    const std::string damaged = current + "PATTERN.QX0";
    fs::resize_file(damaged, fs::file_size(damaged) / 2);

    ASSERT_TRUE(f.Start());
    // The message table is filled by the start.
    const std::string named = f.Text(22) + "\n" + fs::path(current).parent_path().filename().string() + "/PATTERN.QX0";
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_FALSE(Model().IsSongLoaded());
    EXPECT_EQ(f.TakeError(), named);

    // The song list opens, and a healthy song reads.
    CDomain::DoCommandFunction("ReadSongPanel");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 1);
    long healthy = -1;
    long broken = -1;
    for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
        (Model().GetSongInfos()[i].GetFolderPath() == current ? broken : healthy) = static_cast<long>(i);
    }
    ASSERT_GE(healthy, 0);
    ASSERT_GE(broken, 0);
    CReadSongModalList::sSelectedIndex = healthy;
    FunctionManager().Call("ReadSong", "", -1);
    EXPECT_EQ(f.TakeError(), "");
    ASSERT_TRUE(Model().IsSongLoaded());
    const CSong loaded = Model().GetSong();
    EXPECT_EQ(loaded.GetInfo().GetFolderPath(), Model().GetSongInfos()[static_cast<std::size_t>(healthy)].GetFolderPath());

    // Reading the damaged one names its file and keeps the loaded song, tones and all.
    CDomain::DoCommandFunction("ReadSongPanel");
    CReadSongModalList::sSelectedIndex = broken;
    FunctionManager().Call("ReadSong", "", -1);
    EXPECT_EQ(f.TakeError(), named);
    EXPECT_TRUE(Domain().IsConnect());
    EXPECT_EQ(Model().GetSong().GetInfo().GetFolderPath(), loaded.GetInfo().GetFolderPath());
    EXPECT_EQ(Model().GetSong().GetPatterns(), loaded.GetPatterns());
    EXPECT_EQ(Model().GetSong().GetArranges(), loaded.GetArranges());
    ASSERT_EQ(Model().GetSong().GetDrumKits().size(), loaded.GetDrumKits().size());
    for (std::size_t k = 0; k < loaded.GetDrumKits().size(); ++k) {
        // By content: each copy's kits point to its own tones.
        EXPECT_EQ(Model().GetSong().GetDrumKits()[k].GetName(), loaded.GetDrumKits()[k].GetName());
        EXPECT_EQ(Model().GetSong().GetDrumKits()[k].GetNotes(), loaded.GetDrumKits()[k].GetNotes());
    }
    EXPECT_EQ(Model().GetSong().GetTones(), loaded.GetTones());
}

// A song that does not read on a damaged card says so, and that the card is to be checked, both
// where the connection reads the current song (its song info, then its files) and at Read Song:
// on a card whose file system has set itself read-only, as the kernel's FAT driver does on
// finding damage (here a second mount of the card's tmpfs turns it so), and where the card
// answers a file with an I/O error while it stays writable (here /proc/self/mem, whose first
// bytes every read refuses with EIO, bound over the song's file). The same file cut short on a
// card that reads, or on one mounted read-only from the start (its write-protect switch), is
// only named.
TEST_F(Startup, ASongThatDoesNotReadOnADamagedCardSaysToCheckTheCard)
{
    const std::string root = f.AddTmpfsDevice("QXDISK");
    if (root.empty()) {
        QX_NEED_MISSING(f.mMountRefusal << "; this test needs root and mount rights");
    }
    CSongInfos infos;
    const std::string current = CurrentSongFolder(root, infos);
    const std::string folder = fs::path(current).parent_path().filename().string();
    CSecondMount second(root);
    ASSERT_TRUE(second.IsMounted()) << second.Why();
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect());
    ASSERT_EQ(f.TakeError(), "");

    enum class ECard { eReads, eTurnedReadOnly, eMountedReadOnly };
    const auto setCard = [&](ECard card) {
        ASSERT_TRUE(second.SetFileSystemReadOnly(card == ECard::eTurnedReadOnly)) << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, root.c_str(), nullptr, MS_REMOUNT | MS_BIND | (card == ECard::eMountedReadOnly ? MS_RDONLY : 0), nullptr),
                  0)
            << std::strerror(errno);
    };
    struct Case {
        const char* mFile;
        bool mAnswersIOError; // else cut short
        ECard mCard;
        QXE::ECode mCode;
    };
    const Case cases[] = {
        {"SONGINF2.QX0", true, ECard::eReads, 43},
        {"PATTERN.QX0", true, ECard::eReads, 43},
        {"SONGINF2.QX0", false, ECard::eTurnedReadOnly, 43},
        {"PATTERN.QX0", false, ECard::eTurnedReadOnly, 43},
        {"PATTERN.QX0", false, ECard::eMountedReadOnly, 22},
        {"PATTERN.QX0", false, ECard::eReads, 22},
    };
    f.mAnswers->mAnswers[10] = 0;
    f.mAnswers->mAnswers[11] = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mFile) + (c.mAnswersIOError ? " answers EIO" : " cut short") + ", card " +
                     std::to_string(static_cast<int>(c.mCard)));
        CDomain::DoCommandFunction("Connect");
        ASSERT_FALSE(Domain().IsConnect());
        const std::string file = current + c.mFile;
        const std::string bytes = ReadText(file);
        if (c.mAnswersIOError) {
            ASSERT_EQ(::mount("/proc/self/mem", file.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
        } else {
            fs::resize_file(file, bytes.size() / 2);
        }
        ASSERT_NO_FATAL_FAILURE(setCard(c.mCard));
        const std::string told = f.Text(c.mCode) + "\n" + folder + "/" + c.mFile;

        CDomain::DoCommandFunction("Connect");
        EXPECT_TRUE(Domain().IsConnect());
        EXPECT_FALSE(Model().IsSongLoaded());
        EXPECT_EQ(f.TakeError(), told);
        // Read Song lists the song where its song info reads, and reading it says the same.
        CDomain::DoCommandFunction("ReadSongPanel");
        EXPECT_EQ(f.TakeError(), "");
        for (std::size_t i = 0; i < Model().GetSongInfos().size(); ++i) {
            if (Model().GetSongInfos()[i].GetFolderPath() == current) {
                CReadSongModalList::sSelectedIndex = static_cast<long>(i);
                FunctionManager().Call("ReadSong", "", -1);
                EXPECT_EQ(f.TakeError(), told) << "at Read Song";
            }
        }

        ASSERT_NO_FATAL_FAILURE(setCard(ECard::eReads));
        if (c.mAnswersIOError) {
            ASSERT_EQ(::umount2(file.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
        ASSERT_EQ(ReadText(file), bytes);
    }
}
