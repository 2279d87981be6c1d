// Locatable sample buffers, typed and null channels, and the channel utility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>

#include "Library/SL/Com/Channel.h"
#include "Library/SL/Com/ChannelNull.h"
#include "Library/SL/Com/ChannelUtility.h"

using SL::CBitDepth;
using SL::CWaveFormat;
using Channel16 = SL::CChannel<CBitDepth::IdInteger16>;
using Channel64 = SL::CChannel<CBitDepth::IdFloat64>;

namespace {

template <int N>
std::unique_ptr<SL::CChannel<N>> WithSamples(std::vector<typename SL::CSampleTraits<N>::CSample> samples, long first = 0)
{
    // The channel's location is the half-open frame range [first, first + size), and the samples
    // are copied into it from its first frame.
    auto channel = std::make_unique<SL::CChannel<N>>(CWaveFormat::Wave);
    channel->SetLocation({first, first + static_cast<long>(samples.size())});
    std::copy(samples.begin(), samples.end(), channel->begin());
    return channel;
}

// Another implementation of the buffer interface, for the swap test.
class CForeignBuffer : public SL::ILocatableBuffer<std::int16_t> {
public:
    // Every override is a stub; the class exists only to be a buffer of a different dynamic type.
    void SetLocation(const GT::CRange<long>&) override {}
    GT::CRange<long> GetLocation() const override { return {}; }
    void PolymorphicSwap(SL::ILocatableBuffer<std::int16_t>&) override {}
    std::int16_t* Begin() override { return nullptr; }
    const std::int16_t* Begin() const override { return nullptr; }
    std::int16_t* End() override { return nullptr; }
    const std::int16_t* End() const override { return nullptr; }
    std::int16_t& At(long) override { return mSample; }
    const std::int16_t& At(long) const override { return mSample; }
    long GetSize() const override { return 0; }
    std::shared_ptr<ILocatableBuffer> Create(const GT::CRange<long>&) override { return nullptr; }
    std::shared_ptr<ILocatableBuffer> Create(std::int16_t*, const GT::CRange<long>&) override { return nullptr; }

private:
    std::int16_t mSample = 0;
};

} // namespace

TEST(LocatableBuffer, LocationResizeAndSwap)
{
    // A default buffer owns no storage, so Begin and End are null and its location is (0, 0).
    SL::CLocatableBuffer<std::int16_t> empty;
    EXPECT_EQ(empty.Begin(), nullptr);
    EXPECT_EQ(empty.End(), nullptr);
    EXPECT_EQ(empty.GetLocation(), GT::CRange<long>(0, 0));
    EXPECT_EQ(SL::CLocatableBuffer<float>(GT::CRange<long>(7, 7)).GetLocation(), GT::CRange<long>(7, 7));

    const std::int16_t samples[] = {1, 2, 3, 4};
    SL::CLocatableBuffer<std::int16_t> buffer(samples, {0, 4});
    // Growing the location keeps the old samples at the front, indexed by absolute frame: At(100)
    // is the first sample, At(103) the fourth, and the new frames 104 to 109 are zero.
    buffer.SetLocation({100, 110});
    EXPECT_EQ(buffer.GetSize(), 10);
    EXPECT_EQ(buffer.At(100), 1);
    EXPECT_EQ(buffer.At(103), 4);
    EXPECT_EQ(buffer.At(109), 0);
    // Shrinking to [5, 7) keeps the first two samples, so frame 6 holds 2.
    buffer.SetLocation({5, 7});
    EXPECT_EQ(buffer.At(6), 2);
    // A range whose end comes before its start throws and leaves the location as it was.
    EXPECT_THROW(buffer.SetLocation({10, 5}), std::length_error);
    EXPECT_EQ(buffer.GetLocation(), GT::CRange<long>(5, 7));

    auto channel = WithSamples<CBitDepth::IdInteger16>({9, 8, 7}, 20);
    channel->SetName("kept");
    // The swap exchanges sample storage and location but not the name, which stays with the
    // channel.
    channel->PolymorphicSwap(buffer);
    EXPECT_EQ(channel->GetLocation(), GT::CRange<long>(5, 7));
    EXPECT_EQ(buffer.GetLocation(), GT::CRange<long>(20, 23));
    EXPECT_EQ(channel->GetName(), "kept");
    CForeignBuffer foreign;
    // Swapping with a buffer of another dynamic type throws bad_cast and leaves this buffer's
    // three samples in place.
    EXPECT_THROW(buffer.PolymorphicSwap(foreign), std::bad_cast);
    EXPECT_EQ(buffer.GetSize(), 3);
}

// Unsigned 8-bit samples are silent at 128; growth must not add full-scale clicks.
TEST(LocatableBuffer, UnsignedEightBitGrowsWithSilence)
{
    // Unsigned 8-bit buffers fill new frames with 128 both when built and when grown; signed 8-bit
    // buffers fill with 0.
    SL::CLocatableBuffer<std::uint8_t> buffer(GT::CRange<long>(0, 3));
    EXPECT_EQ(buffer.At(2), 128);
    buffer.SetLocation({0, 6});
    EXPECT_EQ(buffer.At(5), 128);
    SL::CLocatableBuffer<std::int8_t> signedBuffer(GT::CRange<long>(0, 2));
    EXPECT_EQ(signedBuffer.At(1), 0);
}

TEST(Channel, DefaultsAndNormalisation)
{
    Channel16 typed(CWaveFormat::Wave);
    SL::CNullChannel null(CWaveFormat::Wave);
    for (const SL::IChannel* channel : {static_cast<const SL::IChannel*>(&typed), static_cast<const SL::IChannel*>(&null)}) {
        EXPECT_EQ(channel->GetFormat(), CWaveFormat::Wave);
        EXPECT_EQ(channel->GetLocation(), GT::CRange<long>(0, 0));
        EXPECT_EQ(channel->GetLevel(), 1.0);
        EXPECT_EQ(channel->GetPan(), 0.0);
        EXPECT_EQ(channel->GetPeakLevel(), 1.0);
        EXPECT_FALSE(channel->IsActive());
        EXPECT_TRUE(channel->GetName().empty());
        EXPECT_TRUE(channel->HasNormalized());
    }
    EXPECT_FALSE(typed.IsNull());
    EXPECT_TRUE(null.IsNull());
    // A null channel has no samples but still records its location.
    null.SetLocation({10, 20});
    EXPECT_EQ(null.GetLocation(), GT::CRange<long>(10, 20));

    struct Case {
        double pan;
        double normalised;
    };
    // Normalize clamps pan to [-1, 1] and turns NaN into 1.0. HasNormalized is true only when pan
    // is already in range; NaN fails it because NaN never equals 1.0.
    for (const Case& c : {Case{1.5, 1.0}, Case{-3.0, -1.0}, Case{std::nan(""), 1.0}, Case{0.25, 0.25}}) {
        typed.SetPan(c.pan);
        EXPECT_EQ(typed.HasNormalized(), c.pan == c.normalised);
        typed.Normalize();
        EXPECT_EQ(typed.GetPan(), c.normalised);
    }
    // Normalize leaves level and peak level alone even when they are out of range.
    typed.SetLevel(5.0);
    typed.SetPeakLevel(-2.0);
    typed.Normalize();
    EXPECT_EQ(typed.GetLevel(), 5.0);
    EXPECT_EQ(typed.GetPeakLevel(), -2.0);
    EXPECT_TRUE(typed.HasNormalized());
}

TEST(Channel, ClonesCopiesAndEquality)
{
    auto channel = WithSamples<CBitDepth::IdInteger16>({1, 2, 3, 4}, 100);
    std::unique_ptr<Channel16> clone(channel->Clone());
    EXPECT_TRUE(clone->Equals(*channel));
    // Clone copies the envelope, so a point added to the clone does not reach the original and
    // equality breaks.
    clone->Envelope().insert(SL::CEnvelopePoint(1, 1));
    EXPECT_TRUE(channel->Envelope().empty());
    EXPECT_FALSE(clone->Equals(*channel));

    // Passing false copies the channel without samples, so the location collapses to its start,
    // (100, 100).
    const Channel16 withoutSamples(*channel, false);
    EXPECT_EQ(withoutSamples.GetLocation(), GT::CRange<long>(100, 100));
    EXPECT_FALSE(withoutSamples.Equals(*channel));

    auto moved = WithSamples<CBitDepth::IdInteger16>({1, 2, 3, 4}, 101);
    // The same samples at a location shifted by one frame are not equal, so equality includes
    // location.
    EXPECT_FALSE(moved->Equals(*channel));
    const Channel64 other(CWaveFormat::Wave);
    const SL::CNullChannel null(CWaveFormat::Wave);
    EXPECT_FALSE(Channel16(CWaveFormat::Wave).Equals(other));
    EXPECT_FALSE(Channel16(CWaveFormat::Wave).Equals(null));
    EXPECT_TRUE(null.Equals(*std::unique_ptr<SL::CNullChannel>(null.Clone())));
}

TEST(Channel, EnvelopesAreSharedAndNeverEmpty)
{
    Channel16 a(CWaveFormat::Wave);
    Channel16 b(CWaveFormat::Wave);
    a.GetEnvelope()->insert(SL::CEnvelopePoint(0, 1));
    EXPECT_EQ(a.Envelope().size(), 1u);
    b.SetEnvelope(a.GetEnvelope());
    EXPECT_EQ(b.GetEnvelope(), a.GetEnvelope());
    // Setting a null envelope installs a fresh empty one, so GetEnvelope is never null.
    b.SetEnvelope(nullptr);
    ASSERT_NE(b.GetEnvelope(), nullptr);
    EXPECT_TRUE(b.Envelope().empty());
    EXPECT_TRUE(b.HasNormalized());
    SL::CNullChannel null(CWaveFormat::Wave);
    null.SetEnvelope(nullptr);
    EXPECT_TRUE(null.ClassInvariant());
}

TEST(Channel, CopyAttributeBySelection)
{
    // The source covers [5, 20) with every sample 7.
    auto source = WithSamples<CBitDepth::IdInteger16>(std::vector<std::int16_t>(15, 7), 5);
    source->SetName("src");
    source->SetActive(true);
    source->SetLevel(0.5);
    source->SetPan(-1.0);
    source->SetPeakLevel(0.9);
    source->Envelope().insert(SL::CEnvelopePoint(3, 3));

    // Builds an id that targets the channel at -1 with the given attribute bit mask.
    auto byMask = [](int mask) {
        SL::CEntityId id;
        id.Set<SL::CEntityIdConstraint::TypeChannel>(-1).Attribute(mask);
        return id;
    };

    auto scalars = WithSamples<CBitDepth::IdInteger16>(std::vector<std::int16_t>(10, 1), 0);
    // With mask 0x40 the test expects name, activity, level, pan and peak level to be copied,
    // while location, samples and envelope stay as they were.
    scalars->CopyAttribute(*source, byMask(0x40));
    EXPECT_EQ(scalars->GetName(), "src");
    EXPECT_TRUE(scalars->IsActive());
    EXPECT_EQ(scalars->GetLevel(), 0.5);
    EXPECT_EQ(scalars->GetPan(), -1.0);
    EXPECT_EQ(scalars->GetPeakLevel(), 0.9);
    EXPECT_EQ(scalars->GetLocation(), GT::CRange<long>(0, 10));
    EXPECT_EQ(scalars->At(7), 1);
    EXPECT_TRUE(scalars->Envelope().empty());

    auto samples = WithSamples<CBitDepth::IdInteger16>(std::vector<std::int16_t>(10, 1), 0);
    // Only the overlap of [0, 10) and [5, 20) is copied: frames 5 to 9 become 7, frames 0 to 4
    // keep 1, and the location does not change.
    samples->CopyAttribute(*source, byMask(0x10));
    EXPECT_EQ(samples->GetLocation(), GT::CRange<long>(0, 10));
    EXPECT_EQ(samples->At(4), 1);
    EXPECT_EQ(samples->At(5), 7);
    EXPECT_EQ(samples->At(9), 7);
    EXPECT_TRUE(samples->GetName().empty());

    auto touching = WithSamples<CBitDepth::IdInteger16>(std::vector<std::int16_t>(5, 1), 0);
    // [0, 5) and [5, 20) only touch, since ranges are half-open, so no sample is copied.
    touching->CopyAttribute(*source, byMask(0x10));
    EXPECT_EQ(touching->At(4), 1);

    Channel64 other(CWaveFormat::Wave);
    // Across sample types, location, name and envelope are copied, but the samples are not
    // converted, so frame 10 reads 0.0.
    other.CopyAttribute(*source, SL::IEntity::sCopyAll);
    EXPECT_EQ(other.GetLocation(), GT::CRange<long>(5, 20));
    EXPECT_EQ(other.At(10), 0.0);
    EXPECT_EQ(other.GetName(), "src");
    EXPECT_EQ(other.Envelope().size(), 1u);

    Channel16 same(CWaveFormat::Wave);
    same.CopyAttribute(*source, SL::IEntity::sCopyAll);
    EXPECT_TRUE(same.Equals(*source));
    // Copying a channel onto itself keeps its samples.
    source->CopyAttribute(*source, SL::IEntity::sCopyAll);
    EXPECT_EQ(source->At(19), 7);

    // Bits map in ascending order: 0x01 Activity, 0x10 Sample, 0x20 Location, 0x40 Level, 0x80
    // Pan, 0x100 PeakLevel. A bit with no name, such as 0x200, gives an empty string.
    EXPECT_EQ(SL::IChannel::ToString(0x1F0), "(Sample)(Location)(Level)(Pan)(PeakLevel)");
    EXPECT_EQ(SL::IChannel::ToString(0x11), "(Activity)(Sample)");
    EXPECT_EQ(SL::IChannel::ToString(0x200), "");
}

TEST(ChannelUtility, PeakLevels)
{
    auto empty = std::make_unique<Channel16>(CWaveFormat::Wave);
    SL::CChannelUtility<CBitDepth::IdInteger16>(*empty).SetPeakLevel();
    EXPECT_EQ(empty->GetPeakLevel(), 0.0);

    auto sixteen = WithSamples<CBitDepth::IdInteger16>({0, -32768, 32767});
    SL::CChannelUtility<CBitDepth::IdInteger16>(*sixteen).SetPeakLevel();
    // The peak is the largest magnitude over positive full scale, so -32768 gives 32768 / 32767,
    // just above 1.
    EXPECT_DOUBLE_EQ(sixteen->GetPeakLevel(), 32768.0 / 32767.0);

    // Unsigned 8-bit samples are centred on 128: 0 is -128, which gives 128 / 127, and 255 is
    // +127.
    auto unsignedEight = WithSamples<CBitDepth::IdInteger8>({128, 0, 255});
    SL::CChannelUtility<CBitDepth::IdInteger8>(*unsignedEight).SetPeakLevel();
    EXPECT_DOUBLE_EQ(unsignedEight->GetPeakLevel(), 128.0 / 127.0);
    auto silence = WithSamples<CBitDepth::IdInteger8>({128, 128});
    SL::CChannelUtility<CBitDepth::IdInteger8>(*silence).SetPeakLevel();
    EXPECT_EQ(silence->GetPeakLevel(), 0.0);

    auto floats = WithSamples<CBitDepth::IdFloat32>({0.25f, -0.5f, 0.5f});
    SL::CChannelUtility<CBitDepth::IdFloat32> floatUtility(*floats);
    floatUtility.SetPeakLevel();
    EXPECT_EQ(floats->GetPeakLevel(), 0.5);
    // Frames 1 and 2 tie on magnitude 0.5, and the earlier frame is returned. A range that misses
    // the samples returns its start, and an empty range returns its start too.
    EXPECT_EQ(floatUtility.GetMaximumFrame({0, 3}), 1);
    EXPECT_EQ(floatUtility.GetMaximumFrame({10, 20}), 10);
    EXPECT_EQ(floatUtility.GetMaximumFrame({2, 2}), 2);

    auto points = WithSamples<CBitDepth::IdPoint64>({{3.0, 4.0}, {0.0, 1.0}});
    SL::CChannelUtility<CBitDepth::IdPoint64>(*points).SetPeakLevel();
    // A point sample's level is its length: (3, 4) gives sqrt(9 + 16) = 5.
    EXPECT_EQ(points->GetPeakLevel(), 5.0);
}

TEST(ChannelUtility, ZeroCrossingsAndPeaks)
{
    std::vector<std::int16_t> samples(20, 9);
    samples[11] = 5;
    samples[12] = 3;
    samples[13] = -2;
    auto channel = WithSamples<CBitDepth::IdInteger16>(samples);
    SL::CChannelUtility<CBitDepth::IdInteger16> utility(*channel);
    // Frame 13 is where the sign first changes (3 to -2). With no crossing ahead, the search
    // returns the location end, 20.
    EXPECT_EQ(utility.GetNextZeroFrame(10, 1), 13);
    EXPECT_EQ(utility.GetNextZeroFrame(18, 1), 20);
    EXPECT_EQ(utility.GetNextZeroFrame(19, 1), 20);
    // Searching backward with no crossing returns one before the first frame, -1.
    EXPECT_EQ(utility.GetNextZeroFrame(1, -1), -1);

    auto eight = WithSamples<CBitDepth::IdInteger8>({130, 129, 127, 140});
    SL::CChannelUtility<CBitDepth::IdInteger8> eightUtility(*eight);
    // Around the 128 centre, 130 and 129 are positive and 127 negative, so the first crossing
    // after frame -1 is frame 2.
    EXPECT_EQ(eightUtility.GetNextZeroFrame(-1, 1), 2);

    // Crossings at frames 4 and 8, both 2 away from frame 6.
    auto symmetric = WithSamples<CBitDepth::IdInteger16>({5, 5, 5, 5, -5, -5, -5, -5, 5, 5, 5, 5});
    SL::CChannelUtility<CBitDepth::IdInteger16> symmetricUtility(*symmetric);
    // On a tie in distance, the later crossing is returned.
    EXPECT_EQ(symmetricUtility.GetNearestZeroFrame(6), 8);

    auto peaks = WithSamples<CBitDepth::IdInteger16>({0, 1, 2, 9, 2, 1, 0, 1, 3, 1, 0});
    SL::CChannelUtility<CBitDepth::IdInteger16> peakUtility(*peaks);
    // Forward from frame 0 the expected peak is frame 3 (value 9). From frame 6 it is frame 8
    // forward and frame 3 backward. From frame 10 there is no peak ahead, so the result is 11, one
    // past the last frame.
    EXPECT_EQ(peakUtility.GetNextPeakFrame(0, 1, 0), 3);
    EXPECT_EQ(peakUtility.GetNextPeakFrame(6, 1, 1), 8);
    EXPECT_EQ(peakUtility.GetNextPeakFrame(6, -1, 2), 3);
    EXPECT_EQ(peakUtility.GetNextPeakFrame(10, 1, 2), 11);
}
