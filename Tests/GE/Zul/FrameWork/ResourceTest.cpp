// String and number tables, text writers and state bitmaps.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "Tests/Library/UL/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

// Only the "name" and "table" elements are consumed and "other" is left. The two table elements
// join into one list, split at commas with surrounding spaces trimmed; \c becomes a comma, &lt;
// and &gt; become angle brackets, and \s a space.
TEST(ZulTables, StringAndNumberTablesFromTheScript)
{
    CZulStringTable strings;
    CZulElementDefs elements{{"name", "s"}, {"table", "a,b"}, {"other", "x"}, {"table", "x\\cy, &lt;b&gt;,\\s"}};
    ASSERT_TRUE(strings.ConvertFromElementDefs(elements));
    EXPECT_EQ(strings.GetElements(), (std::vector<std::string>{"a", "b", "x,y", "<b>", " "}));
    EXPECT_EQ(elements, (CZulElementDefs{{"other", "x"}}));
    // Lookup is case-sensitive: "B" is not found and gives the element count, 5, while index 99,
    // past the end, gives the last element.
    EXPECT_EQ(strings.ConvertElementToInteger("b"), 1);
    EXPECT_EQ(strings.ConvertElementToInteger("B"), 5);
    EXPECT_EQ(strings.ConvertIntegerToElement(99), " ");
    CZulElementDefs written;
    strings.ConvertToElementDefs(written);
    // Writing back joins elements with ", " and escapes the comma again as \c, but leaves the
    // brackets and the space raw.
    EXPECT_EQ(written.back().mContent, "a, b, x\\cy, <b>,  ");

    struct NumberCase {
        const char* mContent;
        bool mOk;
        std::vector<long> mElements;
    };
    // Spaces around entries and hex with 0x are accepted and repeats are kept; an empty or blank
    // entry, including one after a trailing comma, fails and leaves the table empty.
    const NumberCase numbers[] = {
        {"0,5,10", true, {0, 5, 10}}, {" 0 , 5 ,10", true, {0, 5, 10}}, {"0x10,7,7", true, {16, 7, 7}},
        {"1,,2", false, {}},          {"1,2,", false, {}},               {"1, ,2", false, {}},
    };
    for (const NumberCase& c : numbers) {
        CZulIntegerTable table;
        CZulElementDefs defs{{"name", "n"}, {"table", c.mContent}};
        EXPECT_EQ(table.ConvertFromElementDefs(defs), c.mOk) << c.mContent;
        EXPECT_EQ(table.GetElements(), c.mElements) << c.mContent;
    }
    CZulIntegerTable repeats;
    CZulElementDefs defs{{"table", "7,7"}};
    ASSERT_TRUE(repeats.ConvertFromElementDefs(defs));
    // With repeated numbers the first index, 0, is returned.
    EXPECT_EQ(repeats.ConvertElementToInteger(7), 0);
}

TEST(ZulTables, LongInvalidNumberListIsCutInItsReport)
{
    CTestFramework framework;
    // One bad entry followed by 1000 nines; the report quotes the content cut to its first 400
    // characters.
    const std::string content = "1,," + std::string(1000, '9');
    EXPECT_FALSE(framework.Build("<numberTable><name>n</name><table>" + content + "</table></numberTable>"));
    EXPECT_NE(framework.mMonitor.find("Number table has invalid element. : " + content.substr(0, 400) + "\n"),
              std::string::npos);
}

TEST(ZulTables, NumericBound)
{
    CZulStringTable table;
    table.SetElements({"1.0", "2.5", "5"});
    struct Case {
        const char* mText;
        long mIndex;
    };
    // Each text is read as a number against the elements 1.0, 2.5 and 5: 3 lies between 2.5 and 5
    // and gives 1, 0.5 lies below all and gives 0, 9 gives the last index 2, text without a number
    // gives 0, and the unit after 2.5 is ignored.
    const Case cases[] = {{"3", 1}, {"0.5", 0}, {"9", 2}, {"-", 0}, {"2.5 dB", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(table.NumericStringToBoundInteger(c.mText), c.mIndex) << c.mText;
    }
    CZulStringTable one;
    one.SetElements({"7"});
    // With a single element every value gives index 0.
    EXPECT_EQ(one.NumericStringToBoundInteger("100"), 0);
}

TEST(ZulTextWriter, StyleFromTheScript)
{
    CTestTextWriter writer;
    CZulElementDefs defs{{"name", "w"}};
    ASSERT_TRUE(writer.ConvertFromElementDefs(defs));
    // With only a name the writer keeps the default attribute and truncates.
    EXPECT_EQ(writer.mAttribute, CZulTextWriter::SFontCreationAttribute());
    EXPECT_TRUE(writer.IsTruncate());

    CTestTextWriter styled;
    // Keywords match case-insensitively and the face name is trimmed; Center gives horizontal 1,
    // bottom gives vertical 2 and Transparent gives background mode 1. Consumed elements are
    // removed, so the unknown fontColour is the only one left.
    CZulElementDefs all{{"fontFaceName", "  Sans \n"}, {"fontHeight", "14"},          {"fontColor", "1,2,3"},
                        {"verticalFont", " TRUE "},    {"textAlignment", "right"},   {"textAlignmentHorizontal", "Center"},
                        {"textAlignmentVertical", "bottom"}, {"backgroundMode", "Transparent"},
                        {"truncate", "0"},             {"fontColour", "1,2,3"}};
    ASSERT_TRUE(styled.ConvertFromElementDefs(all));
    EXPECT_EQ(styled.mAttribute.mFaceName, "Sans");
    EXPECT_EQ(styled.mAttribute.mHeight, 14);
    EXPECT_EQ(styled.mAttribute.mFontColor, CZulColor(1, 2, 3));
    EXPECT_TRUE(styled.mAttribute.mVertical);
    EXPECT_EQ(styled.mAttribute.mAlignmentHorizontal, 1); // the later of the two forms wins
    EXPECT_EQ(styled.mAttribute.mAlignmentVertical, 2);
    EXPECT_EQ(styled.mAttribute.mBackgroundMode, 1);
    EXPECT_FALSE(styled.IsTruncate());
    EXPECT_EQ(all, (CZulElementDefs{{"fontColour", "1,2,3"}}));

    // A colour needs three parts, the vertical flag a boolean, the vertical alignment a known
    // keyword and the background mode a value; each bad element alone fails the conversion.
    const char* bad[][2] = {{"fontColor", "1,2"}, {"verticalFont", "yes"}, {"textAlignmentVertical", "middle"},
                            {"backgroundMode", ""}};
    for (const auto& b : bad) {
        CTestTextWriter w;
        CZulElementDefs d{{b[0], b[1]}};
        EXPECT_FALSE(w.ConvertFromElementDefs(d)) << b[0];
    }
}

namespace {

// Three 32 x 32 states stacked: red, green, blue.
bool MakeKnobStrip(const std::string& path)
{
    // -append stacks the three squares top to bottom, so the file is 32 x 96 with red at the top
    // and blue at the bottom; BMP3 selects the older BMP header version.
    const std::string command = "convert -size 32x32 xc:'#FF0000' xc:'#00FF00' xc:'#0000FF' -append BMP3:'" + path + "'";
    return std::system(command.c_str()) == 0;
}

// Writes a plain BMP of that size with ImageMagick, an independent writer of the format.
bool MakeBmp(const std::string& path, int width, int height)
{
    const std::string command =
        "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:red BMP3:'" + path + "'";
    // As with the knob strip, success is judged only by the command's exit status.
    return std::system(command.c_str()) == 0;
}

} // namespace

TEST(ZulStateBitmap, AttributesLoadingAndStates)
{
    struct BadCase {
        const char* mTag;
        const char* mContent;
        const char* mLine;
    };
    // Each bad attribute is built into its own script and must fail with its line in the monitor
    // text.
    const BadCase bad[] = {
        {"stateCount", "0", "Bitmap b state count must be greater than 0.\n"},
        {"stateCount", "-1", "Bitmap b state count must be greater than 0.\n"},
        {"stateCount", "x", "Bitmap b state count is invalid. : x\n"},
        {"direction", "2", "Bitmap b direction must be 0 (vertical) or 1 (horizontal).\n"},
        {"mask", "x", "Bitmap b maskColor is invalid. : x\n"},
    };
    for (const BadCase& c : bad) {
        CTestFramework framework;
        EXPECT_FALSE(framework.Build(std::string("<bitmap><name>b</name><") + c.mTag + ">" + c.mContent + "</" +
                                     c.mTag + "></bitmap>"));
        EXPECT_NE(framework.mMonitor.find(c.mLine), std::string::npos) << framework.mMonitor;
    }

    const auto folder = std::filesystem::temp_directory_path() / ("zul-bitmaps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(MakeKnobStrip((folder / "knob.bmp").string()));
    ASSERT_TRUE(MakeBmp((folder / "strip.BMP").string(), 128, 64));
    // The trailing slash matters because the file name follows the directory directly in the paths
    // checked below.
    CZulStateBitmap::SetDirectoryName(folder.string() + "/");

    CZulStateBitmap knob;
    knob.SetName("knob");
    knob.SetStateCount(3);
    // A name without an extension gets ".bmp"; strip.BMP below keeps its own.
    EXPECT_EQ(knob.GetFilePath(), folder.string() + "/knob.bmp");
    ASSERT_TRUE(knob.CreateBitmap());
    ASSERT_TRUE(knob.CreateBitmap());
    // Each CreateBitmap adds a reference.
    EXPECT_EQ(knob.GetRefCount(), 2);
    EXPECT_EQ(knob.GetSize(), GT::CSizeT<long>(32, 96));
    // 96 pixels over 3 vertical states give 32 x 32 per state.
    EXPECT_EQ(knob.GetStateSize(), GT::CSizeT<long>(32, 32));
    {
        // The state's own square, placed at the point, and nothing else.
        ImageTest::CImageDrawInfo canvas(48, 40);
        // State 2 is the blue square; drawn at (8, 4) it covers (8, 4) to (39, 35), exactly 32 *
        // 32 pixels.
        knob.DrawState(&canvas, GT::CPointT<long>(8, 4), 2);
        EXPECT_EQ(canvas.Touched(), 32 * 32);
        EXPECT_EQ(canvas.At(8, 4), 0x0000FFu);
        EXPECT_EQ(canvas.At(39, 35), 0x0000FFu);
        EXPECT_EQ(canvas.At(7, 4), ImageTest::CImageDrawInfo::kBackground);
    }
    for (long state : {3L, -1L, 100L}) {
        // Beyond the strip's states: nothing is drawn.
        ImageTest::CImageDrawInfo canvas(48, 40);
        knob.DrawState(&canvas, GT::CPointT<long>(8, 4), state);
        EXPECT_EQ(canvas.Touched(), 0) << state;
    }
    // A null canvas must not fail.
    knob.DrawState(nullptr, GT::CPointT<long>(0, 0), 0);
    // The first destroy only drops a reference and keeps the image; the second releases it and the
    // size goes to 0; a third leaves the count at 0 rather than going negative.
    knob.DestroyBitmap();
    EXPECT_EQ(knob.GetSize(), GT::CSizeT<long>(32, 96));
    knob.DestroyBitmap();
    EXPECT_EQ(knob.GetSize(), GT::CSizeT<long>(0, 0));
    knob.DestroyBitmap();
    EXPECT_EQ(knob.GetRefCount(), 0);

    CZulStateBitmap strip;
    strip.SetName("strip.BMP");
    strip.SetStateCount(4);
    strip.SetHorizontal(true);
    strip.SetMask(true);
    EXPECT_EQ(strip.GetFilePath(), folder.string() + "/strip.BMP");
    ASSERT_TRUE(strip.CreateBitmap());
    // 128 pixels across 4 horizontal states give 32 per state.
    EXPECT_EQ(strip.GetStateSize(), GT::CSizeT<long>(32, 32));

    CZulStateBitmap missing;
    missing.SetName("missing");
    // A missing file fails and adds no reference.
    EXPECT_FALSE(missing.CreateBitmap());
    EXPECT_EQ(missing.GetRefCount(), 0);
    CZulStateBitmap outside;
    outside.SetName("../knob");
    EXPECT_FALSE(outside.CreateBitmap());
    // Resetting the folder keeps later bitmaps from resolving into the removed directory.
    CZulStateBitmap::SetDirectoryName("");
    std::filesystem::remove_all(folder);
}
