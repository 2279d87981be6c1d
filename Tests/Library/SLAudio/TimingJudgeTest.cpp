// How the recording tests judge the timing of notes from two recordings and the stream's
// underruns: what each kind of trouble may excuse, and what it may not.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Tests/Library/SLAudio/AudioServer.h"

namespace {

// The three outcomes a case can expect. eOnGrid means neither a fault nor a spoiling reason is
// reported, eFault means a fault but no spoiling, and eSpoiled means spoiled without a fault; the
// switch at the end of the first test checks exactly these pairs.
enum class EVerdict { eOnGrid, eFault, eSpoiled };

// One scenario: the onsets heard by each of the two recorders, the underruns to place in the
// stream statistics, and the verdict expected from STiming.
struct SCase {
    const char* mName;
    std::vector<long> mFirst; // the onsets of each recording
    std::vector<long> mSecond;
    std::vector<Platform::Audio::SStreamStatistics::SUnderrun> mUnderruns;
    EVerdict mVerdict;
    // Read only for eOnGrid cases: there timing.mUnjudged must be non-empty exactly when this is
    // true.
    bool mUnjudged = false; // some interval left unjudged, the rest on the grid
};

// Clicks the given intervals apart, from wherever a recorder happened to start.
std::vector<long> Heard(const std::vector<long>& intervals, long start = 12345)
{
    // Onsets accumulate from the start. Heard({1000, 1300}) gives 12345, 13345, 14645. N intervals
    // make N + 1 onsets, and an empty list gives the start alone.
    std::vector<long> onsets = {start};
    for (const long interval : intervals)
        onsets.push_back(onsets.back() + interval);
    return onsets;
}

} // namespace

TEST(TimingJudge, ExcusesOnlyWhatTheRecordersOrTheServerCouldHaveDone)
{
    // Five notes 1000 frames apart; the first went into the stream at frames 3000 to 3100; the
    // server's catching up reaches 100 frames back from where it ran dry.
    const AudioTest::SNotesPlayed notes{5, 1000, 2, 4, 3000, 3100, 100};
    // oneNoteLate still spans 4000 frames, so only the third note is off, by 300. lostFrames
    // starts at 777 rather than 12345, and it is still vouched for by onGrid, so the judge must
    // not depend on where each recorder began.
    const std::vector<long> onGrid = Heard({1000, 1000, 1000, 1000});
    const std::vector<long> oneNoteLate = Heard({1000, 1300, 700, 1000});
    // Every interval is three or four frames short.
    const std::vector<long> fast = Heard({997, 996, 997, 997});
    const std::vector<long> lostFrames = Heard({1000, 1000, 880, 1000}, 777);
    // The third interval lengthened by a gap of 250 frames.
    const std::vector<long> gapInThird = Heard({1000, 1000, 1250, 1000});
    // Recordings with no onset or a single one, which give no interval to compare.
    const std::vector<long> nothing;
    const std::vector<long> oneClick = {777};
    // Where the server ran dry: in the third interval, in the first.
    const Platform::Audio::SStreamStatistics::SUnderrun inThird{3000 + 2500, false};
    const Platform::Audio::SStreamStatistics::SUnderrun inFirst{3000 + 500, false};
    const Platform::Audio::SStreamStatistics::SUnderrun lateInThird{3000 + 2500, true};
    // The worked reach is 100 frames back from where the server ran dry. An underrun at 3000 +
    // 3050 reaches back to 6050 - 100 = 5950, which covers the fourth note at 6000, so it excuses
    // the 970-frame interval. One at 3000 + 3500 does not. One at 3000 + 1900 = 4900 lies before
    // the third interval's 5000. Uneven lengthening with an underrun in every interval spoils the
    // run, while the same lengthening repeated alike is a fault.
    const SCase cases[] = {
        {"both on the grid", onGrid, onGrid, {}, EVerdict::eOnGrid},
        {"the first note a little late, within the first interval's tolerance", Heard({996, 1000, 1000, 1000}),
         onGrid, {}, EVerdict::eOnGrid},
        {"a later interval beyond the tolerance", Heard({1000, 1004, 996, 1000}), Heard({1000, 1004, 996, 1000}),
         {}, EVerdict::eFault},
        {"a note late, the second recorder caught nothing", oneNoteLate, nothing, {}, EVerdict::eFault},
        {"a note late, the second recorder caught one click", oneNoteLate, oneClick, {}, EVerdict::eFault},
        {"a note late, the first recorder caught nothing", nothing, oneNoteLate, {}, EVerdict::eFault},
        {"a note late in both", oneNoteLate, oneNoteLate, {}, EVerdict::eFault},
        {"the first recorder lost frames, the second vouches", lostFrames, onGrid, {}, EVerdict::eOnGrid},
        {"a recorder lost frames, the other caught nothing", lostFrames, nothing, {}, EVerdict::eFault},
        {"both recorders lost frames in one interval, each its own", lostFrames, Heard({1000, 1000, 940, 1000}),
         {}, EVerdict::eOnGrid, true},
        {"the tempo fast, the server ran dry somewhere", fast, fast, {inThird}, EVerdict::eFault},
        {"the tempo fast, the server ran dry in all but one interval", fast, fast,
         {inFirst, {3000 + 1500, false}, inThird}, EVerdict::eFault},
        {"the tempo fast, the second recorder caught nothing", fast, nothing, {}, EVerdict::eFault},
        {"the tempo slow, the server ran dry in one interval", Heard({1003, 1003, 1253, 1003}),
         Heard({1003, 1003, 1253, 1003}), {inThird}, EVerdict::eFault},
        {"a gap where the server ran dry though answered in time", gapInThird, gapInThird, {inThird},
         EVerdict::eOnGrid, true},
        {"the same, the second recorder caught nothing", gapInThird, nothing, {inThird}, EVerdict::eOnGrid, true},
        {"a gap where the IO thread answered late", gapInThird, gapInThird, {lateInThird}, EVerdict::eFault},
        {"a gap, the server ran dry in another interval", gapInThird, gapInThird, {inFirst}, EVerdict::eFault},
        {"a gap, no underrun", gapInThird, gapInThird, {}, EVerdict::eFault},
        {"a gap, the server ran dry just before its interval", gapInThird, gapInThird, {{3000 + 1900, false}},
         EVerdict::eFault},
        {"an interval shortened where the server ran dry", Heard({1000, 1000, 750, 1000}),
         Heard({1000, 1000, 750, 1000}), {inThird}, EVerdict::eOnGrid, true},
        {"a note moved where the server ran dry just after it", Heard({1000, 1000, 970, 1000}),
         Heard({1000, 1000, 970, 1000}), {{3000 + 3050, false}}, EVerdict::eOnGrid, true},
        {"a note moved, the server ran dry beyond reach", Heard({1000, 1000, 970, 1000}),
         Heard({1000, 1000, 970, 1000}), {{3000 + 3500, false}}, EVerdict::eFault},
        {"neither recording whole, each short of its own", Heard({1000, 1000, 1000}), Heard({1000, 2000, 1000}),
         {}, EVerdict::eSpoiled},
        {"neither recording whole, both short alike", Heard({1000, 1000}), Heard({1000, 1000}), {},
         EVerdict::eFault},
        {"nothing recorded at all", nothing, nothing, {}, EVerdict::eFault},
        {"every interval lengthened where the server ran dry", Heard({1250, 1400, 1100, 1300}),
         Heard({1250, 1400, 1100, 1300}),
         {inFirst, {3000 + 1500, false}, inThird, {3000 + 3500, false}}, EVerdict::eSpoiled},
        {"every interval lengthened alike where the server ran dry", Heard({1250, 1250, 1250, 1250}),
         Heard({1250, 1250, 1250, 1250}), {inFirst, {3000 + 1500, false}, inThird, {3000 + 3500, false}},
         EVerdict::eFault},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mName);
        // Each underrun goes into the next slot, indexed by the running count, so mUnderruns ends
        // as the number listed. mLateUnderruns counts only those flagged late.
        Platform::Audio::SStreamStatistics stream;
        for (const auto& underrun : c.mUnderruns) {
            stream.mRecentUnderruns[stream.mUnderruns++] = underrun;
            stream.mLateUnderruns += underrun.mLate ? 1 : 0;
        }
        // Both recordings, the notes and the statistics go in together. The verdict is read only
        // from the mFault, mSpoiledBy and mUnjudged strings.
        const AudioTest::STiming timing(c.mFirst, c.mSecond, notes, stream);
        switch (c.mVerdict) {
        case EVerdict::eOnGrid:
            EXPECT_EQ(timing.mFault, "");
            EXPECT_EQ(timing.mSpoiledBy, "");
            EXPECT_EQ(timing.mUnjudged.empty(), !c.mUnjudged) << timing.mUnjudged;
            break;
        case EVerdict::eFault:
            EXPECT_NE(timing.mFault, "");
            EXPECT_EQ(timing.mSpoiledBy, "");
            break;
        case EVerdict::eSpoiled:
            EXPECT_EQ(timing.mFault, "");
            EXPECT_NE(timing.mSpoiledBy, "");
            break;
        }
    }
}

TEST(TimingJudge, UnderrunsWhosePlacesAreNoLongerKeptExcuseOnlyWhatCameBeforeTheKeptOnes)
{
    const AudioTest::SNotesPlayed notes{5, 1000, 2, 4, 3000, 3100, 100};
    const std::vector<long> gapInFirst = Heard({1250, 1000, 1000, 1000});
    const std::vector<long> gapInLast = Heard({1000, 1000, 1000, 1250});
    // The kept ones all in the third interval, the rest overwritten.
    Platform::Audio::SStreamStatistics stream;
    // The count exceeds the kept slots by three, so three underruns have lost their places. Every
    // kept slot holds a late underrun in the third interval.
    stream.mUnderruns = Platform::Audio::SStreamStatistics::kKeptUnderruns + 3;
    stream.mRecentUnderruns.fill({3000 + 2500, true});
    // A gap in the first interval comes before the kept underruns, so the lost ones may excuse it.
    EXPECT_EQ(AudioTest::STiming(gapInFirst, gapInFirst, notes, stream).mFault, "");
    // A gap in the last interval (stream 6000 to 7000) comes after every kept underrun, so nothing
    // excuses it.
    EXPECT_NE(AudioTest::STiming(gapInLast, gapInLast, notes, stream).mFault, "");
}
