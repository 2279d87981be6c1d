// The guide's source text read into blocks: every construct the manuals use, lines joined as
// each language needs, and every slip refused with the line it stands on.

#include "Tools/Manual/GuideSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using EKind = SGuideBlock::EKind;
using Draw::STextRun;

TEST(GuideSource, ReadsEveryConstructWithItsLine)
{
    // Fourteen lines, one for each construct; the last ends in "\r\n", and the expected caption
    // and path of "Whole" show that the carriage return never reaches the block.
    const std::string text = "# The Title\n"
                             "\n"
                             "## A section\n"
                             "A paragraph that\n"
                             "runs on with **bold** and `code`.\n"
                             "\n"
                             "### A part\n"
                             "- first item\n"
                             "  carried on\n"
                             "- second item\n"
                             "12. numbered\n"
                             "\n"
                             "![A crop](../pictures/main.png \"crop 8 77 845 353\")\n"
                             "![Whole](main.png)\r\n";
    std::vector<SGuideBlock> blocks;
    SGuideError error;
    ASSERT_TRUE(ReadGuide(text, blocks, error)) << error.line << ": " << error.message;
    // Nine blocks: blank lines make none, and the indented "  carried on" joins the first bullet
    // instead of starting a block of its own.
    ASSERT_EQ(blocks.size(), 9u);

    struct Expected {
        EKind kind;
        std::string text;
        int line;
    };
    const Expected expected[] = {
        {EKind::Title, "The Title", 1},        {EKind::Section, "A section", 3},
        {EKind::Paragraph, "A paragraph that runs on with bold and code.", 4},
        {EKind::Part, "A part", 7},            {EKind::Bullet, "first item carried on", 8},
        {EKind::Bullet, "second item", 10},    {EKind::Numbered, "numbered", 11},
        {EKind::Picture, "A crop", 13},        {EKind::Picture, "Whole", 14},
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].kind, expected[i].kind);
        // PlainText leaves out the markup, so "**bold**" and "`code`" compare here as plain bold
        // and code.
        EXPECT_EQ(PlainText(blocks[i].runs), expected[i].text);
        EXPECT_EQ(blocks[i].line, expected[i].line);
    }
    // The text splits into runs wherever the style changes. Bold sets the second field and code
    // the third, with the joined line's space kept inside the first run.
    const std::vector<STextRun> runs = {{"A paragraph that runs on with "}, {"bold", true}, {" and "},
                                        {"code", false, true}, {"."}};
    EXPECT_EQ(blocks[2].runs, runs);
    // The numbered item keeps the number it was written with, dot included, as its label.
    EXPECT_EQ(blocks[6].label, "12.");
    EXPECT_EQ(blocks[7].picture, "../pictures/main.png");
    // The quoted "crop 8 77 845 353" fills the rectangle in the order written.
    EXPECT_EQ(blocks[7].crop, (Draw::SRect{8, 77, 845, 353}));
    EXPECT_EQ(blocks[8].picture, "main.png");
    // A width of 0 stands for no crop.
    EXPECT_EQ(blocks[8].crop.width, 0) << "no crop: the whole picture";
}

TEST(GuideSource, JapaneseLinesRunOnWithoutASpace)
{
    std::vector<SGuideBlock> blocks;
    SGuideError error;
    ASSERT_TRUE(ReadGuide("# 題\n\nパターンを\n選びます。 Bank\nを押します。\n", blocks, error)) << error.message;
    ASSERT_EQ(blocks.size(), 2u);
    // Neither join adds a space: not between two kana lines, and not between "Bank" and a line
    // that starts in kana. The one space kept is the one written before "Bank".
    EXPECT_EQ(PlainText(blocks[1].runs), "パターンを選びます。 Bankを押します。");
}

TEST(GuideSource, EverySlipIsRefusedWithItsLine)
{
    struct Case {
        const char* what;
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"no title first", "Some text\n", 1},
        {"a section before the title", "## Section\n", 1},
        {"a second title", "# One\n\n# Two\n", 3},
        {"a heading too deep", "# T\n#### Deep\n", 2},
        {"a heading without a space", "# T\n##Section\n", 2},
        {"a heading without text", "# T\n##   \n", 2},
        {"a picture without its path", "# T\n![Caption]()\n", 2},
        {"a picture with text after it", "# T\n![Caption](a.png) more\n", 2},
        {"a picture without a caption", "# T\n![](a.png)\n", 2},
        {"a crop of three numbers", "# T\n![C](a.png \"crop 1 2 3\")\n", 2},
        {"a crop of no size", "# T\n![C](a.png \"crop 1 2 0 4\")\n", 2},
        {"a crop below zero", "# T\n![C](a.png \"crop -1 2 3 4\")\n", 2},
        {"something else in quotes", "# T\n![C](a.png \"title\")\n", 2},
        {"bold never closed, on the paragraph's line", "# T\n\nOne **bold\nline\n", 3},
        {"code never closed", "# T\n- `code\n", 2},
        {"a tab", "# T\n\tindented\n", 2},
        {"not UTF-8", "# T\n\xff\xfe text\n", 2},
        {"an indented line outside an item", "# T\n\n  indented\n", 3},
        {"a star list", "# T\n* item\n", 2},
        {"a code block", "# T\n```\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SGuideBlock> blocks;
        SGuideError error;
        EXPECT_FALSE(ReadGuide(c.text, blocks, error));
        EXPECT_EQ(error.line, c.line);
        // Each case checks only that some message is given, never its wording.
        EXPECT_FALSE(error.message.empty());
    }
}

}  // namespace
