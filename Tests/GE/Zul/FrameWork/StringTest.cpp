// The framework's text readers, edits and text outputs.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulColor.h"
#include "GE/Zul/FrameWork/ZulString.h"

#include <gtest/gtest.h>

TEST(ZulString, NumberReaders)
{
    struct Case {
        const char* mText;
        bool mOk;
        long mValue;
    };
    // The base follows the prefix: 0x is hex and a leading 0 is octal, so "012" is 10. "08" stops
    // after the 0 and still succeeds with 0. Leading spaces are skipped and text after the number
    // is ignored, so " -7x" gives -7.
    const Case cases[] = {{"12", true, 12},  {"0x1F", true, 31}, {"012", true, 10}, {" -7x", true, -7},
                          {"abc", false, 0}, {"", false, 0},     {"08", true, 0}};
    for (const Case& c : cases) {
        long v = 0;
        EXPECT_EQ(ParseString(std::string(c.mText), v), c.mOk) << c.mText;
        EXPECT_EQ(v, c.mValue) << c.mText;
    }
    long a = 0;
    long b = 0;
    // A pair allows a space after the comma but not before it, and both numbers are required.
    EXPECT_TRUE(ParseString(std::string("1, 2"), a, b));
    EXPECT_EQ(b, 2);
    EXPECT_FALSE(ParseString(std::string("1"), a, b));
    EXPECT_FALSE(ParseString(std::string("1 ,2"), a, b));

    CZulColor color;
    EXPECT_TRUE(ParseString(std::string("65535,0,32768"), color));
    EXPECT_EQ(color, CZulColor(0xFFFF, 0, 0x8000));
    // Halfway from black, 65535 * 0.5 = 32767.5 and 32768 * 0.5 = 16384, with the fraction
    // dropped; a color needs three components.
    EXPECT_EQ(CZulColor().Interpolate(color, 0.5), CZulColor(32767, 0, 16384));
    EXPECT_FALSE(ParseString(std::string("1,2"), color));
}

TEST(ZulString, IntegerAndByteLists)
{
    struct Case {
        const char* mText;
        bool mOk;
        std::vector<long> mValues;
    };
    // A trailing or empty item fails, but the values read before it stay in the list: "1,2," keeps
    // 1 and 2, and "1,,2" keeps 1.
    const Case cases[] = {
        {"1,2,3", true, {1, 2, 3}}, {" 7 , 8", true, {7, 8}}, {"", false, {}},
        {"1,2,", false, {1, 2}},    {"1, x", false, {1}},     {"1,,2", false, {1}},
        {"0x10", true, {16}},
    };
    for (const Case& c : cases) {
        std::vector<long> values;
        EXPECT_EQ(ParseString(std::string(c.mText), values), c.mOk) << c.mText;
        EXPECT_EQ(values, c.mValues) << c.mText;
    }
    std::vector<long> values;
    EXPECT_FALSE(ParseString(std::string(1024, '1'), values)) << "an item longer than 1,023 characters";

    std::vector<unsigned char> bytes;
    // Byte lists are space-separated hex, so "7" becomes 0x07.
    EXPECT_TRUE(ParseString(std::string("F0 41 7"), bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0xF0, 0x41, 0x07}));
    CZulAddress address;
    // Four 7-bit bytes combine high first: 1 * 2097152 + 0 + 127 * 128 + 127 = 2113535. A fifth
    // byte makes the parse fail.
    EXPECT_TRUE(ParseAddressBytes("01 00 7F 7F", address));
    EXPECT_EQ(address.Get(), 2113535);
    EXPECT_FALSE(ParseAddressBytes("01 00 7F 7F 00", address));
}

TEST(ZulString, CommaListsKeepShiftJisBytes)
{
    struct Case {
        std::string mText;
        bool mEscape;
        std::vector<std::string> mItems;
    };
    // Plain lists trim items and drop empty ones. With escapes, backslash-c gives a comma,
    // backslash-s a space and a doubled backslash one backslash, while an unknown one such as
    // backslash-d stays as written.
    const Case cases[] = {
        {" a , b,,c ", false, {"a", "b", "c"}},
        {"x\\cy,\\s", true, {"x,y", " "}},
        {"a\\\\b,c\\d", true, {"a\\b", "c\\d"}},
        // Shift_JIS characters whose bytes lie at 0x80 and above stay whole at an item's ends.
        {"\x95\x5C\x8E\xA6, \x83\x5C", true, {"\x95\x5C\x8E\xA6", "\x83\x5C"}},
        {"\x83\x41 \t\n", false, {"\x83\x41"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> items;
        EXPECT_TRUE(c.mEscape ? ParseStringWithEscape(c.mText, items) : ParseString(c.mText, items));
        EXPECT_EQ(items, c.mItems) << c.mText;
    }
}

TEST(ZulString, EditsAndIndexGroups)
{
    std::string out = "unchanged";
    EXPECT_TRUE(TrimString(" a ", out));
    EXPECT_EQ(out, "a");
    // Blank or empty input fails and leaves out as it was; a carriage return is not treated as
    // space to trim.
    EXPECT_FALSE(TrimString(" \t\n", out));
    EXPECT_FALSE(TrimString("", out));
    EXPECT_EQ(out, "a");
    EXPECT_TRUE(TrimString("\ra\r", out));
    EXPECT_EQ(out, "\ra\r");

    // Text containing a space is quoted; with the flag set, an inner quote gets a backslash and
    // the whole result is quoted. UnquoteString reverses this.
    EXPECT_EQ(QuoteString("a b", false), "\"a b\"");
    EXPECT_EQ(QuoteString("ab", false), "ab");
    EXPECT_EQ(QuoteString("x\"y", true), "\"x\\\"y\"");
    EXPECT_EQ(UnquoteString("\"x\\\"y\""), "x\"y");
    // Inserted text is not searched again, so each a becomes aa exactly once.
    EXPECT_TRUE(ReplaceString("aaa", "a", "aa", out));
    EXPECT_EQ(out, "aaaaaa");
    // With no match the call returns false but still copies the input into out.
    EXPECT_FALSE(ReplaceString("abc", "x", "y", out));
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(ToLowerString("AbC"), "abc");

    const std::string name = "a[b[1]].c";
    std::string::size_type begin = 0;
    std::string::size_type end = 0;
    // The span is taken from the first bracket to its matching bracket by depth, so the inner [1]
    // does not end it.
    ASSERT_TRUE(ExtractIndexString(name, begin, end));
    EXPECT_EQ(name.substr(begin, end - begin), "b[1]");
    begin = 0;
    EXPECT_FALSE(ExtractIndexString("a[b", begin, end));
}

TEST(ZulTextOut, IndentsLinesAndBufferKeepsTheLastText)
{
    CRecordingOut out;
    out.Indent(2);
    // The indent is written at the start of every line, including one that a later Write
    // continues; an indent driven below zero becomes none.
    out.Write("A\nB");
    out.Write("C\n");
    EXPECT_EQ(out.mText, "  A\n  BC\n");
    out.Indent(-10);
    EXPECT_EQ(out.GetIndent(), "");

    // Formatting is never cut, however long the text.
    const std::string longText(2000, 'x');
    CRecordingOut wide;
    wide.Write("%s|%d", longText.c_str(), 7);
    EXPECT_EQ(wide.mText, longText + "|7");

    CZulTextOutBuffer buffer;
    CRecordingOut target;
    // Flush passes on only the last text written and then empties the buffer; flushing to null
    // still clears it.
    buffer.Flush(&target);
    EXPECT_EQ(target.mText, "");
    buffer.Write("first");
    buffer.Write("second");
    buffer.Flush(&target);
    EXPECT_EQ(target.mText, "second");
    EXPECT_EQ(buffer.GetText(), "");
    buffer.Write("dropped");
    buffer.Flush(nullptr);
    EXPECT_EQ(buffer.GetText(), "");

    CZulTextOutStringStream stream;
    stream.Write("n=%d\n", 3);
    EXPECT_EQ(stream.str(), "n=3\n");
}

TEST(ZulString, GeometryReaders)
{
    GT::CRectT<long> rect;
    // A rect needs four numbers, with spaces after commas allowed; a point accepts hex, and a size
    // needs two numbers.
    EXPECT_TRUE(ParseString(std::string("1, 2,3,-4"), rect));
    EXPECT_EQ(rect, GT::CRectT<long>(1, 2, 3, -4));
    EXPECT_FALSE(ParseString(std::string("1,2,3"), rect));
    GT::CPointT<long> point;
    EXPECT_TRUE(ParseString(std::string("0x10,7"), point));
    EXPECT_EQ(point, GT::CPointT<long>(16, 7));
    GT::CSizeT<long> size;
    EXPECT_FALSE(ParseString(std::string("5"), size));
}
