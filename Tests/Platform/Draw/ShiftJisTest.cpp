#include "Platform/Draw/ShiftJis.h"

#include <gtest/gtest.h>

namespace {

TEST(ShiftJis, ConvertsAsCodePage932) {
    struct Case {
        std::string sjis;
        std::string utf8;
    };
    const Case cases[] = {
        {"a\\b~", "a\\b~"},                              // not yen sign and overline
        {"\x82\xa0\x83\x41", "\xe3\x81\x82\xe3\x82\xa2"},  // hiragana a, katakana a
        {"\xb1", "\xef\xbd\xb1"},                         // half-width katakana a
        {"\x87\x40", "\xe2\x91\xa0"},                     // circled one, a code page 932 addition
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Draw::ShiftJisToUtf8(c.sjis), c.utf8) << c.sjis;
        std::string back;
        ASSERT_TRUE(Draw::Utf8ToShiftJis(c.utf8, back)) << c.utf8;
        EXPECT_EQ(back, c.sjis);
    }
}

TEST(ShiftJis, BadBytesBecomeReplacementCharacters) {
    // A lone trail-less lead byte at the end, and a byte no character starts with.
    EXPECT_EQ(Draw::ShiftJisToUtf8("a\x82"), "a\xef\xbf\xbd");
    EXPECT_EQ(Draw::ShiftJisToUtf8("\xa0z"), "\xef\xbf\xbdz");
}

TEST(ShiftJis, RefusesWhatCodePage932Lacks) {
    std::string out = "kept";
    EXPECT_FALSE(Draw::Utf8ToShiftJis("a\xf0\x9f\x8e\xb5", out));  // a musical note emoji
    EXPECT_FALSE(Draw::Utf8ToShiftJis("\xff", out));               // not UTF-8
    EXPECT_EQ(out, "kept");
}

TEST(ShiftJis, CutsNeverSplitATwoByteCharacter) {
    const std::string text = "a\x82\xa0" "b";
    EXPECT_EQ(Draw::ShiftJisCut(text, 0), 0u);
    EXPECT_EQ(Draw::ShiftJisCut(text, 1), 1u);
    EXPECT_EQ(Draw::ShiftJisCut(text, 2), 1u);
    EXPECT_EQ(Draw::ShiftJisCut(text, 3), 3u);
    EXPECT_EQ(Draw::ShiftJisCut(text, 10), 4u);
}

}  // namespace
