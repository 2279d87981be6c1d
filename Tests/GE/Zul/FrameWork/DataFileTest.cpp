// The parameter data file: its byte-exact header, a round trip of a struct's data, and the
// refusals that must leave the struct and the file on disk as they were.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulDataFile.h"
#include "GE/Zul/FrameWork/ZulStruct.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Adds nothing to CZulDataFile; the tests use it wherever a concrete data file object is needed.
class CTestDataFile : public CZulDataFile {};

class DataFileTest : public ::testing::Test {
protected:
    // Builds the framework from the Basic.xml fixture, routes error reports into mErrors, and
    // points mFile at the "vs" root before any test calls Read or Write, so every report those
    // calls make is captured.
    void SetUp() override
    {
        ASSERT_TRUE(mFramework.Build(ReadFixture("Basic.xml"))) << mFramework.mMonitor;
        mErrors = new CRecordingOut;
        // Reports go to the process-wide root's buffered error output.
        Zul().SetBufferedErrorOut(mErrors);
        ASSERT_TRUE(mFramework.mZul->mBufferManager.NameToStruct(CZulName("vs"), mRoot));
        mFile.SetStruct(mRoot);
        // The process id in the directory name keeps separate test processes from writing into
        // each other's files.
        mDir = std::filesystem::temp_directory_path() / ("zul_data_file_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override
    {
        // Detaches mErrors so the process-wide root no longer writes to it once this test is over.
        Zul().SetBufferedErrorOut(nullptr);
        std::filesystem::remove_all(mDir);
    }

    std::string Path(const char* name) const { return (mDir / name).string(); }
    // Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CTestFramework mFramework;
    CRecordingOut* mErrors = nullptr;
    CZulStruct* mRoot = nullptr;
    CTestDataFile mFile;
    std::filesystem::path mDir;
};

} // namespace

TEST_F(DataFileTest, HeaderIsByteExactAndDataRoundTrips)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    // Changing tempo marks the root as modified, so the IsModified check after Write shows that a
    // successful write clears the flag; 77 is also the value the later Read must bring back.
    buffers.ModifyValueInteger(mFramework.Value("vs.common.tempo"), 77);
    const std::string path = Path("a.dat");
    ASSERT_TRUE(mFile.Write(path));
    EXPECT_FALSE(dynamic_cast<CZulRootStruct*>(mRoot)->IsModified());
    const std::string bytes = Contents(path);
    ASSERT_GE(bytes.size(), 256u);
    // Expected 256-byte header: a 16-byte magic at 0, the root name padded with spaces to 64 bytes
    // at 16, a 16-byte tag of spaces at 80, and zero bytes up to 256.
    std::string header(256, '\0');
    header.replace(0, 16, "ZulDataFile00001");
    header.replace(16, 64, "vs" + std::string(62, ' '));
    header.replace(80, 16, std::string(16, ' '));
    EXPECT_EQ(bytes.substr(0, 256), header);
    std::string data;
    // The data section after the header must equal each leaf struct's data buffer, joined in this
    // order.
    for (const auto& leafData : {"vs.common", "vs.pads.pad[0]", "vs.pads.pad[1]", "vs.pads.pad[2]", "vs.pads.pad[3]"}) {
        CZulStruct* leaf = nullptr;
        ASSERT_TRUE(buffers.NameToStruct(CZulName(leafData), leaf));
        data.append(leaf->GetData()->begin(), leaf->GetData()->end());
    }
    EXPECT_EQ(bytes.substr(256), data);

    // Setting tempo to 1 before reading makes the check against 77 prove that Read restored the
    // written value.
    buffers.ModifyValueInteger(mFramework.Value("vs.common.tempo"), 1);
    // Bytes after the section are ignored.
    std::ofstream(path, std::ios::binary | std::ios::app) << "trailing";
    ASSERT_TRUE(mFile.Read(path));
    EXPECT_EQ(mFramework.Value("vs.common.tempo")->GetInteger(), 77);
    EXPECT_TRUE(mErrors->mText.empty());
}

TEST_F(DataFileTest, RefusalsLeaveStructAndFileAsTheyWere)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    const std::string path = Path("b.dat");
    ASSERT_TRUE(mFile.Write(path));
    const std::string good = Contents(path);
    buffers.ModifyValueInteger(mFramework.Value("vs.common.tempo"), 9);

    // mReports is how many times message 4 must appear in the error output for that case.
    struct Case {
        const char* mWhat;
        std::string mContents;
        int mReports;
    };
    // Overwrites the first three bytes of the tag field, so the header names a different tag.
    std::string otherTag = good;
    otherTag.replace(80, 3, "tag");
    // Moves "vs" two places right inside the name field, giving "  vs" followed by 60 spaces;
    // rewriting the magic leaves it unchanged.
    std::string blanks = good;
    blanks.replace(0, 16, "ZulDataFile00001");
    blanks.replace(16, 4, "  vs");
    // A file shorter than the 256-byte header produces two reports; each of the other refusals
    // produces one.
    const Case cases[] = {
        {"shorter than a header", good.substr(0, 100), 2},
        {"another tag", otherTag, 1},
        {"section cut short", good.substr(0, good.size() - 1), 1},
    };
    for (const Case& c : cases) {
        // Each case replaces the whole file, so no bytes from an earlier case remain.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.mContents;
        mErrors->mText.clear();
        EXPECT_FALSE(mFile.Read(path)) << c.mWhat;
        // Builds the expected text as message 4 repeated mReports times, e.g. two copies for the
        // short file.
        EXPECT_EQ(mErrors->mText, std::string() + [&] {
            std::string t;
            for (int i = 0; i < c.mReports; ++i) {
                t += ZulMessageText(4);
            }
            return t;
        }()) << c.mWhat;
        // Tempo must still be 9, the value set before any failed Read, which shows that a refused
        // file loads nothing into the struct.
        EXPECT_EQ(mFramework.Value("vs.common.tempo")->GetInteger(), 9) << c.mWhat;
    }
    // Extra blanks around a field still match.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << blanks;
    EXPECT_TRUE(mFile.Read(path));

    // With no struct set the file on disk is not touched.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
    // A data file whose struct was never set.
    CTestDataFile empty;
    mErrors->mText.clear();
    // Write must fail and leave the good bytes already on disk in place, as the next check
    // confirms.
    EXPECT_FALSE(empty.Write(path));
    EXPECT_EQ(Contents(path), good);
    // The failed Write reports message 5 exactly once.
    EXPECT_EQ(mErrors->mText, ZulMessageText(5));
    EXPECT_FALSE(empty.Read(path));
    // DataFile() returns the same object on every call.
    EXPECT_EQ(&DataFile(), &DataFile());
}

TEST(ZulDataFile, LongStructNamesAreComparedAsTheHeaderHoldsThem)
{
    // 70 characters is longer than the 64-byte name field in the header.
    const std::string longName(70, 'n');
    CTestFramework framework;
    ASSERT_TRUE(framework.Build("<structType><type>L</type><name>" + longName +
                                "</name><address>00 00 00 00</address><struct><type>M</type></struct></structType>"
                                "<structType><type>M</type><name>m</name><address>00 00 00 00</address>"
                                "<value><type>int1x7</type><name>v</name><default>3</default></value></structType>"
                                "<struct><type>L</type></struct>"))
        << framework.mMonitor;
    CZulStruct* root = nullptr;
    ASSERT_TRUE(framework.mZul->mBufferManager.NameToStruct(CZulName(longName), root));
    CTestDataFile file;
    file.SetStruct(root);
    // Uses the stream-level calls, so no file is involved.
    std::stringstream stream;
    ASSERT_TRUE(file.WriteStructData(stream));
    // The header keeps only the first 64 characters of the name.
    EXPECT_EQ(stream.str().substr(16, 64), longName.substr(0, 64));
    // Rewinds the read position so ReadStructData starts at the header just written.
    stream.seekg(0);
    EXPECT_TRUE(file.ReadStructData(stream));
}
