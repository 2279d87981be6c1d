/*
 * Unit tests that fix how the GT string helpers format, parse, slice, trim, compare, replace,
 * quote and escape text. Each test feeds fixed inputs to one family of helpers. It checks the
 * returned value and, for the overloads that return a bool, whether the output argument is left
 * alone or partly filled when parsing fails. Most cases sit in tables walked by a loop, with the
 * input streamed into the failure message so a broken row names itself.
 */
#include "Library/GT/Com/FormatString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FormatStringTest, FormattedTextIsNeverCut) {
    // Lengths cluster around 508 to 513 and reach 4096, so a cut at any buffer edge near 512 would
    // show; zero checks the empty result.
    for (std::size_t length : {0u, 1u, 507u, 508u, 509u, 511u, 512u, 513u, 4096u}) {
        const std::string body(length, 'q');
        EXPECT_EQ(GT::FormatString("%s", body.c_str()), body) << length;
    }
    EXPECT_EQ(GT::FormatString("P%03d", 7), "P007");
    EXPECT_EQ(GT::FormatString("%3.1f", 120.0), "120.0");
    EXPECT_EQ(GT::FormatString("%s.%03d", "SOUND", 12), "SOUND.012");
    // A null format yields an empty string.
    EXPECT_EQ(GT::FormatString(nullptr), "");
    // The %600d field alone is 600 wide; with "a", two bars and "z" the total is 1+1+600+1+1 =
    // 604, and the last character must still be z.
    const std::string wide = GT::FormatString("%s|%600d|%s", "a", 5, "z");
    EXPECT_EQ(wide.size(), 604u);
    EXPECT_EQ(wide.back(), 'z');
}

TEST(FormatStringTest, IntegerReaders) {
    struct Case {
        const char* text;
        bool ok;
        long value;
    };
    // The rows fix the reading rules. Leading whitespace is skipped, and two minus signs fold to
    // plus. A space may follow the sign. 0x means hex and a leading 0 means octal, so 017 is 15.
    // Trailing junk stops the read without failing. Values past 32 bits wrap, so 0xFFFFFFFF reads
    // as -1 and 2147483648 as -2147483648.
    const Case cases[] = {
        {"  -0x10", true, -16}, {"--5", true, 5},       {"-+5", true, -5},   {"- 5", true, -5},
        {"0x1F", true, 31},     {"017", true, 15},      {"12abc", true, 12}, {"\t\n 42", true, 42},
        {"abc", false, 0},      {"", false, 0},         {"-", false, 0},     {"0xFFFFFFFF", true, -1},
        {"2147483648", true, -2147483648L},
    };
    for (const auto& c : cases) {
        // 777 is a sentinel: a failed read must leave the output untouched.
        long value = 777;
        EXPECT_EQ(GT::ToLong(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 777) << c.text;
        // The overloads that return the number give 0 where the read fails.
        EXPECT_EQ(GT::ToLong(std::string(c.text)), c.value) << c.text;
        EXPECT_EQ(GT::ToInt(c.text), static_cast<int>(c.value)) << c.text;
    }
    // A null output pointer is allowed and only success is reported; a null text is a failure.
    EXPECT_TRUE(GT::ToLong("5", nullptr));
    EXPECT_FALSE(GT::ToLong(static_cast<const char*>(nullptr), nullptr));
    EXPECT_EQ(GT::ToLong(static_cast<const char*>(nullptr)), 0);
    // 70000 is 65536 + 4464, so keeping the low 16 bits leaves 4464.
    EXPECT_EQ(GT::ToShort("70000"), 4464);
    EXPECT_EQ(GT::ToShort("-1"), -1);
    short s = 9;
    EXPECT_FALSE(GT::ToShort("x", &s));
    EXPECT_EQ(s, 9);
}

TEST(FormatStringTest, DoubleReader) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // Hex with a fraction is read: 0x1.8 is 1 + 8/16 = 1.5 and 0x10.4 is 16 + 4/16 = 16.25. Whole
    // hex values wrap through 32 bits, so 0XFFFFFFFF gives -1.0. A point with no digit before it,
    // or bad digits after it, fails. Only seven fraction digits count, so the last row is
    // 0x1234567 over 16^7 = 268435456.
    const Case cases[] = {
        {"0x1.8", true, 1.5},          {"-0x1.8", true, -1.5},     {"0x10.4", true, 16.25},
        {"0XFFFFFFFF", true, -1.0},    {"0x80000000", true, -2147483648.0},
        {"-2.5e1", true, -25.0},       {"  3.25", true, 3.25},     {"0x.8", false, 0.0},
        {"0x1.zz", false, 0.0},        {"pear", false, 0.0},       {"0x1.123456789", true, 1.0 + 0x1234567 / 268435456.0},
    };
    for (const auto& c : cases) {
        double value = 99.0;
        EXPECT_EQ(GT::ToDouble(c.text, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99.0) << c.text;
        EXPECT_EQ(GT::ToDouble(std::string(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(GT::ToDouble(static_cast<const char*>(nullptr)), 0.0);
}

TEST(FormatStringTest, SingleAndPairedNumbers) {
    long v = 3;
    // On failure the value read before is kept.
    EXPECT_TRUE(GT::ParseString(" 0x20", v));
    EXPECT_EQ(v, 32);
    EXPECT_FALSE(GT::ParseString("zz", v));
    EXPECT_EQ(v, 32);
    // ParseStringD reads decimal only, so the leading zero of 010 does not make it octal.
    EXPECT_TRUE(GT::ParseStringD("010", v));
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(GT::ParseStringD("0x10", v)); // decimal only: the 0 before the x
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(GT::ParseStringD(static_cast<const char*>(nullptr), v));

    // The size, point, rect and pair readers take comma-separated items, each read like a single
    // value; any other separator stops the read.
    GT::CSizeT<long> size;
    EXPECT_TRUE(GT::ParseString("640, 480", size));
    EXPECT_EQ(size, GT::CSizeT<long>(640, 480));
    GT::CPointT<long> p(1, 1);
    EXPECT_FALSE(GT::ParseString("7;8", p));
    EXPECT_EQ(p.x, 7); // items read before the failure stay stored
    EXPECT_EQ(p.y, 1);
    GT::CRectT<long> r;
    EXPECT_TRUE(GT::ParseString("1,2,0x10,-4", r));
    EXPECT_EQ(r, GT::CRectT<long>(1, 2, 16, -4));
    // A rect needs all four items, so three fail.
    EXPECT_FALSE(GT::ParseString("1,2,3", r));
    std::pair<long, long> pair;
    EXPECT_TRUE(GT::ParseString("5,6", pair));
    EXPECT_EQ(pair, std::make_pair(5L, 6L));
}

TEST(FormatStringTest, IntegerList) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<long> values;
    };
    // Numbers are appended after what the vector held, here the 100 in front. An empty text, an
    // empty item or a trailing comma fails, but items read before the fault stay appended.
    const Case cases[] = {
        {"1,2,3", true, {1, 2, 3}}, {" 7 , 8", true, {7, 8}}, {"", false, {}},
        {"1,,2", false, {1}},       {"1,2,", false, {1, 2}}, {"0x10,x", false, {16}},
    };
    for (const auto& c : cases) {
        std::vector<long> values{100};
        EXPECT_EQ(GT::ParseString(c.text, values), c.ok) << c.text;
        std::vector<long> expected{100};
        expected.insert(expected.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(values, expected) << c.text;
    }
    std::vector<long> values;
    // A single item of 1024 digits is refused.
    EXPECT_FALSE(GT::ParseString(std::string(1024, '1'), values));
}

TEST(FormatStringTest, ByteList) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<unsigned char> bytes;
    };
    // Bytes are hex items of one or two digits split by spaces. Three digits fail, and blank text
    // succeeds with no bytes. A tab as separator fails with nothing stored, and a bad digit fails
    // after the earlier bytes are kept.
    const Case cases[] = {
        {"0A 1 ff", true, {0x0A, 0x01, 0xFF}},
        {"12 3", true, {0x12, 0x03}},
        {"123", false, {}},
        {"", true, {}},
        {"   ", true, {}},
        {"F0\t41", false, {}},
        {"7e 4g", false, {0x7E}},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(GT::ParseString(c.text, bytes), c.ok) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
}

TEST(FormatStringTest, IntegerToText) {
    // Hex is upper case with a 0x prefix and shows negatives as their 32-bit pattern. So -1 gives
    // 0xFFFFFFFF, and a short -2 gives 0xFFFFFFFE. SignedHex puts a minus before the prefix
    // instead, and Count prints nothing.
    EXPECT_EQ(GT::ToString(255L, GT::StringFormatHex), "0xFF");
    EXPECT_EQ(GT::ToString(-1L, GT::StringFormatHex), "0xFFFFFFFF");
    EXPECT_EQ(GT::ToString(-255L, GT::StringFormatSignedHex), "-0xFF");
    EXPECT_EQ(GT::ToString(-255L, GT::StringFormatDec), "-255");
    EXPECT_EQ(GT::ToString(-255L, GT::StringFormatCount), "");
    EXPECT_EQ(GT::ToString(short(-2), GT::StringFormatHex), "0xFFFFFFFE");
    EXPECT_EQ(GT::ToString(-16, GT::StringFormatHex), "0xFFFFFFF0");
    EXPECT_EQ(GT::ToString(-16, GT::StringFormatSignedHex), "-0x10");
    EXPECT_EQ(GT::ToString(42), "42");
}

TEST(FormatStringTest, DoubleToText) {
    using namespace GT;
    struct Case {
        double x;
        EStringFormat f;
        int d;
        int z;
        const char* text;
    };
    // The arguments are value, format, decimals and truncation mode. TruncateZeroText drops
    // trailing fraction zeros and the point, while the modes ending in 1 keep one zero. The Int
    // modes trim only whole values, so 2.25 stays 2.250. Hex fractions stop at seven digits even
    // when nine are asked for. With no decimals, -1.0 under Hex and 1e20 under SignedHex both
    // print 0x7FFFFFFF.
    const Case cases[] = {
        {2.5, StringFormatDec, 3, 0, "2.500"},
        {2.5, StringFormatDec, 3, StringTruncateZeroText, "2.5"},
        {2.0, StringFormatDec, 3, StringTruncateZeroText, "2"},
        {2.0, StringFormatDec, 3, StringTruncateZeroText1, "2.0"},
        {2.0, StringFormatDec, 3, StringTruncateZeroInt, "2"},
        {2.0, StringFormatDec, 3, StringTruncateZeroInt1, "2.0"},
        {2.25, StringFormatDec, 3, StringTruncateZeroInt, "2.250"},
        {120.0, StringFormatDec, 0, StringTruncateZeroText, "120"},
        {1.5, StringFormatSignedHex, 2, 0, "0x1.80"},
        {-1.5, StringFormatSignedHex, 7, 0, "-0x1.8000000"},
        {-1.5, StringFormatSignedHex, 9, 0, "-0x1.8000000"},
        {1.5, StringFormatSignedHex, 3, StringTruncateZeroText, "0x1.8"},
        {255.0, StringFormatHex, 0, 0, "0xFF"},
        {-1.0, StringFormatHex, 0, 0, "0x7FFFFFFF"},
        {-255.0, StringFormatSignedHex, 0, 0, "-0xFF"},
        {1e20, StringFormatSignedHex, 0, 0, "0x7FFFFFFF"},
        {1.0, StringFormatCount, 2, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GT::ToString(c.x, c.f, c.d, c.z), c.text) << c.x << " " << c.f << " " << c.d << " " << c.z;
    }
}

TEST(FormatStringTest, Substrings) {
    struct Case {
        std::string got, expected;
    };
    // A count of -1 runs to the end. A negative start shortens the count by as much, so -5 with 7
    // leaves 2 and gives "ab". A start past the end gives empty, and a huge count is clamped. Left
    // and Right give empty for negative counts and the whole text for counts past its length.
    const Case cases[] = {
        {GT::MidString("abcdef", 2, -1), "cdef"},
        {GT::MidString("abc", -5, 7), "ab"},
        {GT::MidString("abc", 1, 1), "b"},
        {GT::MidString("abc", 9, 2), ""},
        {GT::MidString("abc", 1, LONG_MAX), "bc"},
        {GT::RightString("abc", 5), "abc"},
        {GT::RightString("abc", 2), "bc"},
        {GT::RightString("abc", -1), ""},
        {GT::LeftString("abc", -1), ""},
        {GT::LeftString("abc", 2), "ab"},
        {GT::LeftString(static_cast<const char*>(nullptr), 2), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
}

TEST(FormatStringTest, TrimCaseAndCompare) {
    std::string out = "keep";
    // Spaces, tabs and newlines are trimmed but a carriage return is not, so it stays at either
    // end. The result is false when nothing is left, with the output still set to empty.
    EXPECT_TRUE(GT::TrimString("\r a b\t\n", out));
    EXPECT_EQ(out, "\r a b");
    EXPECT_FALSE(GT::TrimString(" \t\n ", out));
    EXPECT_EQ(out, "");
    EXPECT_EQ(GT::TrimString("  x \r"), "x \r");

    // Only ASCII letters change case; the byte 0xC9 passes through.
    EXPECT_EQ(GT::ToLowerString("AbC\xC9"), "abc\xC9");
    EXPECT_EQ(GT::ToUpperString("a.b"), "A.B");

    // Results are exactly -1, 0 or 1, with bytes ordered unsigned. CompareStringN ignores case
    // first and, on a tie, sorts lower case after upper case.
    EXPECT_EQ(GT::CompareString("a", "b"), -1);
    EXPECT_EQ(GT::CompareString("b", "a"), 1);
    EXPECT_EQ(GT::CompareString("\xE9", "a"), 1); // bytes compare unsigned
    EXPECT_EQ(GT::CompareStringN("abc", "ABD"), -1);
    EXPECT_EQ(GT::CompareStringN("abc", "ABC"), 1);
    EXPECT_EQ(GT::CompareStringN("ABC", "abc"), -1);
    EXPECT_EQ(GT::CompareStringN("abc", "abc"), 0);
}

TEST(FormatStringTest, ReplaceAndLineEnds) {
    std::string out;
    // Replaced text is not rescanned, so each a in "aa" becomes ab once. The result is false when
    // nothing changed or the pattern is empty, with the input copied out.
    EXPECT_TRUE(GT::ReplaceString("aa", "a", "ab", out));
    EXPECT_EQ(out, "abab");
    EXPECT_FALSE(GT::ReplaceString("xyz", "q", "r", out));
    EXPECT_EQ(out, "xyz");
    EXPECT_FALSE(GT::ReplaceString("xyz", "", "r", out));
    EXPECT_EQ(out, "xyz");
    EXPECT_EQ(GT::ReplaceString("a-b-c", "-", ""), "abc");

    // \r\n is one line end but \n\r is two, so d\n\re keeps an empty line between d and e.
    EXPECT_EQ(GT::ReplaceToNL("a\r\nb\rc\nd\n\re"), "a\nb\nc\nd\n\ne");
    EXPECT_EQ(GT::ReplaceToCR("a\r\nb\n"), "a\rb\r");
    EXPECT_EQ(GT::ReplaceToCRLF("a\nb\r"), "a\r\nb\r\n");
}

TEST(FormatStringTest, QuotingAndEscaping) {
    // UnescapeQuote undoes only \" and \\; \n and a trailing lone backslash stay as written.
    EXPECT_EQ(GT::EscapeQuote("a\"b\\c"), "a\\\"b\\\\c");
    EXPECT_EQ(GT::UnescapeQuote("a\\\"b\\\\c\\n\\"), "a\"b\\c\\n\\");
    EXPECT_EQ(GT::UnescapeQuote("\\\\\""), "\\\"");

    // QuoteString quotes text holding a space and leaves ab bare, while QuoteStringA quotes ab
    // too. The last flag escapes inner quotes. UnquoteString accepts a missing closing quote, and
    // with its flag also unescapes.
    EXPECT_EQ(GT::QuoteString("a b", false, false), "\"a b\"");
    EXPECT_EQ(GT::QuoteString("ab", false, false), "ab");
    EXPECT_EQ(GT::QuoteString("a\"b", false, true), "a\\\"b");
    EXPECT_EQ(GT::QuoteStringA("ab", false), "\"ab\"");
    EXPECT_EQ(GT::UnquoteString("\"", false), "");
    EXPECT_EQ(GT::UnquoteString("\"abc", false), "abc");
    EXPECT_EQ(GT::UnquoteString("\"a\\\"c\"", true), "a\"c");
}

TEST(FormatStringTest, XmlEntities) {
    // Entities decode in one pass, so &amp;lt; gives &lt; and not <. The bool forms report whether
    // anything changed and still copy the text out.
    EXPECT_EQ(GT::ReplaceXmlToText("&amp;lt;"), "&lt;");
    EXPECT_EQ(GT::ReplaceXmlToText("&quot;&apos;&lt;&gt;&amp;"), "\"'<>&");
    EXPECT_EQ(GT::ReplaceTextToXml("a<b & c"), "a&lt;b &amp; c");
    EXPECT_EQ(GT::ReplaceTextToXml("\"'>"), "&quot;&apos;&gt;");
    std::string out;
    EXPECT_FALSE(GT::ReplaceXmlToText("plain", out));
    EXPECT_EQ(out, "plain");
    EXPECT_FALSE(GT::ReplaceTextToXml("plain", out));
    EXPECT_TRUE(GT::ReplaceTextToXml("&", out));
    EXPECT_EQ(out, "&amp;");
}

TEST(FormatStringTest, StringLists) {
    std::vector<std::string> items{"old"};
    // Items are trimmed, empty ones dropped, and the rest appended after existing entries.
    EXPECT_TRUE(GT::ParseString("a, b ,,c", items));
    EXPECT_EQ(items, (std::vector<std::string>{"old", "a", "b", "c"}));

    items.clear();
    // Edge bytes such as 0xE9 and 0x01 are trimmed like blanks, and the all-blank middle item is
    // dropped.
    EXPECT_TRUE(GT::ParseString("\xE9x y\xE9, \t ,z\x01", items));
    EXPECT_EQ(items, (std::vector<std::string>{"x y", "z"}));

    items.clear();
    EXPECT_TRUE(GT::ParseStringE("x\\cy, \\sz,a\\\\s,b\\q\\", items));
    EXPECT_EQ(items, (std::vector<std::string>{"x,y", " z", "a\\s", "b\\q\\"}));

    EXPECT_FALSE(GT::ParseString(static_cast<const char*>(nullptr), items));
}

} // namespace
