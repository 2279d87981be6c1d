// Channel collections, their typed view and its iterator handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "Library/SL/Com/TypedChannelCollection.h"

using SL::CBitDepth;
using SL::CWaveFormat;
using Typed16 = SL::CTypedChannelCollection<CBitDepth::IdInteger16>;
using Channel16 = SL::CChannel<CBitDepth::IdInteger16>;

// An empty collection has location (0, 0), counts as valid and normalised, and is not stereo.
TEST(ChannelCollection, TypedCollectionLifecycle)
{
    Typed16 channels(CWaveFormat::Wave);
    EXPECT_EQ(channels.size(), 0u);
    EXPECT_TRUE(channels.empty());
    EXPECT_EQ(channels.GetLocation(), GT::CRange<long>(0, 0));
    EXPECT_FALSE(channels.IsStereo());
    EXPECT_TRUE(channels.IsValid());
    EXPECT_TRUE(channels.HasNormalized());
    EXPECT_EQ(channels.GetFormat(), CWaveFormat::Wave);

    channels.Initialize(2);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_NE(channels.get(0), nullptr);
    EXPECT_NE(channels.get(1), nullptr);
    EXPECT_TRUE(channels.IsValid());
    EXPECT_FALSE(channels.IsStereo());

    struct Case {
        double left;
        double right;
        bool stereo;
    };
    // Stereo needs exactly two channels panned exactly -1 then 1; reversed order or -0.9999 does
    // not count, and neither does a third channel.
    for (const Case& c : {Case{-1.0, 1.0, true}, Case{1.0, -1.0, false}, Case{-0.9999, 1.0, false}}) {
        channels[0].SetPan(c.left);
        channels[1].SetPan(c.right);
        EXPECT_EQ(channels.IsStereo(), c.stereo) << c.left << " " << c.right;
    }
    channels.push_back(std::make_shared<Channel16>(CWaveFormat::Wave));
    EXPECT_FALSE(channels.IsStereo());

    // The location is set on every channel, and new frames read as zero.
    channels.SetLocation({0, 100});
    EXPECT_EQ(channels.GetLocation(), GT::CRange<long>(0, 100));
    EXPECT_EQ(channels[2].GetSize(), 100);
    EXPECT_EQ(channels[1].At(99), 0);
    channels[1].SetLocation({0, 50});
    // Validity requires every channel to share the collection's location and format, so a shorter
    // channel or an Fft channel breaks it.
    EXPECT_FALSE(channels.IsValid());
    channels[1].SetLocation({0, 100});
    EXPECT_TRUE(channels.IsValid());
    channels.push_back(std::make_shared<Channel16>(CWaveFormat::Fft));
    EXPECT_FALSE(channels.IsValid());

    channels.Initialize(0);
    EXPECT_TRUE(channels.empty());
    channels.Initialize(5);
    // A negative count empties the collection, as 0 does.
    channels.Initialize(-3);
    EXPECT_TRUE(channels.empty());
}

TEST(ChannelCollection, UntypedCollectionsAndTypedViews)
{
    auto untyped = std::make_shared<SL::CChannelCollection>(CWaveFormat::Wave);
    untyped->Initialize(2);
    // An untyped collection's Initialize creates null channels.
    EXPECT_TRUE((*untyped)[0]->IsNull());
    Typed16 view(untyped);
    EXPECT_EQ(view.size(), 2u);
    EXPECT_TRUE(view.IsValid());
    // get returns null for a channel of another type, while operator[] and front throw bad_cast.
    // Indexes past the end throw out_of_range from both at and get.
    EXPECT_EQ(view.get(0), nullptr);
    // A null channel is no typed channel: refused, not misread.
    EXPECT_THROW(view[0], std::bad_cast);
    EXPECT_THROW(view.front(), std::bad_cast);
    EXPECT_THROW(view.at(5), std::out_of_range);
    EXPECT_THROW(view.get(2), std::out_of_range);

    view.resize(3);
    // After resize(3) the test expects the view to be invalid and the new last entry not to read
    // as a typed channel.
    EXPECT_FALSE(view.IsValid());
    EXPECT_THROW(view.back(), std::bad_cast);
    view.Normalize();
    EXPECT_TRUE(view.HasNormalized());

    const Typed16 typed(CWaveFormat::Wave);
    // A typed collection and an untyped one are never equal, in either direction.
    EXPECT_FALSE(typed.Equals(*untyped));
    EXPECT_FALSE(untyped->Equals(typed));
    SL::CChannelCollection other(CWaveFormat::Fft);
    other.Initialize(2);
    SL::CChannelCollection same(CWaveFormat::Wave);
    same.Initialize(2);
    EXPECT_FALSE(other == same);
    // Passing true builds an equal copy.
    EXPECT_TRUE(same.Equals(SL::CChannelCollection(same, true)));
}

TEST(ChannelCollection, SharingAndCloningCopies)
{
    Typed16 source(CWaveFormat::Wave);
    source.Initialize(2);
    source.SetLocation({0, 4});
    source[0].At(2) = 42;

    // With false the channel objects are shared, so a pan change shows in the source, but the list
    // is separate, so push_back does not grow the source.
    Typed16 shared(source, false);
    shared[0].SetPan(0.5);
    EXPECT_EQ(source[0].GetPan(), 0.5);
    shared.push_back(std::make_shared<Channel16>(CWaveFormat::Wave));
    EXPECT_EQ(source.size(), 2u);

    // With true the channels are deep copies: equal at first, then a sample change in the copy
    // leaves the source at 42.
    Typed16 cloned(source, true);
    EXPECT_TRUE(cloned == source);
    cloned[0].At(2) = 7;
    EXPECT_EQ(source[0].At(2), 42);
    EXPECT_FALSE(cloned == source);
    std::unique_ptr<Typed16> clone(source.Clone());
    EXPECT_TRUE(clone->Equals(source));

    SL::CChannelCollection assigned(CWaveFormat::None);
    assigned = *source.Collection();
    EXPECT_TRUE(assigned == *source.Collection());
    // Assignment copies the channels into new objects, so the collections are equal but the first
    // pointers differ.
    EXPECT_NE(assigned[0], (*source.Collection())[0]);

    // All three entries hold the same channel, so a level set through entry 0 shows at entry 2.
    source.assign(3, source.get(0));
    source[0].SetLevel(0.25);
    EXPECT_EQ(source[2].GetLevel(), 0.25);
}

TEST(ChannelCollection, IteratorHandles)
{
    for (int count : {0, 3}) {
        Typed16 channels(CWaveFormat::Wave);
        channels.Initialize(count);
        auto begin = channels.begin();
        auto end = channels.end();
        // Handles subtract through their implementers, giving the element count and its negative.
        EXPECT_EQ(*end.Implementer() - *begin.Implementer(), count);
        EXPECT_EQ(*begin.Implementer() - *end.Implementer(), -count);
        EXPECT_EQ(begin < end, count != 0);
        EXPECT_EQ(begin.Implementer()->Equals(*end.Implementer()), count == 0);
        auto again = channels.begin();
        EXPECT_TRUE(begin == again);
        EXPECT_FALSE(begin < again);
        // Two begin() handles compare equal but each owns a separate implementer object.
        EXPECT_NE(begin.Implementer(), again.Implementer());
    }

    Typed16 channels(CWaveFormat::Wave);
    channels.Initialize(4);
    for (std::uint32_t i = 0; i < channels.size(); ++i) {
        channels[i].SetLevel(i);
    }
    auto it = channels.begin();
    // Levels are 0 to 3 by index, so begin + 3 reads 3. Going back to begin and then forward 1
    // makes it[0] read 1 and it[-1] read 0.
    it += 3;
    EXPECT_EQ(it->GetLevel(), 3.0);
    it -= 3;
    ++it;
    --it;
    EXPECT_TRUE(it == channels.begin());
    it += 3;
    it += -2;
    EXPECT_EQ((*it).GetLevel(), 1.0);
    EXPECT_EQ(it[0].GetLevel(), 1.0);
    EXPECT_EQ(it[-1].GetLevel(), 0.0);

    double sum = 0;
    for (auto c = channels.begin(); c != channels.end(); ++c) {
        sum += c->GetLevel();
    }
    // 0 + 1 + 2 + 3 = 6.
    EXPECT_EQ(sum, 6.0);
    std::vector<double> reversed;
    for (auto r = channels.rbegin(); r != channels.rend(); ++r) {
        reversed.push_back(r->GetLevel());
    }
    EXPECT_EQ(reversed, (std::vector<double>{3, 2, 1, 0}));
    const Typed16& constant = channels;
    EXPECT_EQ(constant.rbegin()->GetLevel(), 3.0);
    EXPECT_EQ(constant.end() - constant.begin(), 4);

    auto inserted = channels.insert(channels.begin() + 1, std::make_shared<Channel16>(CWaveFormat::Wave));
    // insert returns a handle to the new element, one past begin.
    EXPECT_EQ(inserted - channels.begin(), 1);
    EXPECT_EQ(channels.size(), 5u);
    // erase returns a handle to the element after the removed one: the inserted channel goes, so
    // level 1 follows. Erasing [0, 2) then removes levels 0 and 1, which leaves level 2 first.
    auto after = channels.erase(channels.begin() + 1);
    EXPECT_EQ(after->GetLevel(), 1.0);
    after = channels.erase(channels.begin(), channels.begin() + 2);
    EXPECT_EQ(after->GetLevel(), 2.0);
    EXPECT_EQ(channels.size(), 2u);

    Typed16 empty(CWaveFormat::Wave);
    // Erasing begin of an empty collection returns begin.
    EXPECT_TRUE(empty.erase(empty.begin()) == empty.begin());

    channels.push_back(nullptr);
    auto last = channels.end();
    --last;
    // A null entry gives a null pointer through operator-> instead of throwing.
    EXPECT_EQ(last.operator->(), nullptr);
    // An implementation over another container is never equal, ordered or at a distance.
    std::deque<std::shared_ptr<SL::IChannel>> deque(2);
    using CDequeImplement = SL::CRandomAccessIteratorImplement<
        false, Channel16, SL::CSharedPtrContainerIteratorPolicyTyper<std::deque<std::shared_ptr<SL::IChannel>>>,
        SL::IRandomAccessIterator>;
    const CDequeImplement foreign(deque.begin());
    auto ownHandle = channels.begin();
    // A deque-based implementer is never equal to or ordered with a vector-based one, and their
    // distance is 0 both ways.
    EXPECT_FALSE(ownHandle.Implementer()->Equals(foreign));
    EXPECT_FALSE(foreign.Equals(*ownHandle.Implementer()));
    EXPECT_FALSE(*ownHandle.Implementer() < foreign);
    EXPECT_FALSE(foreign < *ownHandle.Implementer());
    EXPECT_EQ(*ownHandle.Implementer() - foreign, 0);
    EXPECT_EQ(foreign - *ownHandle.Implementer(), 0);
    // Comparing with a plain CObject is also false.
    EXPECT_FALSE(foreign.Equals(SL::CObject()));
    SL::CRandomAccessIterator<false, Channel16> none;
    // A default-built handle has no implementer.
    EXPECT_EQ(none.Implementer(), nullptr);
}
