// The device's own card format: a FAT file system, an image made by mkfs.vfat and mounted through
// fusefat (a FAT driver in user space) in a mount namespace of the program's own. Such a volume
// refuses a truncation that leaves a file's size as it is, hard links and rename flags, and
// numbers a file anew each time the kernel has forgotten it: slots are written there, a tone is
// loaded and loaded again, and the tones this copy read or loaded stay its own however the volume
// numbers them. Files are judged by cmp, diff and the project's checker.

#include "Tests/EndToEnd/EndToEndSupport.h"
#include "Tests/Support/ShimChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace EndToEnd;

// The last lines of a text.
std::string Tail(const std::string& text, int lines)
{
    std::size_t at = text.size();
    while (lines-- > 0 && at > 0)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos || at == 0 ? text : text.substr(at + 1);
}

// The byte at which two files' bytes first differ, as words.
std::string FirstDifference(const std::string& bytes, const std::string& other)
{
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), other.begin(), other.end());
    return "at byte " + std::to_string(differ.first - bytes.begin());
}

// The paths of the files that differ between two sets of files, or that only one has.
std::string Differing(const std::map<std::string, std::string>& files, const std::map<std::string, std::string>& expected)
{
    std::string paths;
    for (const auto& [path, bytes] : files)
        if (!expected.count(path) || expected.at(path) != bytes)
            paths += path + (expected.count(path) ? " differs " + FirstDifference(bytes, expected.at(path)) : " is new") + "; ";
    for (const auto& [path, bytes] : expected)
        if (!files.count(path))
            paths += path + " is gone; ";
    return paths;
}

class FatCardTest : public CEndToEndTest {
protected:
    void SetUp() override
    {
        CEndToEndTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QX_NEED_TOOLS("fusefat", "mkfs.vfat", "fusermount");
        // The rich card: its current song's first arrangement plays the song's first kit, each of
        // whose notes plays a tone, some a song tone no other note plays.
        ASSERT_NO_FATAL_FAILURE(MakeRichOriginal());
        std::string output;
        const fs::path image = mProgram->Root() / "card.img";
        ASSERT_EQ(RunCommand("truncate -s 64M " + Quoted(image.string()) + " && mkfs.vfat -F 16 " + Quoted(image.string()),
                             &output),
                  0)
            << output;
        // The driver in the foreground, as the first process of a mount namespace of its own: the
        // card shows nowhere else, and goes when the driver ends.
        mFuseLog = mProgram->Root() / "fusefat.log";
        std::vector<std::string> arguments = {"unshare", "--mount", "--propagation", "private", "--",
                                              "fusefat", "-f", "-o", "rw+", image.string(), mCard.string()};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const std::string log = mFuseLog.string();
        mFuse = ::fork();
        if (mFuse == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ASSERT_GT(mFuse, 0);
        const bool mounted = WaitUntil(
            [&] {
                return !FuseEnded() && ReadBytes("/proc/" + std::to_string(mFuse) + "/mountinfo")
                                               .find(" " + mCard.string() + " ") != std::string::npos;
            },
            30.0);
        if (!mounted) {
            const std::string told = ReadBytes(mFuseLog).substr(0, 2000);
            StopCard();
            QX_NEED_MISSING("mounting a FAT image through fusefat is refused here: " << told);
        }
        ASSERT_EQ(OnFatCard("cp -r " + Quoted(mOriginal.string() + "/.") + " " + Quoted(mCard.string()), &output), 0)
            << output;
    }
    void TearDown() override
    {
        // The driver tells of every call it answers: its last words alone.
        if (HasFailure())
            std::fprintf(stderr, "--- fusefat, the end:\n%s", Tail(ReadBytes(mFuseLog), 30).c_str());
        // The program first: a card still in use cannot be unmounted.
        CEndToEndTest::TearDown();
        StopCard();
    }

    // Whether the driver has ended (and is reaped, so that its id is never signalled again).
    bool FuseEnded()
    {
        if (!mFuseEnded && mFuse > 0 && ::waitpid(mFuse, nullptr, WNOHANG) == mFuse)
            mFuseEnded = true;
        return mFuseEnded;
    }
    // Unmounts the card and waits for its driver to end; ended by signals where it does not.
    void StopCard()
    {
        if (mFuse <= 0)
            return;
        if (!FuseEnded()) {
            std::string output;
            OnFatCard("fusermount -u " + Quoted(mCard.string()), &output);
            const auto ended = [&](double seconds) { return WaitUntil([&] { return FuseEnded(); }, seconds); };
            if (!ended(10.0)) {
                ::kill(mFuse, SIGTERM);
                if (!ended(5.0)) {
                    ::kill(mFuse, SIGKILL);
                    ::waitpid(mFuse, nullptr, 0);
                }
            }
        }
        mFuse = -1;
        mFuseEnded = false;
    }

    // A command run in the card's mount namespace.
    int OnFatCard(const std::string& command, std::string* output)
    {
        return RunCommand("nsenter -t " + std::to_string(mFuse) + " -m -- " + command, output);
    }

    // The program started on the card with the given variables, and its main window once
    // connected.
    std::string StartOnFatCard(const std::vector<std::string>& environment = {})
    {
        mPid = mProgram->Start(environment, {"nsenter", "-t", std::to_string(mFuse), "-m", "--"});
        if (mPid <= 0)
            return "";
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        ParkPointer();
        return main;
    }

    fs::path Song() const { return SongFolder(mOriginal, "SONG0001.QX0"); }
    fs::path SongOnCard(const std::string& copy) { return SongFolder(CopyOfCard(copy), "SONG0001.QX0"); }
    fs::path ToneOnCard(const std::string& tone) const { return SongFolder(mCard, "SONG0001.QX0") / tone; }

    // The inode number the card gives the file now ("" when it has none).
    std::string InodeOnCard(const fs::path& file)
    {
        std::string output;
        return OnFatCard("stat -c %i " + Quoted(file.string()), &output) == 0 ? output : std::string();
    }
    // Makes the kernel forget the card's inodes, until each of the files has another number than
    // before: fusefat numbers a file anew when the kernel looks it up again.
    void RenumberOnCard(const std::vector<fs::path>& files)
    {
        std::vector<std::string> before;
        for (const fs::path& file : files) {
            before.push_back(InodeOnCard(file));
            ASSERT_FALSE(before.back().empty()) << file << " on the card";
        }
        std::string refused;
        const bool renumbered = WaitUntil(
            [&] {
                std::ofstream caches("/proc/sys/vm/drop_caches");
                if (!(caches << "2" << std::flush)) {
                    refused = "writing /proc/sys/vm/drop_caches is refused";
                    return true;
                }
                for (std::size_t i = 0; i < files.size(); ++i)
                    if (InodeOnCard(files[i]) == before[i])
                        return false;
                return true;
            },
            30.0);
        if (!refused.empty())
            QX_NEED_MISSING("making the kernel forget the card's inodes needs root: " << refused);
        ASSERT_TRUE(renumbered) << "the card numbered its files anew";
    }

    // Loads the WAV onto the current note through the chooser; false when the chooser did not
    // take it.
    bool LoadTone(const std::string& main, const fs::path& wav)
    {
        const std::string chooser = ClickUntilShown(main, kToneLoad, [&] { return mProgram->WaitForWindow("^Load a tone$", 20.0); });
        return !chooser.empty() && ChooseFile(wav, "Load a tone");
    }
    // The card's song once the condition holds of it; empty when it never did, or when the
    // program told a failure instead (the tone's message is a tall one).
    fs::path SongOnCardWhen(const std::function<bool(const fs::path&)>& condition, std::string& failure)
    {
        fs::path song;
        failure.clear();
        const bool met = WaitUntil([&] {
            song = SongOnCard("card");
            if (condition(song))
                return true;
            if (!WaitForAlert(0.1, 300).empty())
                failure = "the program told a failure";
            return !failure.empty();
        });
        return met && failure.empty() ? song : fs::path();
    }

    // Writes through a write panel into the slot of the given row, and waits until the program
    // is done with it: the panel opened again answers only then, and an alert that tells a
    // failure comes before it. False, with a failure, when an alert came or a panel did not show.
    bool WriteSlot(const std::string& main, SPoint button, const std::string& title, int row)
    {
        std::string panel = OpenPanel(main, button, title);
        if (panel.empty()) {
            ADD_FAILURE() << title << ": the panel opens; windows: " << WindowList();
            return false;
        }
        ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + row * kPanelRowHeight});
        ClickPanel(panel, kPanelOk);
        if (!mProgram->WaitForWindowGone("^" + title + "$")) {
            ADD_FAILURE() << title << ": the panel closes";
            return false;
        }
        for (int attempt = 0; attempt < 6; ++attempt) {
            if (const std::string alert = WaitForAlert(0.5, 300); !alert.empty()) {
                ADD_FAILURE() << title << ": the program told a failure";
                mProgram->Keys(alert, "Return");
                return false;
            }
            ClickMain(main, button);
            if (!(panel = mProgram->WaitForWindow("^" + title + "$", 10.0)).empty()) {
                ClickPanel(panel, kPanelCancel);
                return mProgram->WaitForWindowGone("^" + title + "$");
            }
        }
        ADD_FAILURE() << title << ": the panel opens again; windows: " << WindowList();
        return false;
    }

    // The differences between the original song and the song on the card, files left out by
    // name; empty when there are none.
    std::string DiffersFromOriginal(const fs::path& song, const std::vector<std::string>& leftOut = {})
    {
        std::string command = "diff -r";
        for (const std::string& name : leftOut)
            command += " -x " + name;
        std::string output;
        return RunCommand(command + " " + Quoted(Song().string()) + " " + Quoted(song.string()), &output) == 0 ? ""
                                                                                                              : output;
    }
    std::string Check(const fs::path& song, const std::string& tone = "")
    {
        std::string output;
        const int status = RunCommand(Python() + " " + Tool("General/Tools/check_song_files.py") + " " +
                                          Quoted(song.string()) + " --original " + Quoted(Song().string()) +
                                          (tone.empty() ? "" : " --tone " + tone),
                                      &output);
        return status == 0 ? "" : output;
    }

    // The card's files as they are now, by their paths below it, read from a copy made in the
    // card's namespace (the program may be gone); the names of our hidden copies (".qx-") go to
    // hidden, their files are left out.
    std::map<std::string, std::string> FilesOnCard(const std::string& copy, std::vector<std::string>& hidden)
    {
        const fs::path folder = mProgram->Root() / copy;
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string output;
        EXPECT_EQ(OnFatCard("cp -r " + Quoted(mCard.string() + "/.") + " " + Quoted(folder.string()), &output), 0) << output;
        std::map<std::string, std::string> files;
        hidden.clear();
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string path = fs::relative(entry.path(), folder).string();
            if (entry.path().filename().string().rfind(".qx-", 0) == 0)
                hidden.push_back(path);
            else if (entry.is_regular_file())
                files[path] = ReadBytes(entry.path());
        }
        return files;
    }
    // The card as it was first: the device folder removed and the original copied again.
    void PutBackCard()
    {
        std::string output;
        ASSERT_EQ(OnFatCard("sh -c " + Quoted("rm -rf \"$0/CORVAN\" && cp -r \"$1/.\" \"$0\"") + " " + Quoted(mCard.string())
                                + " " + Quoted(mOriginal.string()),
                            &output),
                  0)
            << output;
    }

    pid_t mFuse = -1;
    bool mFuseEnded = false;
    fs::path mFuseLog;
};

TEST_F(FatCardTest, PatternArrangementAndKitWritesLandInTheirSlots)
{
    const std::string main = StartOnFatCard();
    ASSERT_FALSE(main.empty()) << "connected to the FAT card; windows: " << WindowList();
    const std::vector<std::string> patternsBefore = Patterns(Song());
    ASSERT_EQ(patternsBefore.size(), 100u);

    // A kick added to the working pattern, written into slot 5: that slot alone changes.
    ClickMain(main, GridCell(kKick, 96), 2);
    ASSERT_TRUE(WaitForNote(main, kKick, 96));
    ASSERT_TRUE(WriteSlot(main, kWritePattern, "Write the pattern into a slot", 4));
    fs::path song = SongOnCard("after-pattern");
    const std::vector<std::string> patterns = Patterns(song);
    ASSERT_EQ(patterns.size(), 100u);
    EXPECT_NE(patterns[4].find(":" + std::to_string(kKick) + ":"), std::string::npos) << "slot 5: " << patterns[4];
    for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (p != 4) {
            EXPECT_EQ(patterns[p], patternsBefore[p]) << "slot " << p + 1 << " as it was";
        }
    }
    EXPECT_EQ(DiffersFromOriginal(song, {"PATTERN.QX0"}), "");
    EXPECT_EQ(Check(song), "");

    // The working arrangement written into slot 3: only that slot's record and map list change.
    ASSERT_TRUE(WriteSlot(main, kWriteArrange, "Write the arrangement into a slot", 2));
    song = SongOnCard("after-arrange");
    const std::string arranges = ReadBytes(song / "ARRANGE2.QX0");
    const std::string arrangesBefore = ReadBytes(Song() / "ARRANGE2.QX0");
    const std::vector<std::pair<std::size_t, std::size_t>> slot3 = {{kArrangeRecords + 2 * 16, 16}, {kArrangeMaps + 2 * 600, 600}};
    EXPECT_TRUE(arranges != arrangesBefore) << "slot 3 written";
    EXPECT_TRUE(Outside(arranges, slot3) == Outside(arrangesBefore, slot3)) << "every other arrangement byte stands";
    EXPECT_EQ(DiffersFromOriginal(song, {"PATTERN.QX0", "ARRANGE2.QX0"}), "");
    EXPECT_EQ(Check(song), "");

    // The working kit, the song's first, written back into its slot unedited: the notes and
    // every tone file stand, and the kits take the device's names.
    ASSERT_TRUE(WriteSlot(main, kWriteDrumKit, "Write the drum kit into a slot", 0));
    song = SongOnCard("after-kit");
    const std::string kits = ReadBytes(song / "DRUMKIT.QX0");
    ASSERT_EQ(kits.size(), 2732u);
    EXPECT_EQ(NotesDiffering(kits, ReadBytes(Song() / "DRUMKIT.QX0")), "") << "the note records as they were";
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(kits.substr(kKitNames + 16 * k, 12), "SONG KIT " + std::to_string(k + 1) + "  ") << k;
    EXPECT_EQ(DiffersFromOriginal(song, {"PATTERN.QX0", "ARRANGE2.QX0", "DRUMKIT.QX0"}), "");
    EXPECT_EQ(Check(song), "");

    Quit(*mProgram, main, mPid);
}

// The kick plays a song tone of the card's: a tone loaded onto it is a new file, and the rest of the
// card stays byte for byte. Once the card has numbered that file anew, the tone is still this
// copy's own, loaded and not yet written with a kit: loaded again, it is replaced in its slot.
TEST_F(FatCardTest, ALoadedToneIsANewFileAndStaysThisCopysOwnOnceTheCardNumbersItAnew)
{
    const std::string main = StartOnFatCard();
    ASSERT_FALSE(main.empty()) << "connected to the FAT card; windows: " << WindowList();
    const std::set<std::string> tonesBefore = ToneFiles(Song());

    ASSERT_TRUE(LoadTone(main, Wav("first.wav", 440))) << "the first WAV chosen";
    std::string tone;
    std::string failure;
    fs::path song = SongOnCardWhen(
        [&](const fs::path& folder) {
            for (const std::string& name : ToneFiles(folder))
                if (!tonesBefore.count(name))
                    tone = name;
            return !tone.empty();
        },
        failure);
    ASSERT_FALSE(song.empty()) << "the tone's file on the card; " << failure;
    std::set<std::string> expected = tonesBefore;
    expected.insert(tone);
    EXPECT_EQ(ToneFiles(song), expected) << "one new tone file, " << tone;
    EXPECT_EQ(DiffersFromOriginal(song, {tone}), "") << "the rest of the card as it was";
    EXPECT_EQ(Check(song, tone), "");
    for (const auto& entry : fs::directory_iterator(song))
        EXPECT_NE(entry.path().filename().string().rfind(".qx-copy-", 0), 0u) << "a copy left behind";
    const std::string first = ReadBytes(song / tone);

    RenumberOnCard({ToneOnCard(tone)});
    if (IsSkipped() || HasFatalFailure())
        return;

    ASSERT_TRUE(LoadTone(main, Wav("second.wav", 660))) << "the second WAV chosen";
    song = SongOnCardWhen(
        [&](const fs::path& folder) { return ToneFiles(folder) != expected || ReadBytes(folder / tone) != first; },
        failure);
    ASSERT_FALSE(song.empty()) << "the second tone on the card; " << failure;
    EXPECT_EQ(ToneFiles(song), expected) << "the second tone replaced the first in its slot, " << tone;
    EXPECT_TRUE(ReadBytes(song / tone) != first) << tone << " holds the second tone";
    EXPECT_EQ(DiffersFromOriginal(song, {tone}), "") << "the rest of the card as it was";
    EXPECT_EQ(Check(song, tone), "");

    Quit(*mProgram, main, mPid);
}

// A tone this copy read with the song stays its own once the card has numbered its file anew:
// a kit written that no longer plays it deletes it.
TEST_F(FatCardTest, AToneReadWithTheSongGoesOnceNoKitPlaysItAfterTheCardNumberedItAnew)
{
    const std::string main = StartOnFatCard();
    ASSERT_FALSE(main.empty()) << "connected to the FAT card; windows: " << WindowList();
    // Note 35 of the first kit plays SOUND035, which no other note of any kit plays.
    constexpr int kNote = 35;
    const std::string tone = "SOUND035.QX0";
    const std::string kitsBefore = ReadBytes(Song() / "DRUMKIT.QX0");
    ASSERT_EQ(kitsBefore.substr(kKitNotes + 8 * (kNote - 24), 2), std::string("\x01\x23", 2)) << "note 35 plays " << tone;

    RenumberOnCard({ToneOnCard(tone)});
    if (IsSkipped() || HasFatalFailure())
        return;

    // Note 35's tone taken off it (twice: a click may go unheeded, the second changes nothing
    // more), and the kit written into its slot.
    ChooseNote(main, kNote);
    ClickMain(main, kToneUnassign);
    ClickMain(main, kToneUnassign);
    ASSERT_TRUE(WriteSlot(main, kWriteDrumKit, "Write the drum kit into a slot", 0));
    const fs::path song = SongOnCard("after-kit");
    const std::string kits = ReadBytes(song / "DRUMKIT.QX0");
    ASSERT_EQ(kits.size(), 2732u);
    EXPECT_EQ(NotesDiffering(kits, kitsBefore), "1:35 ") << "only note 35 of kit 1 changed";
    EXPECT_NE(static_cast<unsigned char>(kits[kKitNotes + 8 * (kNote - 24)]), 1) << "note 35 plays no song tone";
    EXPECT_FALSE(fs::exists(song / tone)) << tone << ", read with the song and played by no kit now, goes";
    EXPECT_EQ(DiffersFromOriginal(song, {"DRUMKIT.QX0", tone}), "");
    EXPECT_EQ(Check(song), "");

    Quit(*mProgram, main, mPid);
}

// A pattern write into slot 5 killed part-way, on a card that takes one 512-byte sector a call
// (the program started with the shim preloaded, which kills it right before its N-th call that
// changes a file of the card): the card's pattern file is the old file or the new one byte for
// byte, every other file is as it was, and the next write, the program started again without
// the kill, takes away the hidden copy the kill left and lands.
TEST_F(FatCardTest, APatternWriteKilledPartWayLeavesTheOldFileOrTheNew)
{
    const std::vector<std::string> sectors = {std::string("LD_PRELOAD=") + QX_REFUSING_VOLUME_SHIM,
                                              "ASAN_OPTIONS=verify_asan_link_order=0", "QX_REFUSE=long-write",
                                              "QX_CARD=" + mCard.string()};
    const auto with = [&](const std::string& variable) {
        std::vector<std::string> environment = sectors;
        environment.push_back(variable);
        return environment;
    };
    const std::string title = "Write the pattern into a slot";
    const std::string patternFile = "CORVAN/QX0/SONG0001.QX0/PATTERN.QX0";
    std::vector<std::string> hidden;
    const std::map<std::string, std::string> old = FilesOnCard("old", hidden);
    ASSERT_TRUE(hidden.empty());
    // A kick added to the working pattern, as the write that is cut off and the one after it write.
    const auto addKick = [&](const std::string& main) {
        ClickMain(main, GridCell(kKick, 96), 2);
        return WaitForNote(main, kKick, 96);
    };

    // The whole write, each call that changes the card told: how many there are before the write
    // and once it is done.
    std::string main = StartOnFatCard(with("QX_CHANGES_TELL=1"));
    ASSERT_FALSE(main.empty()) << "connected to the FAT card; windows: " << WindowList();
    ASSERT_TRUE(addKick(main));
    const long before = static_cast<long>(QxTest::ShimChanges(mProgram->LastLog()).size());
    ASSERT_TRUE(WriteSlot(main, kWritePattern, title, 4));
    const std::map<long, std::string> calls = QxTest::ShimChanges(mProgram->LastLog());
    const long total = static_cast<long>(calls.size());
    Quit(*mProgram, main, mPid);
    ASSERT_GT(total, before) << "the shim saw the write's calls: " << mProgram->LastLog();
    const std::map<std::string, std::string> written = FilesOnCard("written", hidden);
    ASSERT_TRUE(hidden.empty());
    ASSERT_EQ(written.count(patternFile), 1u);
    ASSERT_TRUE(written.at(patternFile) != old.at(patternFile)) << "the write changed the pattern file";

    // Cuts spread over the write, more of them early, where the bytes this write changes lie
    // (slot 5's record and the notes of the slots after it, which move along).
    std::set<long> cuts = {before + 1, total};
    for (const long part : {16, 8, 2})
        cuts.insert(before + std::max(1L, (total - before) / part));
    for (const long cut : cuts) {
        const auto told = calls.find(cut);
        const std::string at = "cut before change " + std::to_string(cut) + " of " + std::to_string(total) + " (" +
                               (told != calls.end() ? told->second : std::string("?")) + ")";
        SCOPED_TRACE(at);
        ASSERT_NO_FATAL_FAILURE(PutBackCard());
        main = StartOnFatCard(with("QX_KILL_AT=" + std::to_string(cut)));
        ASSERT_FALSE(main.empty()) << "connected to the FAT card; windows: " << WindowList();
        ASSERT_TRUE(addKick(main));
        const std::string panel = OpenPanel(main, kWritePattern, title);
        ASSERT_FALSE(panel.empty()) << "the write panel; windows: " << WindowList();
        ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + 4 * kPanelRowHeight});
        ClickPanel(panel, kPanelOk);
        ASSERT_EQ(mProgram->Wait(mPid), 128 + SIGKILL) << "killed part-way: " << mProgram->LastLog();

        std::map<std::string, std::string> now = FilesOnCard("cut-" + std::to_string(cut), hidden);
        const std::string pattern = now.count(patternFile) ? now.at(patternFile) : std::string();
        if (pattern != old.at(patternFile) && pattern != written.at(patternFile)) {
            // A torn card is not written on: what a write builds on it tells nothing more.
            ADD_FAILURE() << "PATTERN.QX0 is torn: " << pattern.size() << " bytes, differing from the old file first "
                          << FirstDifference(pattern, old.at(patternFile)) << " and from the new one first "
                          << FirstDifference(pattern, written.at(patternFile));
            continue;
        }
        now.erase(patternFile);
        std::map<std::string, std::string> others = old;
        others.erase(patternFile);
        EXPECT_EQ(Differing(now, others), "") << "every other file as it was";

        // The next write, uncut.
        main = StartOnFatCard(sectors);
        ASSERT_FALSE(main.empty()) << "connected to the FAT card again; windows: " << WindowList();
        ASSERT_TRUE(addKick(main));
        ASSERT_TRUE(WriteSlot(main, kWritePattern, title, 4));
        Quit(*mProgram, main, mPid);
        now = FilesOnCard("next-" + std::to_string(cut), hidden);
        EXPECT_TRUE(hidden.empty()) << "left behind: " << hidden.front();
        EXPECT_EQ(Differing(now, written), "") << "the next write landed as the uncut one did";
        EXPECT_EQ(Check(SongFolder(mProgram->Root() / ("next-" + std::to_string(cut)), "SONG0001.QX0")), "");
    }
}

} // namespace
