// Tone files written onto a volume through the data folder's staged copy.

#include "General/Verso/ToneFile.h"
#include "GE/Zul/FrameWork/Zul.h"

#include "Tests/General/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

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
    }
    void TearDown() override { Zul().mDataFolder = mSaved; }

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

TEST_F(ToneFileWriter, WithoutAUsableDataFolderTheDevicesFileStays)
{
    const std::vector<unsigned char> before(10, 0xAB);
    QxTest::WriteBytes(Target(), before);
    for (const std::string& folder : {(mTemp.Path() / "missing").string() + "/", std::string()}) {
        Zul().mDataFolder = folder;
        EXPECT_FALSE(CToneFile::Write(Target(), mTone, mSamples)) << folder;
        EXPECT_EQ(QxTest::ReadBytes(Target()), before);
    }
    Zul().mDataFolder = (mTemp.Path() / "data").string() + "/";
    EXPECT_FALSE(CToneFile::Write((mTemp.Path() / "no-such-folder" / "SOUND007.QX0").string(), mTone, mSamples));
}

} // namespace
