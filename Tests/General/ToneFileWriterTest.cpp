// Tone files written onto a volume: staged in the data folder where there is one, and placed
// on the card in one piece.

#include "General/Verso/DeviceFile.h"
#include "General/Verso/ToneFile.h"
#include "GE/Zul/FrameWork/Zul.h"

#include "Tests/General/RunCommand.h"
#include "Tests/General/SongFixture.h"
#include "Tests/General/TestSupport.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ToneFileWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(mTemp.Path() / "data");
        fs::create_directories(mTemp.Path() / "song");
        mSaved = Zul().mDataFolder;
        Zul().mDataFolder = (mTemp.Path() / "data").string() + "/";
        mTone.mToneId = "songTone.007";
        mTone.mWaveId = "songWave.007";
        mTone.mEnd = 4399;
        mTone.mEnvelope[1].mTime = 4400;
        mSamples.assign(4400, 0.25);
        // The kit file, whose lock places a new tone where the volume has no other safe way.
        QxTest::WriteBytes(mTemp.Path() / "song" / "DRUMKIT.QX0", std::vector<unsigned char>(2732, 0));
    }
    void TearDown() override
    {
        UDeviceFile::ClearWriteFault();
        Zul().mDataFolder = mSaved;
    }

    static std::vector<std::string> Items(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Target() const { return (mTemp.Path() / "song" / "SOUND007.QX0").string(); }

    QxTest::CTempFolder mTemp;
    std::string mSaved;
    CTone mTone;
    std::vector<double> mSamples;
};

TEST_F(ToneFileWriter, ReplacesTheSlotsFileAndLeavesNoStagedCopy)
{
    QxTest::WriteBytes(Target(), std::vector<unsigned char>(10, 0xAB));
    fs::permissions(Target(), fs::perms::owner_read);
    ASSERT_TRUE(CToneFile::Write(Target(), mTone, mSamples));

    CTone read;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile().Read(Target(), read, samples));
    EXPECT_EQ(samples.size(), mSamples.size());
    EXPECT_NEAR(samples[100], 0.25, 1.0 / 32767);
    struct stat status {};
    ASSERT_EQ(::stat(Target().c_str(), &status), 0);
    // The device's next write must be able to replace it.
    EXPECT_NE(status.st_mode & S_IWUSR, 0u);
    EXPECT_TRUE(fs::is_empty(mTemp.Path() / "data"));
}

// A copy of the editor that has no data folder (another copy holds its lock, or it could not be
// made), or whose data folder takes no file now (gone, or a full home folder), writes tones as
// any other: into a free slot and over a slot's old tone, staged in memory. Only the card's own
// failure fails the write.
TEST_F(ToneFileWriter, WithoutADataFolderThatTakesTheToneItIsWrittenAllTheSame)
{
    std::unique_ptr<QxTest::StTmpfs> full;
    struct Case {
        const char* what;
        std::function<std::string()> dataFolder;
    };
    const Case cases[] = {
        {"no data folder", [] { return std::string(); }},
        {"a data folder gone", [&] { return (mTemp.Path() / "missing").string() + "/"; }},
        {"a full data folder",
         [&] {
             full = std::make_unique<QxTest::StTmpfs>(mTemp.Path() / "full", "size=64k");
             if (full->Error() != 0) {
                 return std::string();
             }
             // Filled to the last block.
             std::ofstream filler(mTemp.Path() / "full" / "filler", std::ios::binary);
             const std::vector<char> block(4096, 'x');
             while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
             }
             return (mTemp.Path() / "full").string() + "/";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Target());
        mSamples.assign(4400, 0.25);
        mTone.mEnd = 4399;
        mTone.mEnvelope[1].mTime = 4400;
        Zul().mDataFolder = c.dataFolder();
        if (std::string(c.what) == "a full data folder" && (full == nullptr || full->Error() != 0)) {
            QX_NEED_MISSING("mounting a tmpfs was refused");
        }
        ASSERT_TRUE(CToneFile::Write(Target(), mTone, mSamples)) << "a free slot";
        const std::vector<unsigned char> first = QxTest::ReadBytes(Target());
        mSamples.assign(8800, -0.5);
        mTone.mEnd = 8799;
        mTone.mEnvelope[1].mTime = 8800;
        ASSERT_TRUE(CToneFile::Write(Target(), mTone, mSamples)) << "over the slot's tone";
        CTone read;
        std::vector<double> samples;
        ASSERT_TRUE(CToneFile().Read(Target(), read, samples));
        EXPECT_EQ(samples.size(), 8800u);
        EXPECT_NEAR(samples[100], -0.5, 1.0 / 32767);
        EXPECT_NE(QxTest::ReadBytes(Target()), first);
        EXPECT_EQ(Items(mTemp.Path() / "song"), (std::vector<std::string>{"DRUMKIT.QX0", "SOUND007.QX0"}));
        EXPECT_FALSE(CToneFile::Write((mTemp.Path() / "no-such-folder" / "SOUND007.QX0").string(), mTone, mSamples))
            << "a song folder that is not there";
    }
    EXPECT_TRUE(fs::is_empty(mTemp.Path() / "data"));
    Zul().mDataFolder = (mTemp.Path() / "data").string() + "/";
}

// A tone loaded into a free slot takes the slot's name only while it is free: a file another
// writer put there meanwhile stays. Where the volume takes no rename flags (network and
// user-space volumes) the same holds, and also where it takes no hard links either; there the
// name is looked at and taken under the song folder's own lock, which every writer takes for
// this, and which is there even in a song folder without a kit file.
TEST_F(ToneFileWriter, ANewToneNeverReplacesAFileThatAppearedAtItsName)
{
    const char* refused = std::getenv("QX_REFUSE");
#ifdef QX_REFUSING_VOLUME_SHIM
    if (refused == nullptr) {
        // The same cases again in a program of their own whose volume refuses as those do.
        const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
        for (const char* refusal : {"rename-flags", "rename-flags,link"}) {
            SCOPED_TRACE(refusal);
            std::string output;
            const int status = QxTest::RunCommand(std::string("env LD_PRELOAD='") + QX_REFUSING_VOLUME_SHIM + "' QX_REFUSE=" + refusal
                                                      + " QX_REFUSE_TELL=1 ASAN_OPTIONS=verify_asan_link_order=0 " + self
                                                      + " --gtest_filter=ToneFileWriter.ANewToneNeverReplacesAFileThatAppearedAtItsName",
                                                  &output);
            EXPECT_EQ(status, 0) << output;
            EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
            EXPECT_NE(output.find("refused: rename-flags"), std::string::npos) << output;
            if (std::string(refusal).find("link") != std::string::npos) {
                EXPECT_NE(output.find("refused: link"), std::string::npos) << output;
            }
        }
    }
#endif
    const fs::path song = mTemp.Path() / "song";
    const auto slot = [&](int number) { return (song / ("SOUND00" + std::to_string(number) + ".QX0")).string(); };

    ASSERT_TRUE(CToneFile::Write(slot(7), mTone, mSamples)) << "a free slot";
    CTone read;
    std::vector<double> samples;
    ASSERT_TRUE(CToneFile().Read(slot(7), read, samples));
    EXPECT_EQ(samples.size(), mSamples.size());

    // Another writer puts a file at the name while this one writes its copy.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        UDeviceFile::InjectWriteFault(1, 100, UDeviceFile::EFault::eStop);
        ::_exit(CToneFile::Write(slot(8), mTone, mSamples) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    const std::vector<unsigned char> theirs(5000, 0x5C);
    QxTest::WriteBytes(slot(8), theirs);
    ::kill(writer, SIGCONT);
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the write failed: " << status;
    EXPECT_EQ(QxTest::ReadBytes(slot(8)), theirs);

    if (refused != nullptr && std::string(refused).find("link") != std::string::npos) {
        // The name is looked at only under the song folder's lock: while another holds it, the
        // writer waits. No kit file is needed for it.
        fs::remove(song / "DRUMKIT.QX0");
        const int kit = ::open(song.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(kit, 0);
        ASSERT_EQ(::flock(kit, LOCK_EX), 0);
        const pid_t waiting = ::fork();
        ASSERT_GE(waiting, 0);
        if (waiting == 0) {
            ::close(kit); // the lock stays the parent's alone
            UDeviceFile::InjectStopAtLockWait();
            ::_exit(CToneFile::Write(slot(9), mTone, mSamples) ? 0 : 1);
        }
        ASSERT_EQ(::waitpid(waiting, &status, WUNTRACED), waiting);
        EXPECT_TRUE(WIFSTOPPED(status)) << "waits for the kit file's lock: " << status;
        EXPECT_FALSE(fs::exists(slot(9)));
        ::close(kit);
        ::kill(waiting, SIGCONT);
        ASSERT_EQ(::waitpid(waiting, &status, 0), waiting);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(fs::exists(slot(9)));
    }
    for (const std::string& name : Items(song)) {
        EXPECT_NE(name.rfind(".qx-copy-", 0), 0u) << "no copy left behind: " << name;
    }
}

} // namespace
