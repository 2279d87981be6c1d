// Patterns as values: note order, limits, signatures, names, and the pattern list's counts.

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(Pattern, KeepsNotesInTickOrder)
{
    CPattern pattern;
    CPattern::EError error = CPattern::ErrorNone;
    // The length field records the order of adding (0 to 3), so the expected list shows that notes
    // sort by tick and that the two notes at tick 96 keep the order they were added in.
    for (std::uint32_t tick : {0u, 96u, 96u, 48u}) {
        ASSERT_TRUE(pattern.AddNoteByEdit(SEQNote{tick, static_cast<std::uint16_t>(pattern.GetNotes().size()), 36, 100}, error));
        EXPECT_EQ(error, CPattern::ErrorNone);
    }
    std::vector<std::pair<std::uint32_t, std::uint16_t>> order;
    for (const SEQNote& note : pattern.GetNotes()) {
        order.emplace_back(note.tick, note.length);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{0, 0}, {48, 3}, {96, 1}, {96, 2}}));

    CPattern other = pattern;
    // DeleteNote matches by address, not by value: an equal note held by a copy is refused.
    EXPECT_FALSE(pattern.DeleteNote(&other.GetNotes()[1])) << "an equal note of another pattern";
    EXPECT_FALSE(pattern.DeleteNote(nullptr));
    EXPECT_TRUE(pattern.SetVelocity(&pattern.GetNotes()[1], 7));
    EXPECT_EQ(pattern.GetNotes()[1].velocity, 7);
    EXPECT_TRUE(pattern.DeleteNote(&pattern.GetNotes()[1]));
    EXPECT_EQ(pattern.GetNotes().size(), 3u);
}

TEST(Pattern, RefusesTheFiveThousandthNote)
{
    CPattern pattern;
    // 4998 notes plus one accepted add make 4999; the next add would be the 5000th and must fail
    // with ErrorNoteLimit, leaving the pattern as it was.
    pattern.GetNotes().assign(4998, SEQNote{0, 1, 36, 100});
    CPattern::EError error = CPattern::ErrorNone;
    EXPECT_TRUE(pattern.AddNoteByEdit(SEQNote{5, 1, 38, 100}, error));
    const CPattern full = pattern;
    EXPECT_FALSE(pattern.AddNoteByEdit(SEQNote{5, 1, 38, 100}, error));
    EXPECT_EQ(error, CPattern::ErrorNoteLimit);
    EXPECT_EQ(pattern, full);
}

TEST(Pattern, TerminatorsAndPresetRecords)
{
    struct Case { SEQNote note; bool terminator; };
    // Any one field at its largest value (tick 0xFFFFFFFF, length 0xFFFF, note or velocity 255)
    // makes a terminator; one below each is an ordinary note.
    const Case cases[] = {{{0, 0, 0, 0}, false}, {{0, 0, 0, 255}, true}, {{0, 0xFFFF, 0, 0}, true},
                          {{0, 0, 255, 0}, true}, {{0xFFFFFFFF, 0, 0, 0}, true}, {{0xFFFFFFFE, 0xFFFE, 254, 254}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CPattern::IsTerminateNote(c.note), c.terminator);
    }
    static const SEQNote notes[] = {{0, 10, 42, 78}, {96, 10, 42, 78}, {120, 1, 36, 255}, {200, 1, 36, 1}};
    // The third record has velocity 255, a terminator, so only the two notes before it are read; a
    // pattern built from a record starts unmodified.
    const _SEQPtnInfo_ record{{'R', 'O', 'C', 'K', '1', '-', 'I', 'N', 0, 0, 0, 0}, 19, 0, 2, 768, notes, {8, 0x32, 0, 0}};
    const CPattern pattern(record);
    EXPECT_EQ(pattern.GetName(), "ROCK1-IN");
    EXPECT_EQ(pattern.GetMeasure(), 2);
    EXPECT_EQ(pattern.GetNotes().size(), 2u);
    EXPECT_FALSE(pattern.IsModified());
}

TEST(Pattern, TimeSignaturesAndMeasureLengths)
{
    struct Case { long code; const char* text; long tick; };
    // With 384 ticks to a 4/4 measure, a quarter is 96 ticks and an eighth 48, so 3/8 gives 144
    // and 5/8 gives 240.
    const Case cases[] = {{19, "4/4", 384}, {18, "3/4", 288}, {26, "3/8", 144}, {27, "4/8", 192}, {29, "6/8", 288},
                          {0, "1/1", 384}, {28, "5/8", 240}, {31, "8/8", 384},
                          // codes the device does not have: kept, but no length
                          {32, "1/-1", 0}, {200, "1/-1", 0}};
    for (const auto& c : cases) {
        CPattern pattern;
        pattern.SetTimeSignature(c.code);
        EXPECT_EQ(pattern.GetTimeSignatureString(), c.text) << c.code;
        EXPECT_EQ(pattern.GetMeasureTick(), c.tick) << c.code;
        EXPECT_EQ(pattern.GetTimeSignature(), c.code);
    }
    CPattern pattern;
    // The measure count is stored as given, but the played count is at least 1 and at most 999.
    for (auto [stored, played] : {std::pair{0L, 1L}, std::pair{-3L, 1L}, std::pair{4L, 4L}, std::pair{65535L, 999L}}) {
        pattern.SetMeasure(stored);
        EXPECT_EQ(pattern.GetMeasure(), stored);
        EXPECT_EQ(pattern.GetPlayMeasureCount(), played);
    }
}

TEST(Pattern, ClipsNamesAndCutsNotesPastTheEnd)
{
    struct Case { std::string in; std::string out; };
    // Names are cut or padded with spaces to 8 characters; as these cases show, '~', 0x82 and NUL
    // become spaces and 0x7f becomes '}'.
    const Case cases[] = {{"Kick~Snare", "Kick Sna"}, {"AB", "AB      "}, {"\x82x\x7f|}", " x}|}   "},
                          {std::string("a\0b", 3), "a b     "}};
    for (const auto& c : cases) {
        CPattern pattern;
        pattern.SetClipName(c.in);
        EXPECT_EQ(pattern.GetName(), c.out);
    }
    CPattern pattern;
    pattern.SetMeasure(2);
    pattern.GetNotes() = {{0, 1, 36, 1}, {767, 1, 36, 1}, {768, 1, 36, 1}, {5000, 1, 36, 1}};
    // Two 4/4 measures span ticks 0 to 767, so the notes at 768 and 5000 are dropped.
    pattern.CutoffNoteOverMeasureLength();
    EXPECT_EQ(pattern.GetNotes().size(), 2u);
    pattern.SetTimeSignature(40);
    pattern.CutoffNoteOverMeasureLength();
    EXPECT_EQ(pattern.GetNotes().size(), 2u) << "an unplayable signature cuts nothing";
}

TEST(Pattern, CountsNotesOfTheList)
{
    CPatterns patterns(3);
    patterns[1].GetNotes().assign(3, SEQNote{});
    patterns[2].GetNotes().assign(10, SEQNote{});
    // A non-empty pattern counts one more than its notes and an empty one counts nothing: 0 + 4 +
    // 11 = 15; with 2, only patterns 0 and 1 are counted, giving 4.
    EXPECT_EQ(patterns.GetTotalNoteCount(-1), 15);
    EXPECT_EQ(patterns.GetTotalNoteCount(2), 4);
    long minimum = 0;
    long maximum = 0;
    patterns.GetMinMaxNoteCount(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 11);
    // With no patterns the minimum stays at the largest 32-bit value and the maximum at 0.
    CPatterns().GetMinMaxNoteCount(minimum, maximum);
    EXPECT_EQ(minimum, 2147483647);
    EXPECT_EQ(maximum, 0);
    EXPECT_EQ(CPatterns::GetFileSize(), 42864);
}
