// Picture, static text and static text picture: what each shows for its value, and what it
// hands to the writer.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulPictureControl.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/Control/ZulStaticTextPictureControl.h"

#include <gtest/gtest.h>

TEST(Picture, TheImageFollowsTheIndexPlusOffsetWithinTheStrip)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>picture</type><name>p</name><position>5,6</position><size>99,99</size>"
                             "<bitmapRef>pic3</bitmapRef><valueRef>vs.c.ten</valueRef><offsetIndex>-1</offsetIndex>"
                             "</control>"))
        << f.mMonitor;
    // The control takes its size from the bitmap, not from the script: 99,99 is given, but the
    // rect is 16 by 8 (21 minus 5, 14 minus 6).
    auto* p = f.Get<CZulPictureControl>("p");
    EXPECT_EQ(p->GetRect(), GT::CRectT<long>(5, 6, 21, 14));
    struct Case {
        long mIndex;
        long mState;
    };
    // The state is the index plus the offset -1, held within 0..2. Index 0 gives -1 and is held at
    // 0, 3 gives 2, and 10 gives 9, which is held at 2.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{10, 2}}) {
        f.Change("vs.c.ten", c.mIndex);
        EXPECT_EQ(p->GetStateId(), c.mState) << c.mIndex;
    }
    // Moving to a 1 by 1 rect keeps the bitmap's 16 by 8 size, placed at the new corner.
    p->MoveRect(GT::CRectT<long>(50, 60, 51, 61));
    EXPECT_EQ(p->GetRect(), GT::CRectT<long>(50, 60, 66, 68));
}

TEST(StaticText, NumbersTableElementsAndStringsWithTheUnit)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>staticText</type><name>num</name><position>0,0</position><size>40,10</size>"
                             "<textWriterRef>w0</textWriterRef><valueRef>vs.c.small</valueRef>"
                             "<offsetValue>1</offsetValue><unit> ms</unit></control>"
                             "<control><type>staticText</type><name>tab</name><position>0,20</position><size>40,10</size>"
                             "<textWriterRef>w1</textWriterRef><valueRef>vs.c.ten</valueRef>"
                             "<stringTableRef>three</stringTableRef><unit>!</unit></control>"
                             "<control><type>staticText</type><name>str</name><position>0,40</position><size>40,10</size>"
                             "<textWriterRef>w2</textWriterRef><valueRef>vs.c.title</valueRef><unit>.</unit></control>"))
        << f.mMonitor;
    f.Change("vs.c.small", 3); // index 3 of 2..9 is the integer 5
    f.Change("vs.c.ten", 7);
    // The integer 5 plus the offset value 1 gives 6, and the unit " ms" is appended after it.
    EXPECT_EQ(f.Get<CZulStaticTextControl>("num")->GetText(), "6 ms");
    // The table element at index 7 is shown with the unit "!" after it.
    EXPECT_EQ(f.Get<CZulStaticTextControl>("tab")->GetText(), "three!");
    // A string value is shown as it stands, with the unit "." appended.
    EXPECT_EQ(f.Get<CZulStaticTextControl>("str")->GetText(), "Song.");
    f.Draw(f.Get<CZulStaticTextControl>("tab"));
    // The writer w1 gets the rect as left, top, right, bottom. Position 0,20 with size 40,10 gives
    // 0,20,40,30.
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w1 0,20,40,30 three!"});
}

TEST(StaticTextPicture, NumbersBelowTheTopIndexesAndImagesForThem)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel("<control><type>staticTextPicture</type><name>a</name><position>0,0</position>"
                             "<size>40,20</size><textWriterRef>w0</textWriterRef><valueRef>vs.c.n</valueRef>"
                             "<bitmapRef>pic3</bitmapRef><unit>%</unit></control>"
                             "<control><type>staticTextPicture</type><name>b</name><position>0,40</position>"
                             "<size>40,20</size><textWriterRef>w0</textWriterRef><valueRef>vs.c.ten</valueRef>"
                             "<bitmapRef>pic3</bitmapRef><unit>%</unit><stringTableRef>fifteen</stringTableRef></control>"))
        << f.mMonitor;
    auto* a = f.Get<CZulStaticTextPictureControl>("a");
    struct Case {
        long mIndex;
        const char* mText;
        long mState;
    };
    // Indexes 0 and 124 show the number with "%" and no image (state -1). From 125 to 127 the text
    // is empty and the state is the index minus 125.
    const Case cases[] = {{0, "0%", -1}, {124, "124%", -1}, {125, "", 0}, {126, "", 1}, {127, "", 2}};
    for (const Case& c : cases) {
        f.Change("vs.c.n", c.mIndex);
        EXPECT_EQ(a->GetText(), c.mText) << c.mIndex;
        EXPECT_EQ(a->GetStateId(), c.mState) << c.mIndex;
    }
    f.Change("vs.c.n", 3);
    f.Draw(a);
    // At index 3 the draw yields a single text line and no image line.
    EXPECT_EQ(f.mDraws.mLines, std::vector<std::string>{"text w0 0,0,40,20 3%"});
    // With a string table the element is shown without the unit.
    f.Change("vs.c.ten", 4);
    EXPECT_EQ(f.Get<CZulStaticTextPictureControl>("b")->GetText(), "a4");
}

TEST(PictureText, ScriptFaultsAreRefusedWithTheirLines)
{
    struct Case {
        const char* mControl;
        const char* mLine;
    };
    const Case cases[] = {
        {"<type>picture</type><name>p</name><bitmapRef>pic3</bitmapRef>",
         "There is no value reference for picture control main.p.\n"},
        {"<type>picture</type><name>p</name><valueRef>vs.c.n</valueRef>",
         "There is no bitmap reference for picture control main.p.\n"},
        {"<type>picture</type><name>p</name><bitmapRef>x</bitmapRef>", "Unable to find bitmap for picture. : p : x.\n"},
        {"<type>picture</type><name>p</name><offsetIndex>y</offsetIndex>", "Offset index is invalid for picture. : p : y\n"},
        {"<type>staticText</type><name>t</name><valueRef>vs.c.n</valueRef>", "There is no text writer reference.\n"},
        {"<type>staticText</type><name>t</name><textWriterRef>w0</textWriterRef>", "There is no value reference.\n"},
        {"<type>staticText</type><name>t</name><textWriterRef>zz</textWriterRef>", "Unable to find text writer zz.\n"},
        {"<type>staticText</type><name>t</name><offsetValue>q</offsetValue>", "StaticText t offsetValue is invalid. : q\n"},
        {"<type>staticText</type><name>t</name><stringTableRef>none</stringTableRef>",
         "Unable to find string table none.\n"},
        {"<type>staticTextPicture</type><name>s</name><valueRef>vs.c.n</valueRef><textWriterRef>w0</textWriterRef>",
         "There is no bitmap reference for static text picture. : main.s\n"},
        {"<type>staticTextPicture</type><name>s</name><offsetValue>q</offsetValue>",
         "Offset value is invalid for static text picture. : s : q\n"},
    };
    // Each case gets a fresh framework, so the monitor holds only the lines from that one build.
    for (const Case& c : cases) {
        CControlFramework f;
        // Each control lacks a required element or has an invalid one, so the build must fail.
        EXPECT_FALSE(f.BuildPanel(std::string("<control>") + c.mControl + "</control>")) << c.mLine;
        // The expected line only has to appear somewhere in the monitor, so other lines may come
        // before it.
        EXPECT_NE(f.mMonitor.find(c.mLine), std::string::npos) << c.mLine << "\n" << f.mMonitor;
    }
}
