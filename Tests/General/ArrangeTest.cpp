// Arrangements: measure arithmetic, the editing transactions and their error codes, and the
// collection reference they resolve patterns through.

#include "TestSupport.h"

#include "General/Com/QXCollection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A collection that only adds a fixed name, used for both the preset and the song.
class CTestCollection : public CQXCollection {
public:
    explicit CTestCollection(std::string name) : mName(std::move(name)) {}
    std::string GetName() const override { return mName; }

private:
    std::string mName;
};

// A preset library whose pattern n is n % 5 + 1 measures long, and a song of 100 patterns
// of 3 measures.
class CTestRef : public AQXCollectionRef {
public:
    // Preset pattern n has n % 5 + 1 measures, so pattern 6 has 2 and pattern 326 has 2. Each of
    // the 100 song patterns has 3.
    CTestRef() : mPreset("PRESET"), mSong("SONG")
    {
        for (long n = 0; n < 327; ++n) {
            mPreset.GetPatterns().emplace_back();
            mPreset.GetPatterns().back().SetMeasure(n % 5 + 1);
        }
        mSong.GetPatterns().resize(100);
        for (CPattern& pattern : mSong.GetPatterns()) {
            pattern.SetMeasure(3);
        }
    }
    const CQXCollection* GetPreset() const override { return &mPreset; }
    const CQXCollection* GetSong() const override { return &mSong; }

    CTestCollection mPreset;
    CTestCollection mSong;
};

// Group 0 picks the preset and 1 the song, as the tests below show. The group is cut to 8 bits,
// and the tempo defaults to 1200.
_SEQArngMap_ Map(std::uint16_t group, std::uint16_t number, std::uint16_t tempo = 1200)
{
    _SEQArngMap_ map;
    map.patternGroup = static_cast<std::uint8_t>(group);
    map.patternNumber = number;
    map.tempo = tempo;
    return map;
}

std::vector<long> Starts(const CArrange& arrange)
{
    std::vector<long> starts;
    for (const auto& map : arrange.GetMaps()) {
        starts.push_back(map.measure);
    }
    return starts;
}

std::vector<long> Lengths(const CArrange& arrange)
{
    std::vector<long> lengths;
    for (const auto& map : arrange.GetMaps()) {
        lengths.push_back(map.mLength);
    }
    return lengths;
}

class Arrange : public ::testing::Test {
protected:
    // Building the fixture's reference makes it the current one, through which patterns and their
    // lengths are looked up.
    CTestRef mRef;
};

} // namespace

TEST_F(Arrange, KeepsMapsConsecutive)
{
    CArrange arrange;
    arrange.GetMaps() = {{Map(0, 1), 2}, {Map(0, 2), 4}, {Map(1, 7), 1}};
    // Starts are the running sum of lengths: lengths 2, 4, 1 give starts 0, 2, 6, and 9 measures
    // in all. With 2, the maps from measure 2 on count 4 + 1 = 5.
    arrange.RearrangementMeasure();
    EXPECT_EQ(Starts(arrange), (std::vector<long>{0, 2, 6}));
    EXPECT_EQ(arrange.GetTotalMeasureCount(-1), 9);
    EXPECT_EQ(arrange.GetTotalMeasureCount(2), 5);
    // Only a map's first measure is insertable. GetBeforeMeasure gives the previous map's start,
    // and -1 for the first map or a measure that starts none.
    EXPECT_TRUE(arrange.IsInsertable(2));
    EXPECT_FALSE(arrange.IsInsertable(3));
    EXPECT_EQ(arrange.GetBeforeMeasure(6), 2);
    EXPECT_EQ(arrange.GetBeforeMeasure(0), -1);
    EXPECT_EQ(arrange.GetBeforeMeasure(5), -1);
    EXPECT_EQ(arrange.GetLastMeasure(), 6);
    EXPECT_EQ(CArrange().GetLastMeasure(), -1);

    // A length below 1 never survives, and neither does one above 999.
    arrange.GetMaps()[0].mLength = 0;
    arrange.GetMaps()[1].mLength = 70000;
    arrange.RearrangementMeasure();
    EXPECT_EQ(Starts(arrange), (std::vector<long>{0, 1, 1000}));
}

TEST_F(Arrange, TempoRules)
{
    struct Case { std::vector<std::uint16_t> tempos; unsigned short together; };
    // An empty list gives 0, and so do tempos that differ (900, 900, 901). Order also counts: {0,
    // 1200, 1200} gives 1200, while {1200, 0} gives 0.
    const Case cases[] = {{{0, 1200, 1200}, 1200}, {{1200, 0}, 0}, {{}, 0}, {{0, 0}, 0}, {{900, 900, 901}, 0}};
    for (const auto& c : cases) {
        CArrange arrange;
        for (auto tempo : c.tempos) {
            arrange.GetMaps().emplace_back(Map(0, 0, tempo), 1);
        }
        EXPECT_EQ(arrange.GetAllTogetherTempo(), c.together);
    }
    CArrange arrange;
    arrange.GetMaps() = {{Map(0, 1, 1000), 1}, {Map(0, 2, 1000), 1}};
    arrange.RearrangementMeasure();
    EXPECT_EQ(arrange.GetFirstMeasureTempo(), 1000);
    // Setting the tempo it already has returns false. Neither call marks the arrangement modified.
    EXPECT_FALSE(arrange.SetAllTogetherTempo(1000));
    EXPECT_TRUE(arrange.SetAllTogetherTempo(1100));
    EXPECT_FALSE(arrange.IsModified());
    // No map starts at measure 7 (the starts are 0 and 1), so nullptr is returned and nothing
    // changes.
    EXPECT_EQ(arrange.SetTempo(7, 900), nullptr);
    EXPECT_FALSE(arrange.IsModified());
    // Text is read in tenths with the rest dropped: "87.66" gives 876, not 877.
    ASSERT_NE(arrange.SetTempo(1, "87.66"), nullptr);
    EXPECT_EQ(arrange.GetMaps()[1].tempo, 876);
    EXPECT_TRUE(arrange.IsModified());
}

TEST_F(Arrange, SetsPatternNumbersFromText)
{
    CArrange arrange;
    arrange.GetMaps() = {{Map(1, 0), 1}, {Map(1, 1), 1}};
    arrange.RearrangementMeasure();
    bool unchanged = true;
    // Numbers are shown 1-based: "7" stores 6, and the map keeps its group.
    ASSERT_NE(arrange.SetPatternNumber(0, "7", &unchanged), nullptr);
    EXPECT_FALSE(unchanged);
    EXPECT_EQ(arrange.GetMaps()[0].patternGroup, 1);
    EXPECT_EQ(arrange.GetMaps()[0].patternNumber, 6);
    // A "P" prefix switches to the preset, and the length becomes preset pattern 6's 6 % 5 + 1 = 2
    // measures.
    ASSERT_NE(arrange.SetPatternNumber(1, "P7", &unchanged), nullptr);
    EXPECT_EQ(arrange.GetMaps()[1].patternGroup, 0);
    EXPECT_EQ(arrange.GetMaps()[1].patternNumber, 6);
    EXPECT_EQ(arrange.GetMaps()[1].mLength, 2) << "preset pattern 6 is 2 measures";
    EXPECT_EQ(arrange.SetPatternNumber(0, "x", &unchanged), nullptr);
    // "S7" names the song pattern the map already has, so the call succeeds and reports it
    // unchanged.
    ASSERT_NE(arrange.SetPatternNumber(0, "S7", &unchanged), nullptr);
    EXPECT_TRUE(unchanged);
}

TEST_F(Arrange, TransactionsAndTheirErrors)
{
    CArrange arrange;
    CArrange::CEditMaps edit(arrange);
    CArrange::EError error = CArrange::ErrorNone;
    // An insert with no map fails with ErrorFailure.
    EXPECT_FALSE(edit.Insert(3, nullptr, error, false));
    EXPECT_EQ(error, CArrange::ErrorFailure);
    const _SEQArngMap_ first = Map(1, 0);
    // Song pattern 0 is 3 measures long.
    EXPECT_TRUE(edit.Insert(0, &first, error, false));
    EXPECT_EQ(Lengths(arrange), (std::vector<long>{3}));
    for (int i = 1; i < 50; ++i) {
        ASSERT_TRUE(edit.Add(Map(0, 0), error)) << i; // one-measure preset pattern
    }
    const CArrange full = arrange;
    // The 51st map fails with ErrorMapLimit and leaves the arrangement as it was.
    EXPECT_FALSE(edit.Add(Map(0, 0), error));
    EXPECT_EQ(error, CArrange::ErrorMapLimit);
    EXPECT_EQ(arrange, full);

    // Deleting works by start measure. 500 starts no map, while 3 is the first preset map after
    // the 3-measure one.
    EXPECT_FALSE(edit.Delete(500));
    EXPECT_TRUE(edit.Delete(3));
    EXPECT_EQ(arrange.GetMaps().size(), 49u);

    // Stretching by 2 makes the first map 5 long and moves the next start to 5. A map of 1 measure
    // stretched by -2 would drop below 1, so it fails.
    EXPECT_TRUE(edit.Stretch(0, 2, error));
    EXPECT_EQ(arrange.GetMaps()[0].mLength, 5);
    EXPECT_EQ(arrange.GetMaps()[1].measure, 5);
    EXPECT_FALSE(edit.Stretch(5, -2, error));
    EXPECT_EQ(error, CArrange::ErrorFailure);
    EXPECT_TRUE(edit.Replace(5, Map(1, 9), error));
    EXPECT_EQ(arrange.GetMaps()[1].patternNumber, 9);
    // Replace and Move take a map's start measure, and 4 is not one. Moving to the same place or
    // to beyond the end fails.
    EXPECT_FALSE(edit.Replace(4, Map(1, 9), error));

    EXPECT_TRUE(edit.Move(5, 0, error));
    EXPECT_EQ(arrange.GetMaps()[0].patternNumber, 9);
    EXPECT_FALSE(edit.Move(0, 0, error));
    EXPECT_FALSE(edit.Move(0, 10000, error));
}

TEST_F(Arrange, TheLastMapStartsAtMeasure998AtMost)
{
    CArrange arrange;
    // The last start is already 998, so one more map would start at 999 and is refused with
    // ErrorLastMeasure.
    arrange.GetMaps() = {{Map(0, 0), 998}, {Map(0, 0), 1}};
    arrange.RearrangementMeasure();
    CArrange::CEditMaps edit(arrange);
    CArrange::EError error = CArrange::ErrorNone;
    const CArrange before = arrange;
    EXPECT_FALSE(edit.Add(Map(0, 0), error));
    EXPECT_EQ(error, CArrange::ErrorLastMeasure);
    EXPECT_EQ(arrange.GetMaps(), before.GetMaps());

    CArrange shorter;
    shorter.GetMaps() = {{Map(0, 0), 997}, {Map(0, 0), 1}};
    shorter.RearrangementMeasure();
    CArrange::CEditMaps edit2(shorter);
    // With 997 + 1 measures the new map starts at 998, which is allowed.
    EXPECT_TRUE(edit2.Add(Map(0, 0), error));
    EXPECT_EQ(shorter.GetLastMeasure(), 998);

    CArrange five;
    // Preset pattern 4 is 4 % 5 + 1 = 5 measures long. Stretching it by 1000 would push the
    // following map past 998, so the length stays 5.
    five.GetMaps() = {{Map(0, 4), 5}, {Map(0, 0), 1}};
    five.RearrangementMeasure();
    CArrange::CEditMaps edit3(five);
    EXPECT_FALSE(edit3.Stretch(0, 1000, error));
    EXPECT_EQ(error, CArrange::ErrorLastMeasure);
    EXPECT_EQ(five.GetMaps()[0].mLength, 5);
}

TEST_F(Arrange, PresetRecordsAndTheReference)
{
    const _SEQArngMap_ maps[] = {{0, 1300, 0, 0, 0, {}}, {1, 1300, 0, 0, 1, {}}, {3, 1300, 0, 0, 2, {}},
                                 {3, 1300, 0, 0, 3, {}}, CArrange::GetTerminateMap()};
    const _SEQArngInfo_ info{{'R', 'O', 'C', 'K', '1', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, 0, 2, {0, 0}};
    // The records end at the terminating map, which is not kept. The name is the first eight
    // characters of the info's field.
    const CArrange arrange(info, maps);
    EXPECT_EQ(arrange.GetName(), "ROCK1   ");
    EXPECT_EQ(arrange.GetKitNumber(), 2);
    EXPECT_EQ(Lengths(arrange), (std::vector<long>{1, 2, 1, 1}));
    const _SEQArngMap_ single[] = {{0, 1200, 0, 0, 313, {}}, CArrange::GetTerminateMap()};
    EXPECT_EQ(CArrange(info, single).GetMaps().size(), 1u);

    // Group 0 number 326 is the last preset pattern. Group 1 has only 100 patterns, so 326 gives
    // nullptr.
    EXPECT_EQ(AQXCollectionRef::GetPattern(Map(0, 326)), &mRef.mPreset.GetPatterns()[326]);
    EXPECT_EQ(AQXCollectionRef::GetPattern(Map(1, 326)), nullptr);
    EXPECT_EQ(AQXCollectionRef::GetCurrent(), &mRef);
    {
        auto second = std::make_unique<CTestRef>();
        // A newly built reference becomes current. Destroying it does not restore the earlier one.
        EXPECT_EQ(AQXCollectionRef::GetCurrent(), second.get());
    }
    EXPECT_EQ(AQXCollectionRef::GetCurrent(), nullptr) << "destroying the current one leaves none";
    // With no current reference, the count is 1 rather than preset pattern 3's 4.
    EXPECT_EQ(CArrange::GetPatternMeasureCount(Map(0, 3)), 1);
    // Pattern lookups outside 0..326 return nullptr.
    EXPECT_EQ(mRef.mPreset.GetPattern(-1), nullptr);
    EXPECT_EQ(mRef.mPreset.GetPattern(327), nullptr);
    EXPECT_EQ(mRef.mPreset.GetTone(0), nullptr);
}
