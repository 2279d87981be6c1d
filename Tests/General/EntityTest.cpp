/*
 * Checks the text forms of entity numbers, tempos and steps, the integer reader and prefix test of
 * U, and that an entity's validity follows its name. Each parse case starts its outputs at a
 * sentinel (77, 777 or 4321), so a failed parse can be seen to leave them untouched.
 */
#include "General/Com/QXEntity.h"
#include "General/Com/String.h"

#include <gtest/gtest.h>

TEST(EntityText, ParsesNumbers)
{
    struct Case { const char* text; long defaultGroup; bool ok; int group; int number; };
    // Numbers are typed one-based and stored zero-based, so S7 gives 6. P clamps to 326 and S to
    // 99, while zero and a bare letter give 0. Leading zeros stay decimal, so P010 gives 9. A
    // digit-only text takes defaultGroup, and a defaultGroup of -1 reads back as 255 in the
    // unsigned char.
    const Case cases[] = {
        {"P0", 1, true, 0, 0}, {"P", 1, true, 0, 0}, {"p000", 1, true, 0, 0}, {"P400", 1, true, 0, 326},
        {"S250", 0, true, 1, 99}, {"s7", 0, true, 1, 6}, {"12", 1, true, 1, 11}, {"12", 0, true, 0, 11},
        {"500", 0, true, 0, 326}, {"P08", 1, true, 0, 7}, {"P010", 1, true, 0, 9}, {"7", -1, true, 255, 6},
        {"X1", 0, false, 0, 0}, {" 1", 0, false, 0, 0}, {"-1", 0, false, 0, 0}, {"", 0, false, 0, 0},
        {"P-3", 0, false, 0, 0}, {"\x82" "1", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        unsigned char group = 77;
        unsigned short number = 777;
        EXPECT_EQ(AQXEntity::ParseNumber(c.text, group, number, c.defaultGroup), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(group, c.group) << c.text;
            EXPECT_EQ(number, c.number) << c.text;
        } else {
            EXPECT_EQ(group, 77) << c.text;
            EXPECT_EQ(number, 777) << c.text;
        }
    }
    // Numbers are shown one-based with three digits, and group 7 shows as S, like group 1.
    EXPECT_EQ(AQXEntity::ToNumberString(0, 0), "P001");
    EXPECT_EQ(AQXEntity::ToNumberString(1, 99), "S100");
    EXPECT_EQ(AQXEntity::ToNumberString(7, 4), "S005");
}

TEST(EntityText, ParsesAndShowsTempos)
{
    struct Case { const char* text; bool ok; int tempo; };
    // Tempos are kept in tenths, truncated rather than rounded (120.56 gives 1205), and clamped to
    // 250..2500, negatives included. Of these cases, only 0 and non-numbers are refused.
    const Case cases[] = {
        {"120", true, 1200}, {"120.56", true, 1205}, {"10", true, 250}, {"999", true, 2500}, {"0.01", true, 250},
        {"250.01", true, 2500}, {"25", true, 250}, {"87.66", true, 876}, {"-40", true, 250},
        {"0", false, 0}, {"abc", false, 0}, {"nan", false, 0},
    };
    for (const auto& c : cases) {
        unsigned short tempo = 4321;
        EXPECT_EQ(AQXEntity::ParseTempo(c.text, tempo), c.ok) << c.text;
        EXPECT_EQ(tempo, c.ok ? c.tempo : 4321) << c.text;
    }
    // A zero tempo and a step of -1 show as empty text, and steps show one-based.
    EXPECT_EQ(AQXEntity::ToTempoString(0), "");
    EXPECT_EQ(AQXEntity::ToTempoString(1200), "120.0");
    EXPECT_EQ(AQXEntity::ToTempoString(250), "25.0");
    EXPECT_EQ(AQXEntity::ToStepString(-1), "");
    EXPECT_EQ(AQXEntity::ToStepString(0), "1");
}

TEST(EntityText, ReadsLongsAndPrefixes)
{
    // ToLong reads decimal only, skips leading spaces and stops at the first non-digit, so 0x1F
    // stops at the x and gives 0.
    EXPECT_EQ(U::ToLong(nullptr), 0);
    EXPECT_EQ(U::ToLong("010"), 10);
    EXPECT_EQ(U::ToLong("0x1F"), 0);
    EXPECT_EQ(U::ToLong("0"), 0);
    EXPECT_EQ(U::ToLong("-5"), -5);
    EXPECT_EQ(U::ToLong("12ab"), 12);
    EXPECT_EQ(U::ToLong("  7"), 7);

    const U::CString text("Metro4/4");
    EXPECT_TRUE(text.IsEqualPrefix(""));
    EXPECT_TRUE(text.IsEqualPrefix("Metro"));
    EXPECT_FALSE(text.IsEqualPrefix("Metro4/4 "));
    // The embedded NUL is compared as a byte, so it fails against the text's 't'.
    EXPECT_FALSE(text.IsEqualPrefix(std::string("Me\0tro", 6)));
}

TEST(EntityText, ValidityFollowsTheName)
{
    struct CProbe : AQXEntity {};
    CProbe entity;
    EXPECT_FALSE(entity.IsValid());
    // A name of spaces alone makes the entity valid, so blank text is not treated as no name.
    entity.SetName("   ");
    EXPECT_TRUE(entity.IsValid());
}
