// The two manuals as the build sets them, read back with poppler's tools: several pages, every
// control of the main window named in the manual's language, every picture of the guide
// embedded, and the same bytes from every run of the tool. A guide with a slip, or a picture
// that is not there, stops the tool with the line at fault and leaves no manual behind.

#include "Tests/App/ProgramRun.h"
#include "Tests/Support/TestNeeds.h"
#include "Tools/Manual/GuideSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ProgramRun::Quoted;
using ProgramRun::ReadBytes;
using ProgramRun::RunCommand;

// Text with every space and line break taken out: a name the page wraps still matches.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f')
            squeezed += c;
    return squeezed;
}

struct SManual {
    const char* language;
    const char* file;
    // What the manual must name: the controls as the main window labels them, and the words the
    // language calls them by.
    std::vector<std::string> names;
};

// The labels on the main window, the same in both languages.
const std::vector<std::string> kControls = {
    "CONNECT", "DISCONNECT", "Read Song", "PATTERN", "ARRANGEMENT", "DRUM KIT", "VOLUME", "Bank", "PRESET",
    "SONG", "EDIT", "No.", "Name", "Time", "Length", "Velocity", "Step", "Import SMF", "Clear", "Write",
    "Drag:", "MEASURE", "TEMPO", "TIME SIG.", "STEP", "Tempo", "BPM", "120", "Zoom", "Note", "Key", "Pan",
    "Load Tone", "Copy Tone", "Unassign", "No Tone", "Preview volume", "CRASH", "RIDE", "OPEN HH", "CLOSED HH",
    "TOM1", "TOM4", "KICK", "SNARE", "STICK", "COWBELL",
};

const SManual kManuals[] = {
    {"en", "QX-410TRRhythmEditorManualE.pdf",
     {"the grid", "velocity", "timeline", "pads", "tempo", "Auditioning", "Writing into a slot",
      "Importing MIDI files", "Importing tones", "44.1 kHz", "8 or 16 bits", "mono or stereo", "0.1 second",
      "13 seconds", "\"SONG KIT 1\" to \"SONG KIT 5\"", "The language", "What the editor does not do",
      "Show all files", "File > Quit", "Help > QX-410TR Rhythm Editor Manual"}},
    {"ja", "QX-410TRRhythmEditorManualJ.pdf",
     {"グリッド", "ベロシティ", "タイムライン", "パッド", "テンポ", "パン", "試聴する", "スロットに書き込む",
      "MIDI ファイルを取り込む", "トーンを取り込む", "44.1 kHz", "8 ビットまたは 16 ビット", "モノラルまたはステレオ",
      "0.1 秒", "13 秒", "「SONG KIT 1」～「SONG KIT 5」", "言語", "このエディターでできないこと",
      "すべてのファイルを表示", "ファイル > 終了", "ヘルプ > QX-410TR Rhythm Editor マニュアル"}},
};

class ManualsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_TOOLS("pdftotext", "pdfinfo", "pdfimages");
        mTemporary = fs::temp_directory_path() / ("qx-manuals-" + std::to_string(::getpid()));
        fs::remove_all(mTemporary);
        fs::create_directories(mTemporary);
    }
    void TearDown() override { fs::remove_all(mTemporary); }

    static fs::path Built(const SManual& manual) { return fs::path(QX_BINARY_DIR) / "Manual" / manual.file; }
    static fs::path Guide(const SManual& manual)
    {
        return fs::path(QX_SOURCE_DIR) / "Manual" / (std::string("guide-") + manual.language + ".md");
    }
    static std::string Tool(const std::string& language, const fs::path& guide, const fs::path& pdf)
    {
        return Quoted(QX_MANUAL_TOOL) + " " + language + " " + Quoted(guide.string()) + " " + Quoted(pdf.string());
    }

    fs::path mTemporary;
};

TEST_F(ManualsTest, EachManualNamesEveryControlInItsLanguageOverSeveralPagesWithThePictures)
{
    for (const SManual& manual : kManuals) {
        SCOPED_TRACE(manual.language);
        std::string output;
        ASSERT_EQ(RunCommand("pdfinfo " + Quoted(Built(manual).string()), &output), 0) << output;
        const std::size_t pages = output.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << output;
        EXPECT_GE(std::atoi(output.c_str() + pages + 6), 10) << output;

        ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 " + Quoted(Built(manual).string()) + " -", &output), 0) << output;
        const std::string text = Squeezed(output);
        std::vector<std::string> names = kControls;
        names.insert(names.end(), manual.names.begin(), manual.names.end());
        for (const std::string& name : names)
            EXPECT_NE(text.find(Squeezed(name)), std::string::npos) << "the manual names " << name;

        // One embedded picture for each picture of the guide.
        std::vector<SGuideBlock> blocks;
        SGuideError error;
        ASSERT_TRUE(ReadGuide(ReadBytes(Guide(manual)), blocks, error)) << error.line << ": " << error.message;
        std::size_t pictures = 0;
        for (const SGuideBlock& block : blocks)
            pictures += block.kind == SGuideBlock::EKind::Picture;
        EXPECT_GE(pictures, 10u);
        ASSERT_EQ(RunCommand("pdfimages -list " + Quoted(Built(manual).string()), &output), 0) << output;
        std::istringstream lines(output);
        std::string line;
        std::size_t images = 0;
        while (std::getline(lines, line))
            images += line.find(" image ") != std::string::npos;
        EXPECT_EQ(images, pictures) << output;
    }
}

TEST_F(ManualsTest, EveryRunOfTheToolMakesTheSameBytesAsTheBuild)
{
    for (const SManual& manual : kManuals) {
        SCOPED_TRACE(manual.language);
        const std::string built = ReadBytes(Built(manual));
        ASSERT_FALSE(built.empty());
        for (int run = 0; run < 2; ++run) {
            const fs::path pdf = mTemporary / (std::to_string(run) + manual.file);
            std::string output;
            ASSERT_EQ(RunCommand(Tool(manual.language, Guide(manual), pdf), &output), 0) << output;
            EXPECT_TRUE(ReadBytes(pdf) == built) << "run " << run << " differs from the build's manual";
        }
    }
}

TEST_F(ManualsTest, AGuideWithASlipOrAMissingPictureStopsTheToolWithItsLine)
{
    struct Case {
        const char* what;
        std::string guide;
        std::string said;
    };
    const Case cases[] = {
        {"a slip", "# Title\n\nText\n#### Too deep\n", "guide.md:4: "},
        {"a picture that is not there", "# Title\n\n![Caption](missing.png)\n", "guide.md:3: "},
        {"a crop outside the picture", "# Title\n\n![C](screen.png \"crop 400 0 100 10\")\n", "guide.md:3: "},
    };
    // A picture of 440 x 380 pixels beside the guide.
    fs::copy_file(fs::path(QX_FIXTURES_DIR) / "Screens" / "readSong-en.png", mTemporary / "screen.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path guide = mTemporary / "guide.md";
        std::ofstream(guide, std::ios::binary) << c.guide;
        const fs::path pdf = mTemporary / "manual.pdf";
        std::string output;
        EXPECT_NE(RunCommand(Tool("en", guide, pdf), &output), 0);
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_FALSE(fs::exists(pdf.string() + ".part"));
    }
}

}  // namespace
