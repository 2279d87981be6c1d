// The editor writing a slot at the moment another writer of the card (another copy of the editor,
// here a stand-in that takes the same lock on the song file) is in the middle of its own
// read-change-write of that file: the editor waits for it and builds on what it wrote, so both
// changes stand, and the editor tells of no failure.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace EndToEnd;

// Another writer: takes the song file's lock as every copy of the editor does, reads the file,
// says so (the file `locked`), keeps it for a while as a slow card would, then writes its image
// back with slot 8's name changed, and says so (the file `done`) once it has let the lock go.
constexpr char kOtherWriter[] = R"(
import fcntl, os, struct, sys, time
path, locked, done = sys.argv[1:4]
with open(path, "r+b") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    data = bytearray(f.read())
    open(locked, "w").close()
    time.sleep(4)
    record = struct.unpack_from("<i", data, 48)[0]
    at = 64 + record * 7
    data[at:at + 8] = b"OTHER   "
    f.seek(0)
    f.write(data)
    f.flush()
    os.fsync(f.fileno())
open(done, "w").close()
)";

class SongFileLockTest : public CEndToEndTest {};

TEST_F(SongFileLockTest, AWriteWaitsForAnotherWriterOfTheFileAndBothChangesStand)
{
    const fs::path original = SongFolder(mOriginal, "SONG0002.QX0");
    const std::vector<std::string> before = Patterns(original);
    ASSERT_EQ(before.size(), 100u);
    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "connected to the card; windows: " << WindowList();
    ParkPointer();

    // A kick added, and the write panel open on slot 5.
    ClickMain(main, GridCell(kKick, 96), 2);
    ASSERT_TRUE(WaitForNote(main, kKick, 96));
    const std::string title = "Write the pattern into a slot";
    const std::string panel = OpenPanel(main, kWritePattern, title);
    ASSERT_FALSE(panel.empty()) << "the write panel opens; windows: " << WindowList();
    ClickPanel(panel, {kPanelFirstRow.x, kPanelFirstRow.y + 4 * kPanelRowHeight});

    // The other writer in the middle of its write when OK is clicked.
    const fs::path locked = mProgram->Root() / "locked";
    const fs::path done = mProgram->Root() / "done";
    const fs::path script = mProgram->Root() / "other_writer.py";
    std::ofstream(script) << kOtherWriter;
    const fs::path patternFile = SongFolder(mCard, "SONG0002.QX0") / "PATTERN.QX0";
    Shell("nsenter -t " + std::to_string(pid) + " -m -- " + Python() + " " + Quoted(script.string()) + " " +
          Quoted(patternFile.string()) + " " + Quoted(locked.string()) + " " + Quoted(done.string()) + " >" +
          Quoted((mProgram->Root() / "other_writer.log").string()) + " 2>&1 &");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(locked); })) << ReadBytes(mProgram->Root() / "other_writer.log");
    ClickPanel(panel, kPanelOk);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(done); })) << ReadBytes(mProgram->Root() / "other_writer.log");

    std::vector<std::string> after;
    const bool both = WaitUntil([&] {
        after = Patterns(SongFolder(CopyOfCard("after"), "SONG0002.QX0"));
        return after.size() == 100 && after[4].find(":" + std::to_string(kKick) + ":") != std::string::npos &&
               after[7].find("'OTHER'") != std::string::npos;
    });
    ASSERT_TRUE(both) << "the editor's slot 5 and the other writer's slot 8 stand: 5 " << (after.size() > 4 ? after[4] : "")
                      << " / 8 " << (after.size() > 7 ? after[7] : "");
    EXPECT_TRUE(WaitForAlert(1.0, 300).empty()) << "no failure told; windows: " << WindowList();
    for (std::size_t p = 0; p < before.size(); ++p) {
        if (p != 4 && p != 7) {
            EXPECT_EQ(after[p], before[p]) << "slot " << p + 1 << " as it was";
        }
    }
    std::string output;
    EXPECT_EQ(RunCommand(Python() + " " + Tool("General/Tools/check_song_files.py") + " " +
                             Quoted(SongFolder(CopyOfCard("checked"), "SONG0002.QX0").string()) + " --original " +
                             Quoted(original.string()),
                         &output),
              0)
        << output;
    Quit(*mProgram, main, pid);
}

} // namespace
