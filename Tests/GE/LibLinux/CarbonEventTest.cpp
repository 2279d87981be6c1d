/*
 * Tests the event wrapper and the event-type list. A parameter stored under a four-character name
 * comes back only when it is asked for with the same type and size, and a pointer parameter keeps
 * its full width. An empty wrapper refuses every access with -1. Copies of a wrapper share one
 * record, and that record survives self-assignment and re-assignment of itself. The list drops
 * duplicate specs, keeps them in the order first seen and ignores removal of a spec it does not
 * hold.
 */
#include "GE/LibLinux/HIToolbox/CarbonEvent.h"
#include "GE/LibLinux/HIToolbox/EventList.h"

#include <gtest/gtest.h>

namespace {

TEST(CarbonEvent, ParametersComeBackOnlyWithTheirTypeAndSize) {
    CCarbonEvent event(FourCC("cntl"), 4);
    ASSERT_FALSE(event.IsEmpty());
    EXPECT_EQ(event.Class(), FourCC("cntl"));
    EXPECT_EQ(event.Kind(), 4u);
    const CGPoint p{3.5f, -2};
    EXPECT_EQ(event.SetValue(FourCC("mloc"), typeHIPoint, p), noErr);
    CGPoint back;
    EXPECT_EQ(event.GetValue(FourCC("mloc"), typeHIPoint, back), noErr);
    EXPECT_EQ(back, p);

    CGSize wrongType;
    // The name exists but its stored type differs, so the lookup fails with a mismatch rather than
    // not-found.
    EXPECT_EQ(event.Get(FourCC("mloc"), typeHISize, sizeof wrongType, &wrongType), eventParameterMismatchErr);
    float wrongSize[1];
    // One float is smaller than a CGPoint, so the size check fails even though the type matches.
    EXPECT_EQ(event.Get(FourCC("mloc"), typeHIPoint, sizeof wrongSize, wrongSize), eventParameterMismatchErr);
    // An unknown name gives a different error from a known name asked for wrongly.
    EXPECT_EQ(event.Get(FourCC("none"), typeHIPoint, sizeof back, &back), eventParameterNotFoundErr);

    UInt32 type = 0, size = 0;
    EXPECT_EQ(event.ParamType(FourCC("mloc"), type), noErr);
    EXPECT_EQ(event.ParamSize(FourCC("mloc"), size), noErr);
    EXPECT_EQ(type, typeHIPoint);
    EXPECT_EQ(size, sizeof(CGPoint));
}

TEST(CarbonEvent, AddressesTravelAsWholePointers) {
    CCarbonEvent event(FourCC("hiob"), 2);
    int target = 0;
    int* address = &target;
    // SetValue takes its size from the argument's type, here a pointer, which is why the stored
    // size below equals sizeof(void*).
    ASSERT_EQ(event.SetValue(FourCC("View"), typeVoidPtr, address), noErr);
    UInt32 size = 0;
    event.ParamSize(FourCC("View"), size);
    EXPECT_EQ(size, sizeof(void*));
    int* back = nullptr;
    ASSERT_EQ(event.GetValue(FourCC("View"), typeVoidPtr, back), noErr);
    EXPECT_EQ(back, address);
    std::uint32_t truncated = 0;
    // A buffer narrower than the stored pointer is refused rather than filled with part of it.
    EXPECT_NE(event.Get(FourCC("View"), typeVoidPtr, 4, &truncated), noErr);
}

TEST(CarbonEvent, EmptyWrappersRefuseAndCopiesShareOneRecord) {
    CCarbonEvent empty;
    CGPoint p;
    // An empty wrapper answers -1, not an OSStatus error code, for Get, Set and SendTo alike.
    EXPECT_EQ(empty.Get(FourCC("mloc"), typeHIPoint, sizeof p, &p), -1);
    EXPECT_EQ(empty.Set(FourCC("mloc"), typeHIPoint, sizeof p, &p), -1);
    EXPECT_EQ(empty.SendTo(nullptr, 0), -1);

    CCarbonEvent a(FourCC("scrl"), 1);
    CCarbonEvent b = a;
    // The copy holds the same EventRef, so a value set through b can be read through a.
    EXPECT_EQ(a.Get(), b.Get());
    b.SetValue(FourCC("orgn"), typeHIPoint, CGPoint{1, 2});
    EXPECT_EQ(a.GetValue(FourCC("orgn"), typeHIPoint, p), noErr);
    // Self-assignment and re-assigning the held record keep it alive.
    a = a;
    a.Assign(a.Get(), true);
    // Emptying b drops only its own reference, and a keeps the record.
    b = CCarbonEvent();
    EXPECT_EQ(a.GetValue(FourCC("orgn"), typeHIPoint, p), noErr);
    EXPECT_EQ(p, (CGPoint{1, 2}));
    // Assigning the last reference of the held record onto itself, retaining, must not free it.
    CCarbonEvent solo(FourCC("solo"), 1);
    solo.Assign(solo.Get(), true);
    EXPECT_EQ(solo.Class(), FourCC("solo"));
    // Detach(false) hands the record out without releasing it and leaves the wrapper empty, so the
    // caller now owns that reference and must release it.
    EventRef detached = solo.Detach(false);
    EXPECT_TRUE(solo.IsEmpty());
    ReleaseEvent(detached);
}

TEST(EventList, KeepsOneOfEachInOrder) {
    const EventTypeSpec specs[] = {{FourCC("cntl"), 4}, {FourCC("cntl"), 3}, {FourCC("cntl"), 4}, {FourCC("text"), 2}};
    // Four specs with cntl/4 given twice leave three: cntl/4, cntl/3, text/2, in that order.
    CEventList list(specs, 4);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Specs()[1], (EventTypeSpec{FourCC("cntl"), 3}));
    // Adding a spec already held leaves the count unchanged.
    list.Add(specs, 1);
    EXPECT_EQ(list.Count(), 3u);
    const EventTypeSpec missing{FourCC("none"), 1};
    // Removing a spec that is not held is a no-op.
    list.Remove(&missing, 1);
    EXPECT_EQ(list.Count(), 3u);
    // Removing cntl/3 leaves cntl/4 and text/2.
    list.Remove(&specs[1], 1);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_FALSE(list.Contain(specs[1]));
    EXPECT_TRUE(list.Contain(specs[3]));
}

}  // namespace
