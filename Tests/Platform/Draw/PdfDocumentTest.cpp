// The printed document: paragraphs wrap to the width they are given, pictures that cannot be
// read or cut as asked are refused without drawing, and a file that cannot be written says so.

#include "Platform/Draw/PdfDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class PdfDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("qx-pdf-" + std::to_string(::getpid()));
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }
    fs::path mFolder;
};

TEST_F(PdfDocumentTest, AParagraphWrapsToItsWidthInBothLanguages)
{
    Draw::CPdfDocument document((mFolder / "wrap.pdf").string(), 595, 842, "ja", "Wrap");
    ASSERT_TRUE(document.IsValid());
    const Draw::SParagraphStyle style;
    std::string longWords(60, 'w');
    longWords += " words that go on and on and on";
    for (const std::string& text :
         {longWords, std::string("パターンをスロットに書き込む。ドラムキットをスロットに書き込む。")}) {
        SCOPED_TRACE(text);
        const std::vector<Draw::STextRun> runs = {{text}, {" bold", true}, {" code", false, true}};
        const double wide = document.ParagraphHeight(runs, style, 2000);
        const double narrow = document.ParagraphHeight(runs, style, 80);
        EXPECT_GT(wide, 0.0);
        EXPECT_GT(narrow, 2 * wide) << "wrapped onto several lines";
    }
    std::string error;
    EXPECT_TRUE(document.Finish(error)) << error;
    EXPECT_GT(fs::file_size(mFolder / "wrap.pdf"), 0u);
}

// A command broken at its hyphen reads as another command, and a reader's copy of it loses the
// hyphen: a run of whole words overflows its line rather than break inside a word.
TEST_F(PdfDocumentTest, ARunOfWholeWordsBreaksOnlyAtItsSpaces)
{
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        Draw::CPdfDocument document((mFolder / "words.pdf").string(), 595, 842, language, "Words");
        ASSERT_TRUE(document.IsValid());
        const Draw::SParagraphStyle style;
        const double line = document.ParagraphHeight({{"x"}}, style, 2000);
        // Room for "./run-" but not for the whole command.
        constexpr double kNarrow = 45.0;
        const Draw::STextRun broken{"./run-editor.sh", false, true};
        Draw::STextRun whole = broken;
        whole.wholeWords = true;
        ASSERT_GT(document.ParagraphHeight({broken}, style, kNarrow), 1.5 * line) << "breaks inside when it may";
        EXPECT_LT(document.ParagraphHeight({whole}, style, kNarrow), 1.5 * line) << "one line, though too long for it";
        EXPECT_LT(document.ParagraphHeight({{"インストール後は"}, whole, {"を実行"}}, style, 2000), 1.5 * line);
        // The spaces between its words still break.
        Draw::STextRun command{"sox drum.wav -r 44100 -b 16 drum-44k.wav", false, true, true};
        EXPECT_GT(document.ParagraphHeight({command}, style, 2 * kNarrow), 3.5 * line);
        std::string error;
        EXPECT_TRUE(document.Finish(error)) << error;
    }
}

// A command broken at a space runs as two when a reader copies it, and a number read apart from
// its unit reads as a bare number: an unbroken run is never broken, though the line still breaks
// before and after it, and runs so marked that follow one another stay together.
TEST_F(PdfDocumentTest, AnUnbrokenRunStaysWholeWithTheLineBreakingAroundIt)
{
    for (const char* language : {"en", "ja"}) {
        SCOPED_TRACE(language);
        Draw::CPdfDocument document((mFolder / "unbroken.pdf").string(), 595, 842, language, "Unbroken");
        ASSERT_TRUE(document.IsValid());
        const Draw::SParagraphStyle style;
        const double line = document.ParagraphHeight({{"x"}}, style, 2000);
        Draw::STextRun command{"sox drum.wav -r 44100 -b 16 drum-44k.wav", false, true, true};
        ASSERT_GT(document.ParagraphHeight({command}, style, 60.0), 3.5 * line) << "breaks at its spaces when it may";
        command.unbroken = true;
        EXPECT_LT(document.ParagraphHeight({command}, style, 60.0), 1.5 * line) << "never broken, though too long";
        // The line still breaks before it and after it.
        for (const char* before : {"convert it with ", "変換は"}) {
            EXPECT_LT(document.ParagraphHeight({{before}, command, {" then"}}, style, 2000), 1.5 * line);
            EXPECT_GT(document.ParagraphHeight({{before}, command, {" then"}}, style, 60.0), 2.5 * line);
        }

        // "22.05 " bold and "kHz" plain, both kept: one piece, though the width would break it
        // where they meet.
        Draw::STextRun number{"22.05 ", true};
        number.unbroken = true;
        Draw::STextRun unit{"kHz"};
        unit.unbroken = true;
        const double tight = 30.0;
        EXPECT_GT(document.ParagraphHeight({{"22.05 ", true}, {"kHz"}}, style, tight), 1.5 * line);
        EXPECT_LT(document.ParagraphHeight({number, unit}, style, tight), 1.5 * line);
        // A plain run between two kept ones still breaks.
        EXPECT_GT(document.ParagraphHeight({number, {" and "}, unit}, style, tight), 1.5 * line);
        std::string error;
        EXPECT_TRUE(document.Finish(error)) << error;
    }
}

TEST_F(PdfDocumentTest, APictureIsDrawnWholeOrCutAndRefusedWhenItCannotBe)
{
    const std::string png = (fs::path(QX_FIXTURES_DIR) / "Screens" / "readSong-en.png").string(); // 440 x 380
    int width = 0, height = 0;
    ASSERT_TRUE(Draw::CPdfDocument::PictureSize(png, width, height));
    EXPECT_EQ(width, 440);
    EXPECT_EQ(height, 380);
    EXPECT_FALSE(Draw::CPdfDocument::PictureSize((mFolder / "none.png").string(), width, height));

    Draw::CPdfDocument document((mFolder / "pictures.pdf").string(), 595, 842, "en", "Pictures");
    struct Case {
        const char* what;
        std::string path;
        Draw::SRect source;
        bool drawn;
    };
    const Case cases[] = {
        {"whole", png, {}, true},
        {"a part", png, {10, 20, 100, 50}, true},
        {"a part reaching the edge", png, {340, 280, 100, 100}, true},
        {"a part beyond the right", png, {341, 0, 100, 10}, false},
        {"a part beyond the bottom", png, {0, 300, 10, 81}, false},
        {"a part left of the picture", png, {-1, 0, 10, 10}, false},
        {"no such file", (mFolder / "none.png").string(), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(document.DrawPicture(c.path, c.source, 50, 50, 200), c.drawn);
    }
    std::string error;
    EXPECT_TRUE(document.Finish(error)) << error;
}

TEST_F(PdfDocumentTest, AFileThatCannotBeWrittenIsReported)
{
    Draw::CPdfDocument document((mFolder / "no-such-folder" / "manual.pdf").string(), 595, 842, "en", "Nowhere");
    EXPECT_FALSE(document.IsValid());
    std::string error;
    EXPECT_FALSE(document.Finish(error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
