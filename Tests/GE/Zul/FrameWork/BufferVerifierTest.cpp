// The buffer verifier's refusals and its report with a requester that never gets an answer.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulBufferVerifier.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulMidiRequester.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Counts each request and answers none of them, so every read the verifier starts fails.
class CSilentRequester : public CZulMidiRequester {
public:
    using CZulMidiRequester::Request;
    bool Request(const CZulAddress&, long) override
    {
        ++mRequests;
        return false;
    }
    int mRequests = 0;
};

// The leaf l holds a (range 0 to 10, default 5), same (range 3 to 3, default 3) and a four-byte
// string s with default "ab". All three sit under root r, and the verifier reports on them.
const char kScript[] =
    "<structType><type>L</type><name>l</name><address>00 00</address>"
    "<value><type>int1x7</type><name>a</name><range>0,10</range><default>5</default></value>"
    "<value><type>int1x7</type><name>same</name><range>3,3</range><default>3</default></value>"
    "<value><type>string</type><name>s</name><size>04</size><default>ab</default></value></structType>"
    "<structType><type>R</type><name>r</name><address>10 00 00 00</address><struct><type>L</type></struct></structType>"
    "<struct><type>R</type></struct>";

class BufferVerifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Error lines go to a recording output, so tests can compare the full error text.
        mErrors = new CRecordingOut;
        Zul().SetErrorOut(mErrors);
        // The process id in the folder name keeps concurrent test runs apart. The verifier's
        // report file is written into this folder, reached through Zul()'s script folder, which
        // needs the trailing slash.
        mDir = std::filesystem::temp_directory_path() / ("zul_verifier_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mDir);
        Zul().mScriptFolder = mDir.string() + "/";
        // MIDI support is installed before any script is built.
        InstallZulMidi(*mFramework.mZul);
    }
    void TearDown() override
    {
        // Zul() outlives the fixture. The error output and the folder are detached before the
        // directory is removed, so later tests do not write into either.
        Zul().SetErrorOut(nullptr);
        Zul().mScriptFolder.clear();
        std::filesystem::remove_all(mDir);
    }
    std::string Report() const
    {
        // If the report file is missing, the stream fails and the result is an empty string.
        std::ifstream in(mDir / "BufferVerification.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CTestFramework mFramework;
    CRecordingOut* mErrors = nullptr;
    std::filesystem::path mDir;
};

} // namespace

TEST_F(BufferVerifierTest, RefusesWithoutInputOrRequester)
{
    ASSERT_TRUE(mFramework.Build(kScript)) << mFramework.mMonitor;
    EXPECT_FALSE(CZulBufferVerifier::Verify("r"));
    EXPECT_EQ(mErrors->mText, "There is no MIDI input.\n");

    CTestFramework withInput;
    InstallZulMidi(*withInput.mZul);
    // The second framework's script adds a MIDI input but sets no requester on it. The refusal
    // therefore changes to the missing requester.
    ASSERT_TRUE(withInput.Build(std::string(kScript) + "<midiIn><name>in</name></midiIn>"));
    mErrors->mText.clear();
    EXPECT_FALSE(CZulBufferVerifier::Verify("r"));
    EXPECT_EQ(mErrors->mText, "MIDI requester is not set to MIDI input.\n");

    CSilentRequester requester;
    MidiIns()[0].SetRequester(&requester);
    mErrors->mText.clear();
    // Names are taken one per line with surrounding spaces trimmed. An undefined struct name fails
    // the whole call before any report file is created.
    EXPECT_FALSE(CZulBufferVerifier::Verify("r\n  r.nothing \n"));
    EXPECT_EQ(mErrors->mText, "Struct r.nothing is not defined.\n");
    EXPECT_FALSE(std::filesystem::exists(mDir / "BufferVerification.txt"));

    // An empty list still opens and empties the report.
    std::ofstream(mDir / "BufferVerification.txt") << "old";
    // A list of blank lines verifies nothing and succeeds. Opening the report still truncates the
    // old content.
    EXPECT_TRUE(CZulBufferVerifier::Verify("\n \n"));
    EXPECT_EQ(Report(), "");
}

TEST_F(BufferVerifierTest, ReportsEveryFailedReadAndMismatch)
{
    ASSERT_TRUE(mFramework.Build(std::string(kScript) + "<midiIn><name>in</name></midiIn>"));
    CSilentRequester requester;
    MidiIns()[0].SetRequester(&requester);
    EXPECT_FALSE(CZulBufferVerifier::Verify("r"));
    // One request is made for each of the three samples, which are the minimum, maximum and
    // default. Each request fails.
    EXPECT_EQ(requester.mRequests, 3);
    std::string expected = "struct: r.l:\n";
    const char* samples[] = {"mininum", "maximun", "default"};
    for (const char* sample : samples) {
        expected += "    error: Unable to read struct r.l.\n";
        // After the failed read, a does not match its expected sample. same and s get nothing
        // after the colon.
        expected += std::string("    ") + sample + " value: r.l.a: ERROR: Unmatched.\n";
        expected += std::string("    ") + sample + " value: r.l.same: \n";
        expected += std::string("    ") + sample + " value: r.l.s: \n";
    }
    EXPECT_EQ(Report(), expected);
    EXPECT_STREQ(CZulBufferVerifier::ToSampleText(CZulBufferVerifier::SampleMaximum), "maximun");
}
