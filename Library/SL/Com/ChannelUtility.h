/*
 * CChannelUtility<N> holds a reference to one CChannel<N> and judges its samples through three
 * per-format measures: Key orders them by loudness, Magnitude turns one into a level, and Sign
 * gives the value whose change of sign marks a crossing. IChannelUtility lets callers use any
 * format through one interface. For integer and float formats the peak comes from LargestKey and
 * PeakOfLargestKey, static helpers usable without an instance; complex and point formats scan for
 * their loudest frame.
 */
#pragma once
// Analysis of the samples of one typed channel: its peak level, the loudest
// sample of a range, zero crossings and local peaks. Frames here are indices
// into the channel's samples, not located frames.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

#include "Library/GT/Com/Clip.h"
#include "Library/GT/Com/Range.h"
#include "Library/SL/Com/Channel.h"

namespace SL {

// The zero and peak searches can return a frame outside the channel when they run off its end, so
// callers check results against the channel's size.
class IChannelUtility {
public:
    virtual ~IChannelUtility() = default;
    virtual void SetPeakLevel() = 0;
    virtual long GetMaximumFrame(const GT::CRange<long>& range) = 0;
    virtual long GetNextZeroFrame(long frame, long step) = 0;
    virtual long GetNextPeakFrame(long frame, long step, long width) = 0;
    virtual long GetNearestZeroFrame(long frame) = 0;
    virtual long GetNearestPeakFrame(long frame, long width) = 0;
};

template <int N>
class CChannelUtility : public IChannelUtility {
public:
    using CTraits = CSampleTraits<N>;
    using CSample = typename CTraits::CSample;

    explicit CChannelUtility(CChannel<N>& channel) : mChannel(channel) {}

    // The normalised magnitude of the loudest sample (the first of equals).
    void SetPeakLevel() override
    {
        if constexpr (kPlain) {
            const long size = Size();
            // An empty channel gets a null pointer instead of &mChannel[0]; LargestKey then reads
            // nothing and PeakOfLargestKey returns 0.0.
            const CSample* samples = size == 0 ? nullptr : &mChannel[0];
            mChannel.SetPeakLevel(PeakOfLargestKey(LargestKey(samples, size), samples, size));
            return;
        }
        const long size = Size();
        double best = 0.0;
        long bestFrame = 0;
        for (long f = 0; f < size; ++f) {
            const double key = Key(mChannel[f]);
            // Only a strictly larger key moves bestFrame, so the first of equal samples wins and
            // all-zero keys leave frame 0.
            if (key > best) {
                best = key;
                bestFrame = f;
            }
        }
        mChannel.SetPeakLevel(size == 0 ? 0.0 : Magnitude(mChannel[bestFrame]));
    }

    // Plain samples (integer and float) have a peak that depends on the largest key alone; the two
    // helpers below serve them only.
    static constexpr bool kPlain =
        N != CBitDepth::IdComplex32 && N != CBitDepth::IdComplex64 && N != CBitDepth::IdPoint64;

    // The largest key of the samples, 0.0 when none is above zero. Four independent lanes, so that
    // no sample waits for the one before; a reader can take it piece by piece while the samples
    // are still in the cache, the largest of the pieces' being the whole's.
    static double LargestKey(const CSample* samples, long size)
    {
        // Lane f % 4 keeps the maximum of its samples and the tail goes to lane 0: for size 6,
        // frames 0 to 3 fill the lanes and 4 and 5 join lane 0. A NaN key fails every > test and
        // is never taken; non-plain formats return 0.0.
        double best[4] = {0.0, 0.0, 0.0, 0.0};
        if constexpr (kPlain) {
            long f = 0;
            for (; f + 4 <= size; f += 4) {
                for (int lane = 0; lane < 4; ++lane) {
                    const double key = Key(samples[f + lane]);
                    best[lane] = key > best[lane] ? key : best[lane];
                }
            }
            for (; f < size; ++f) {
                const double key = Key(samples[f]);
                best[0] = key > best[0] ? key : best[0];
            }
        }
        return std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
    }

    // The peak level from the largest key: the normalised magnitude of the loudest sample, or with
    // nothing above zero the first sample's, as the scan for the loudest frame gives it.
    static double PeakOfLargestKey(double top, const CSample* samples, long size)
    {
        // A top of 0.0 means no sample left the midpoint, so the level is the first sample's
        // magnitude, or 0.0 with no samples.
        if (top == 0.0) {
            return size == 0 ? 0.0 : Magnitude(samples[0]);
        }
        if constexpr (N == CBitDepth::IdFloat32 || N == CBitDepth::IdFloat64 || !kPlain) {
            return top;
        } else {
            // Integer keys are distances from the midpoint m, so dividing by M − m for the maximum
            // M gives 1.0 for a sample at M and 0.0 at m.
            const double mid = static_cast<double>(CTraits::sMidpointValue);
            return top / (static_cast<double>(CTraits::sMaximumValue) - mid);
        }
    }

    long GetMaximumFrame(const GT::CRange<long>& range) override
    {
        const GT::CRange<long> r = GT::CRange<long>::Intersection(range, GT::CRange<long>(0, Size()));
        // When none of the range lies inside the channel, the asked begin comes back as it is,
        // even when it lies outside the channel.
        if (r.begin == r.end) {
            return range.begin;
        }
        double best = 0.0;
        long bestFrame = r.begin;
        for (long f = r.begin; f < r.end; ++f) {
            const double key = Key(mChannel[f]);
            if (key > best) {
                best = key;
                bestFrame = f;
            }
        }
        return bestFrame;
    }

    long GetNextZeroFrame(long frame, long step) override
    {
        const long size = Size();
        // The first frame tried is one step away; running off either end returns that out-of-range
        // frame, meaning no crossing was found.
        long f = frame + step;
        if (f < 0 || f >= size) {
            return f;
        }
        double previous = Sign(mChannel[f]);
        f = frame + 2 * step;
        while (true) {
            if (f < 0 || f >= size) {
                return f;
            }
            const double current = Sign(mChannel[f]);
            // A crossing is a move from strictly negative to zero or above, or from strictly
            // positive to zero or below; a leading run of exact zeros is passed over.
            if ((previous < 0.0 && current >= 0.0) || (previous > 0.0 && current <= 0.0)) {
                break;
            }
            previous = current;
            f += step;
        }
        // Of the two frames around the crossing, the one nearer zero wins, the second on a tie:
        // stepping forward over offsets −3 then 5 returns the frame of −3.
        return Key(mChannel[f - step]) < Key(mChannel[f]) ? f - step : f;
    }

    long GetNextPeakFrame(long frame, long step, long width) override
    {
        const long size = Size();
        long f = frame + step;
        if (f < 0 || f >= size) {
            return f;
        }
        const long half = std::max<long>(width / 2, 1);
        // Stops on the first or last frame without testing a window; the clip below brings jumps
        // past either end back into the channel.
        while (0 < f && f < size - 1) {
            const long lo = std::max<long>(f - half, 0);
            const long hi = std::min<long>(f + half, size - 1);
            double best = 0.0;
            long first = lo;
            long last = hi;
            bool any = false;
            // first and last are the earliest and latest frames holding the window's largest key;
            // with every key zero they stay at the window's ends.
            for (long g = lo; g <= hi; ++g) {
                const double key = Key(mChannel[g]);
                if (key > best) {
                    best = key;
                    first = g;
                    any = true;
                }
            }
            if (any) {
                for (long g = lo; g <= hi; ++g) {
                    if (Key(mChannel[g]) == best) {
                        last = g;
                    }
                }
            }
            // Any step other than −1 searches forward, and backward mirrors it with first and last
            // swapped. Forward, f is the peak once it is its window's first maximum; otherwise it
            // jumps to that maximum, across a flat top wider than half to its last maximum, or
            // half plus one beyond it. Example: half 2, f 5 and a single maximum at 6 move f to 6,
            // which ends the search if 6 leads its own window.
            if (step != -1) {
                if (f == first) {
                    break;
                }
                if (f < first) {
                    f = first;
                } else if (f < last) {
                    f = last - first > half ? last : first + half + 1;
                } else {
                    f = last + half + 1;
                }
            } else {
                if (f == last) {
                    break;
                }
                if (f > last) {
                    f = last;
                } else if (f > first) {
                    f = last - first > half ? first : last - half - 1;
                } else {
                    f = first - half - 1;
                }
            }
        }
        return GT::Clip<long>(f, 0L, size - 1);
    }

    long GetNearestZeroFrame(long frame) override
    {
        // The backward search starts at frame + 1 and the forward one at frame − 1, so a crossing
        // at frame itself is seen by both; on equal distances the forward result wins.
        const long b = GetNextZeroFrame(frame + 2, -1);
        const long a = GetNextZeroFrame(frame - 2, +1);
        return frame - b < a - frame ? b : a;
    }

    long GetNearestPeakFrame(long frame, long width) override
    {
        const long b = GetNextPeakFrame(frame + 2, -1, width);
        const long a = GetNextPeakFrame(frame - 2, +1, width);
        return frame - b < a - frame ? b : a;
    }

    // Comparison key, normalised magnitude and sign-test value of a sample.
    static double Key(const CSample& s)
    {
        // Squared magnitude orders complex and point samples as magnitude would, without a square
        // root; plain samples use their distance from the midpoint.
        if constexpr (N == CBitDepth::IdComplex32 || N == CBitDepth::IdComplex64) {
            return static_cast<double>(s.real()) * s.real() + static_cast<double>(s.imag()) * s.imag();
        } else if constexpr (N == CBitDepth::IdPoint64) {
            return s.x * s.x + s.y * s.y;
        } else {
            return std::fabs(static_cast<double>(s) - static_cast<double>(CTraits::sMidpointValue));
        }
    }
    static double Magnitude(const CSample& s)
    {
        if constexpr (N == CBitDepth::IdComplex32 || N == CBitDepth::IdComplex64) {
            return CTraits::ToMagnitude(s);
        } else if constexpr (N == CBitDepth::IdPoint64) {
            return std::sqrt(s.x * s.x + s.y * s.y);
        } else if constexpr (N == CBitDepth::IdFloat32 || N == CBitDepth::IdFloat64) {
            // Floats are taken as they are, not from the midpoint; integers are scaled so the
            // maximum reads 1.0.
            return std::fabs(static_cast<double>(s));
        } else {
            const double mid = static_cast<double>(CTraits::sMidpointValue);
            return std::fabs((static_cast<double>(s) - mid) / (static_cast<double>(CTraits::sMaximumValue) - mid));
        }
    }
    static double Sign(const CSample& s)
    {
        if constexpr (N == CBitDepth::IdComplex32 || N == CBitDepth::IdComplex64) {
            // Complex and point samples test their phase, so a crossing is where the angle changes
            // sign; a point at the origin gives 0.0.
            return CTraits::ToPhase(s);
        } else if constexpr (N == CBitDepth::IdPoint64) {
            return (s.x == 0.0 && s.y == 0.0) ? 0.0 : std::atan2(s.y, s.x);
        } else {
            return static_cast<double>(s) - static_cast<double>(CTraits::sMidpointValue);
        }
    }

private:
    long Size() const { return static_cast<long>(mChannel.size()); }

    // A reference: the channel must outlive the utility, and SetPeakLevel writes into it.
    CChannel<N>& mChannel;
};

// Built once in the library for every format the system uses.
extern template class CChannelUtility<CBitDepth::IdInteger8>;
extern template class CChannelUtility<CBitDepth::IdInteger8S>;
extern template class CChannelUtility<CBitDepth::IdInteger16>;
extern template class CChannelUtility<CBitDepth::IdInteger24>;
extern template class CChannelUtility<CBitDepth::IdInteger32>;
extern template class CChannelUtility<CBitDepth::IdFloat32>;
extern template class CChannelUtility<CBitDepth::IdFloat64>;
extern template class CChannelUtility<CBitDepth::IdComplex32>;
extern template class CChannelUtility<CBitDepth::IdComplex64>;
extern template class CChannelUtility<CBitDepth::IdPoint64>;

} // namespace SL
