// Loop entities, their range rules and the mapping of play positions to frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Library/SL/Com/FrameIterator.h"
#include "Library/SL/Com/Loop.h"

using SL::CLoop;
using SL::CLoopFrameIterator;
using SL::CLoopMode;

TEST(Loop, DefaultsAndNormalisation)
{
    CLoop loop;
    EXPECT_EQ(loop.GetEndFrame(), 0.0);
    EXPECT_EQ(loop.GetXfRateLoop(), 0.5);
    EXPECT_EQ(loop.GetXfRateEnd(), 0.5);
    EXPECT_EQ(loop.GetLoopMode(), CLoopMode::OneShot);
    // The defaults already satisfy the range rules, so no Normalize call is needed.
    EXPECT_TRUE(loop.HasNormalized());

    loop.SetLoopFrame(100);
    loop.SetEndFrame(50);
    loop.SetStartFrame(80);
    loop.SetJumpFrame(120);
    EXPECT_FALSE(loop.HasNormalized());
    // Loop frame 100 and end 50 swap into 50..100, and both the start of 80 and the jump of 120
    // come out as 50.
    loop.Normalize();
    EXPECT_EQ(loop.GetLoopFrame(), 50.0);
    EXPECT_EQ(loop.GetEndFrame(), 100.0);
    EXPECT_EQ(loop.GetStartFrame(), 50.0);
    EXPECT_EQ(loop.GetJumpFrame(), 50.0);
    EXPECT_TRUE(loop.HasNormalized());

    CLoop fades;
    fades.SetEndFrame(40);
    fades.SetXfDepthEnd(30);
    fades.SetXfDepthLoop(30);
    fades.SetXfRateLoop(std::nan(""));
    fades.SetXfRateEnd(-2);
    fades.Normalize();
    EXPECT_EQ(fades.GetXfDepthEnd(), 30.0);
    EXPECT_EQ(fades.GetXfDepthLoop(), 10.0);
    // NaN and negative crossfade rates both normalise to 0.
    EXPECT_EQ(fades.GetXfRateLoop(), 0.0);
    EXPECT_EQ(fades.GetXfRateEnd(), 0.0);
}

TEST(Loop, WholeFramesAndText)
{
    struct Case {
        double frame;
        long whole;
    };
    // Halves round away from zero, and results are clamped to ±2147483647, so -3e10 gives
    // -2147483647 instead of the int32 minimum.
    for (const Case& c : {Case{2.5, 3}, Case{-2.5, -3}, Case{3e10, 2147483647}, Case{-3e10, -2147483647}, Case{0.49, 0}}) {
        CLoop loop;
        loop.SetStartFrame(c.frame);
        EXPECT_EQ(loop.GetStartFrameInteger(), c.whole) << c.frame;
    }
    CLoop loop;
    loop.SetStartFrame(1.4);
    loop.SetLoopFrame(10.6);
    loop.SetEndFrame(20.5);
    // Start 1.4, loop 10.6 and end 20.5 become 1, 11 and 21, so the play length is 21 - 1 = 20.
    loop.RoundFrame();
    EXPECT_EQ(loop.GetLoopRangeInteger(), GT::CRange<long>(11, 21));
    EXPECT_EQ(loop.GetPlayLengthInteger(), 20);
    EXPECT_EQ(SL::ILoop::ToString(0x160), "(LoopFrame)(JumpFrame)(CurrentFrame)");

    std::unique_ptr<CLoop> clone(loop.Clone());
    EXPECT_TRUE(loop.Equals(*clone));
    clone->SetLoopTune(0.5);
    EXPECT_FALSE(loop.Equals(*clone));
    CLoop copy;
    copy.CopyAttribute(*clone, SL::IEntity::sCopyAll);
    EXPECT_TRUE(copy.Equals(*clone));
}

TEST(LoopFrameIterator, ForwardAndAlternatingMappings)
{
    // Forward loop 10..20 entered from side 1: past 20 the position wraps to 11 and repeats every
    // 10, so 30 gives 20 and 31 gives 11.
    CLoopFrameIterator forward(0, CLoopMode::Forward, 10, 20, 1);
    struct Case {
        long position;
        long frame;
        long direction;
    };
    for (const Case& c : {Case{5, 5, 1}, Case{20, 20, 1}, Case{21, 11, 1}, Case{30, 20, 1}, Case{31, 11, 1}}) {
        forward.SetPosition(c.position);
        EXPECT_EQ(forward.GetRealFrame(), c.frame) << c.position;
    }
    // Alternating loops bounce between the ends with a period of 20: 21 gives 19 going down, 30
    // reaches 10, 31 starts up again at 11 and 40 reaches 20.
    CLoopFrameIterator alternate(0, CLoopMode::AlternateMinus, 10, 20, 1);
    for (const Case& c : {Case{20, 20, 1}, Case{21, 19, -1}, Case{29, 11, -1}, Case{30, 10, -1}, Case{31, 11, 1},
                          Case{40, 20, 1}, Case{41, 19, -1}}) {
        alternate.SetPosition(c.position);
        EXPECT_EQ(alternate.GetRealFrame(), c.frame) << c.position;
        EXPECT_EQ(alternate.GetDirection(), c.direction) << c.position;
        EXPECT_EQ(alternate.GetSign(), c.direction) << c.position;
    }
    CLoopFrameIterator plus(25, CLoopMode::AlternatePlus, 10, 20, 1);
    // For AlternatePlus at position 25 the direction is -1 while the sign stays 1, so the two are
    // separate results.
    EXPECT_EQ(plus.GetRealFrame(), 15);
    EXPECT_EQ(plus.GetDirection(), -1);
    EXPECT_EQ(plus.GetSign(), 1);
    // With side 0, position 5, below the loop, maps to frame 15, the same as position 15.
    CLoopFrameIterator folded(5, CLoopMode::Forward, 10, 20, 0);
    EXPECT_EQ(folded.GetRealFrame(), 15);
    folded.SetPosition(15);
    EXPECT_EQ(folded.GetRealFrame(), 15);
}

// The running iterator must agree with mapping each position afresh, for
// every mode and entry side, and stay inside the frames the loop allows.
TEST(LoopFrameIterator, StepsAgreeWithDirectMappingAndStayInTheWave)
{
    const long waveEnd = 64;
    for (const CLoopMode& mode : {CLoopMode::OneShot, CLoopMode::Forward, CLoopMode::AlternatePlus,
                                  CLoopMode::AlternateMinus, CLoopMode::OneShotReverse, CLoopMode::ForwardReverse,
                                  CLoopMode::AlternatePlusReverse, CLoopMode::AlternateMinusReverse}) {
        for (const int side : {1, 0, -1}) {
            struct Loop {
                long start;
                long end;
            };
            for (const Loop& l : {Loop{10, 20}, Loop{0, 63}, Loop{30, 31}, Loop{40, 40}}) {
                // Only looping modes get the direction and range checks; one-shot and modes with
                // value bit 8 set must map each position to itself.
                const bool looping = (mode.GetValue() & 8) == 0 && mode.GetValue() != CLoopMode::IdOneShot;
                // From side 1 the walk starts at 0, in front of the loop; other sides start one
                // frame inside it.
                const long first = side > 0 ? 0 : l.start + 1;
                CLoopFrameIterator running(first, mode, l.start, l.end, side);
                for (long step = 0; step < 100000; ++step) {
                    const long position = first + step;
                    // A fresh iterator built at each position is the reference the running one
                    // must match after every Increment.
                    const CLoopFrameIterator direct(position, mode, l.start, l.end, side);
                    ASSERT_EQ(running.GetPosition(), position);
                    ASSERT_EQ(running.GetRealFrame(), direct.GetRealFrame())
                        << mode.ToString() << " side " << side << " loop " << l.start << "-" << l.end << " at " << position;
                    if (looping) {
                        ASSERT_EQ(running.GetDirection(), direct.GetDirection()) << mode.ToString() << " at " << position;
                        ASSERT_GE(running.GetRealFrame(), 0);
                        // Entry sides from 0 up fold every position past the end
                        // into the loop; a negative side plays on past it.
                        if (side >= 0) {
                            ASSERT_LE(running.GetRealFrame(), std::max(l.end, waveEnd - 1));
                        }
                        if (position > l.end && side >= 0) {
                            ASSERT_LE(running.GetRealFrame(), l.end);
                            ASSERT_GE(running.GetRealFrame(), l.start);
                        }
                    } else {
                        ASSERT_EQ(running.GetRealFrame(), position);
                    }
                    running.Increment();
                }
            }
        }
    }
}

TEST(LoopFrameIterator, ZeroLengthLoopsHoldTheirEndFrame)
{
    for (const CLoopMode& mode : {CLoopMode::Forward, CLoopMode::AlternatePlus, CLoopMode::AlternateMinus}) {
        // Stepping ten frames from 98 past a zero-length loop at 100 holds the frame at 100 while
        // the position goes on to 108.
        CLoopFrameIterator iterator(98, mode, 100, 100, 1);
        for (int i = 0; i < 10; ++i) {
            iterator.Increment();
        }
        EXPECT_EQ(iterator.GetPosition(), 108);
        EXPECT_EQ(iterator.GetRealFrame(), 100) << mode.ToString();
        for (int i = 0; i < 20; ++i) {
            iterator.Decrement();
        }
        // Twenty steps back reach position 88, below the loop, where the frame equals the position
        // again.
        EXPECT_EQ(iterator.GetRealFrame(), 88) << mode.ToString();
    }
}

TEST(LoopFrameIterator, ReverseModesPlayAsOneShotWithoutThrowing)
{
    for (const CLoopMode& mode : {CLoopMode::OneShotReverse, CLoopMode::ForwardReverse, CLoopMode::AlternatePlusReverse,
                                  CLoopMode::AlternateMinusReverse}) {
        // Reverse modes act as one-shot: the frame follows the position, even for a zero-length
        // loop.
        EXPECT_NO_THROW({
            CLoopFrameIterator iterator(0, mode, 10, 20, 1);
            iterator.Increment();
            iterator.Decrement();
            EXPECT_EQ(iterator.GetRealFrame(), 0);
            CLoopFrameIterator zero(0, mode, 10, 10, 1);
            zero.Increment();
            EXPECT_EQ(zero.GetRealFrame(), 1);
        });
    }
}

TEST(LoopFrameIterator, CopiesMapAfreshAndMirrorsReflect)
{
    CLoopFrameIterator original(0, CLoopMode::AlternateMinus, 10, 20, 1);
    for (int i = 0; i < 23; ++i) {
        original.Increment();
    }
    // Copies map their position afresh: after 23 steps through alternating 10..20, both report
    // frame 17, that is 20 - 3.
    const CLoopFrameIterator copy(original);
    EXPECT_EQ(copy.GetRealFrame(), original.GetRealFrame());
    EXPECT_EQ(copy.GetPosition(), 23);
    CLoopFrameIterator assigned;
    assigned = original;
    assigned.Increment();
    // One step beyond the original's position gives 16 on the way down, and the original is not
    // changed.
    EXPECT_EQ(assigned.GetRealFrame(), 16);
    EXPECT_EQ(original.GetRealFrame(), 17);

    SL::CMirrorFrameIterator mirror(0, 10, CLoopMode::Forward, 0, 100);
    EXPECT_EQ(mirror.ToRealFrameLooped(9), 10);
    EXPECT_EQ(mirror.ToRealFrameLooped(0), 19);
    EXPECT_EQ(mirror.ToRealFrameOneShot(8), 10);
    // A one-shot position with no mirrored frame yields the int32 minimum.
    EXPECT_EQ(mirror.ToRealFrameOneShot(9), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(mirror.GetReflectionDirection(), 0);
    mirror.SetFrame(3);
    EXPECT_EQ(mirror.FrameIterator().GetRealFrame(), 16);
}
