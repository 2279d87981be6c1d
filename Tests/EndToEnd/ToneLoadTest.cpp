// A tone loaded into a free slot of the card, where the editor runs without a data folder of its
// own and where the card's volume answers as network and user-space volumes do (no rename flags,
// no hard links): the tone file appears on the card whole, and the card stays the device's.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <sys/stat.h>

namespace {

using namespace EndToEnd;

class ToneLoadTest : public CEndToEndTest {
protected:
    // Starts the program on the card with the environment given, loads a tone onto the current
    // note (one on a preset tone, so that the tone takes a free slot) and expects its file on the
    // card, accepted by the checker; then quits. The program's log, for the caller to look at.
    std::string LoadsAToneIntoAFreeSlot(const std::vector<std::string>& environment)
    {
        const pid_t pid = StartOnCard(environment);
        EXPECT_GT(pid, 0);
        const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
        EXPECT_FALSE(main.empty()) << "connected to the card; windows: " << WindowList();
        if (main.empty())
            return mProgram->LastLog();
        ParkPointer();
        const fs::path original = SongFolder(mOriginal, "SONG0002.QX0");
        const std::set<std::string> tonesBefore = ToneFiles(original);

        const fs::path wav = mProgram->Root() / "tone.wav";
        std::string output;
        EXPECT_EQ(RunCommand("sox -n -r 44100 -b 16 -c 1 " + Quoted(wav.string()) + " synth 0.3 sine 440 fade 0 0.3 0.25",
                             &output),
                  0)
            << output;
        const std::string chooser =
            ClickUntilShown(main, kToneLoad, [&] { return mProgram->WaitForWindow("^Load a tone$", 20.0); });
        EXPECT_FALSE(chooser.empty()) << "the chooser opens";
        EXPECT_TRUE(ChooseFile(wav, "Load a tone")) << "the WAV chosen";

        // The tone's file on the card, or the alert that tells the load failed.
        std::string added;
        fs::path song;
        bool failureTold = false;
        WaitUntil([&] {
            song = SongFolder(CopyOfCard("after-tone"), "SONG0002.QX0");
            for (const std::string& name : ToneFiles(song))
                if (!tonesBefore.count(name))
                    added = name;
            failureTold = added.empty() && !WaitForAlert(0.1, 300).empty(); // the tone's message is a tall one
            return !added.empty() || failureTold;
        });
        const bool written = !added.empty();
        EXPECT_TRUE(written) << "the tone's file on the card" << (failureTold ? "; the program told a failure" : "");
        if (!written) {
            // The program tells its failure in an alert that holds it: it goes without quitting.
            ::kill(pid, SIGKILL);
            mProgram->Wait(pid);
            return mProgram->LastLog();
        }
        {
            std::string check;
            EXPECT_EQ(RunCommand(Python() + " " + Tool("General/Tools/check_song_files.py") + " " + Quoted(song.string()) +
                                     " --original " + Quoted(original.string()) + " --tone " + added,
                                 &check),
                      0)
                << check;
            for (const auto& entry : fs::directory_iterator(song))
                EXPECT_NE(entry.path().filename().string().rfind(".qx-copy-", 0), 0u) << "a copy left behind";
        }
        Quit(*mProgram, main, pid);
        return mProgram->LastLog();
    }
};

// The data folder's place is taken by a FIFO: the editor runs without one, and says so.
TEST_F(ToneLoadTest, WithoutADataFolderAToneLoadsAsEverywhere)
{
    const fs::path company = mProgram->Root() / "data" / "VELT";
    fs::remove_all(company);
    ASSERT_EQ(::mkfifo(company.c_str(), 0600), 0);
    const std::string log = LoadsAToneIntoAFreeSlot({});
    EXPECT_NE(log.find("running without the data folder"), std::string::npos) << "the editor said it has no data folder: " << log;
}

// The data folder is there but takes no staged tone (as a full home folder would not; here its
// staging file's name is taken by a folder): the tone is made in memory and loads all the same.
TEST_F(ToneLoadTest, ADataFolderThatTakesNoStagedToneLoadsItAllTheSame)
{
    fs::create_directories(mProgram->DataFolder() / "SOUNDnnn.QX0");
    const std::string log = LoadsAToneIntoAFreeSlot({});
    EXPECT_EQ(log.find("running without the data folder"), std::string::npos) << "the editor has its data folder: " << log;
    EXPECT_TRUE(fs::is_directory(mProgram->DataFolder() / "SOUNDnnn.QX0")) << "what stands in the data folder stays";
}

TEST_F(ToneLoadTest, AVolumeWithoutRenameFlagsOrHardLinksTakesANewTone)
{
    for (const char* refused : {"rename-flags", "rename-flags,link"}) {
        SCOPED_TRACE(refused);
        const std::string log = LoadsAToneIntoAFreeSlot({std::string("LD_PRELOAD=") + QX_REFUSING_VOLUME_SHIM,
                                                         std::string("QX_REFUSE=") + refused, "QX_REFUSE_TELL=1",
                                                         "ASAN_OPTIONS=verify_asan_link_order=0"});
        EXPECT_NE(log.find("refused: rename-flags"), std::string::npos) << "the volume refused rename flags: " << log;
        if (std::string(refused).find("link") != std::string::npos) {
            EXPECT_NE(log.find("refused: link"), std::string::npos) << "the volume refused hard links: " << log;
        }
    }
}

} // namespace
