// String and number tables, text writers and state bitmaps.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <gtest/gtest.h>

TEST(ZulTables, StringAndNumberTablesFromTheScript)
{
    CZulStringTable strings;
    CZulElementDefs elements{{"name", "s"}, {"table", "a,b"}, {"other", "x"}, {"table", "x\\cy, &lt;b&gt;,\\s"}};
    ASSERT_TRUE(strings.ConvertFromElementDefs(elements));
    EXPECT_EQ(strings.GetElements(), (std::vector<std::string>{"a", "b", "x,y", "<b>", " "}));
    EXPECT_EQ(elements, (CZulElementDefs{{"other", "x"}}));
    EXPECT_EQ(strings.ConvertElementToInteger("b"), 1);
    EXPECT_EQ(strings.ConvertElementToInteger("B"), 5);
    EXPECT_EQ(strings.ConvertIntegerToElement(99), " ");
    CZulElementDefs written;
    strings.ConvertToElementDefs(written);
    EXPECT_EQ(written.back().mContent, "a, b, x\\cy, <b>,  ");

    struct NumberCase {
        const char* mContent;
        bool mOk;
        std::vector<long> mElements;
    };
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
    EXPECT_EQ(repeats.ConvertElementToInteger(7), 0);
}

TEST(ZulTables, LongInvalidNumberListIsCutInItsReport)
{
    CTestFramework framework;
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
    const Case cases[] = {{"3", 1}, {"0.5", 0}, {"9", 2}, {"-", 0}, {"2.5 dB", 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(table.NumericStringToBoundInteger(c.mText), c.mIndex) << c.mText;
    }
    CZulStringTable one;
    one.SetElements({"7"});
    EXPECT_EQ(one.NumericStringToBoundInteger("100"), 0);
}

TEST(ZulTextWriter, StyleFromTheScript)
{
    CTestTextWriter writer;
    CZulElementDefs defs{{"name", "w"}};
    ASSERT_TRUE(writer.ConvertFromElementDefs(defs));
    EXPECT_EQ(writer.mAttribute, CZulTextWriter::SFontCreationAttribute());
    EXPECT_TRUE(writer.IsTruncate());

    CTestTextWriter styled;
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

    const char* bad[][2] = {{"fontColor", "1,2"}, {"verticalFont", "yes"}, {"textAlignmentVertical", "middle"},
                            {"backgroundMode", ""}};
    for (const auto& b : bad) {
        CTestTextWriter w;
        CZulElementDefs d{{b[0], b[1]}};
        EXPECT_FALSE(w.ConvertFromElementDefs(d)) << b[0];
    }
}

namespace {

struct SPictureLog {
    int mReads = 0;
    int mDestroys = 0;
    std::string mPath;
    std::vector<std::string> mDraws;
};

class CTestPicture : public IZulBitmapPicture {
public:
    explicit CTestPicture(SPictureLog& log, GT::CSizeT<long> size) : mLog(log), mSize(size) {}
    bool ReadFile(const std::string& path) override
    {
        ++mLog.mReads;
        mLog.mPath = path;
        return path.find("missing") == std::string::npos;
    }
    void Destroy() override { ++mLog.mDestroys; }
    GT::CSizeT<long> GetSize() const override { return mSize; }
    void Draw(UL::ADrawInfo*, const GT::CPointT<long>&, const GT::CSizeT<long>& size,
              const GT::CPointT<long>& source) override
    {
        mLog.mDraws.push_back(FormatString("%ldx%ld@%ld,%ld", size.width, size.height, source.x, source.y));
    }
    void DrawMask(UL::ADrawInfo*, const GT::CPointT<long>&, const GT::CSizeT<long>& size,
                  const GT::CPointT<long>& source, const GT::CPointT<long>& mask) override
    {
        mLog.mDraws.push_back(FormatString("%ldx%ld@%ld,%ld/%ld,%ld", size.width, size.height, source.x, source.y,
                                           mask.x, mask.y));
    }

private:
    SPictureLog& mLog;
    GT::CSizeT<long> mSize;
};

} // namespace

TEST(ZulStateBitmap, AttributesLoadingAndStates)
{
    struct BadCase {
        const char* mTag;
        const char* mContent;
        const char* mLine;
    };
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

    SPictureLog log;
    GT::CSizeT<long> size(32, 96);
    CZulStateBitmap::SetPictureFactory([&] { return std::make_unique<CTestPicture>(log, size); });
    CZulStateBitmap::SetDirectoryName("/scripts/");
    CZulStateBitmap knob;
    knob.SetName("knob");
    knob.SetStateCount(3);
    EXPECT_EQ(knob.GetFilePath(), "/scripts/knob.bmp");
    ASSERT_TRUE(knob.CreateBitmap());
    ASSERT_TRUE(knob.CreateBitmap());
    EXPECT_EQ(log.mReads, 1);
    EXPECT_EQ(knob.GetStateSize(), GT::CSizeT<long>(32, 32));
    knob.DrawState(nullptr, GT::CPointT<long>(0, 0), 2);
    knob.DrawState(nullptr, GT::CPointT<long>(0, 0), 3); // beyond the states: nothing
    knob.DrawState(nullptr, GT::CPointT<long>(0, 0), -1);
    EXPECT_EQ(log.mDraws, (std::vector<std::string>{"32x32@0,64"}));
    knob.DestroyBitmap();
    EXPECT_EQ(log.mDestroys, 0);
    knob.DestroyBitmap();
    knob.DestroyBitmap();
    EXPECT_EQ(log.mDestroys, 1);

    size = GT::CSizeT<long>(128, 64);
    CZulStateBitmap strip;
    strip.SetName("strip.pict");
    strip.SetStateCount(4);
    strip.SetHorizontal(true);
    strip.SetMask(true);
    EXPECT_EQ(strip.GetFilePath(), "/scripts/strip.pict");
    ASSERT_TRUE(strip.CreateBitmap());
    EXPECT_EQ(strip.GetStateSize(), GT::CSizeT<long>(32, 32));
    log.mDraws.clear();
    strip.DrawState(nullptr, GT::CPointT<long>(5, 5), 1);
    EXPECT_EQ(log.mDraws, (std::vector<std::string>{"32x32@32,0/32,32"}));

    CZulStateBitmap missing;
    missing.SetName("missing");
    EXPECT_FALSE(missing.CreateBitmap());
    EXPECT_EQ(missing.GetRefCount(), 0);
    CZulStateBitmap::SetPictureFactory(nullptr);
    CZulStateBitmap::SetDirectoryName("");
}
