// Entity ids (selection trees and their algebra), objects and the domain.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "Library/SL/Com/Domain.h"
#include "Library/SL/Com/EntityId.h"
#include "Library/SL/Com/EntityInterface.h"

using SL::CEntityId;
using T = SL::CEntityIdConstraint;

namespace {

// Root, then one chain of {type, index} nodes, the last with the mask.
CEntityId Path(std::initializer_list<std::pair<int, int>> nodes, int mask)
{
    // Starts from an empty id, so the chain hangs under the root; nodes get element 0 until
    // Attribute puts the mask on the last one.
    CEntityId id;
    for (const auto& [type, index] : nodes) {
        id.AddNode(CEntityId::CNode(type, index, 0));
    }
    id.Attribute(mask);
    return id;
}

std::vector<CEntityId::CNode> PreOrder(const CEntityId& id)
{
    std::vector<CEntityId::CNode> nodes;
    using CTree = CEntityId::CTree;
    // Pre-order from the root, so index 0 is the root and the path's nodes follow in depth order.
    for (const CTree::CNode* n = id.Tree().Root(); n != nullptr; n = CTree::PreOrderNext(n)) {
        nodes.push_back(n->Value());
    }
    return nodes;
}

} // namespace

TEST(EntityId, EmptyIdsAndBuilding)
{
    const CEntityId empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Begin() == empty.End());
    // The empty id intersects nothing, is included in an id with a mask, equals sCopyAll and has
    // element 0.
    EXPECT_FALSE(empty.Intersects(Path({{T::TypeWave, 0}}, 0), false));
    EXPECT_TRUE(Path({{T::TypeWave, 0}}, 1).Includes(empty, false));
    EXPECT_TRUE(empty == SL::IEntity::sCopyAll);
    EXPECT_EQ(empty.GetElement(), 0);

    CEntityId id;
    // Set returns the id so calls chain down the path, and the mask 16 lands on the envelope node.
    id.Set<T::TypeChannel>(-1).Set<T::TypeEnvelope>(0).Attribute(16);
    const auto nodes = PreOrder(id);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1], CEntityId::CNode(T::TypeChannel, -1, 0));
    EXPECT_EQ(nodes[2], CEntityId::CNode(T::TypeEnvelope, 0, 16));
    EXPECT_EQ(id.GetAttributes(), 16);
    // An envelope under a channel passes; a wave under an envelope does not.
    EXPECT_TRUE(T::ClassInvariant(id));
    CEntityId wrong;
    wrong.Set<T::TypeEnvelope>(0).Set<T::TypeWave>(0);
    EXPECT_FALSE(T::ClassInvariant(wrong));

    CEntityId copy(id);
    copy.Set<T::TypeLoop>(0).Attribute(1);
    EXPECT_TRUE(copy == id);
    copy.SetAttributes(4);
    EXPECT_EQ(copy.GetAttributes(), 4);
    CEntityId whole = Path({{T::TypeWave, 0}}, 0);
    // SetAttributes gave 4 where the last mask was nonzero, but on this wave with mask 0 the
    // attributes stay null.
    whole.SetAttributes(4);
    EXPECT_TRUE(whole.IsAttributeNull());
}

TEST(EntityId, IntersectionAndInclusion)
{
    struct Case {
        CEntityId a;
        CEntityId b;
        bool flag;
        bool intersects;
    };
    // Index -1 matches any index, and masks must share a bit, so 0x1 and 0x2 miss. A mask-0 wave
    // meets a channel below it only with the flag clear, and 0x10 meets 0x30 through their common
    // bit.
    const Case cases[] = {
        {Path({{T::TypeWave, 0}}, 0x3), Path({{T::TypeWave, -1}}, 0x2), false, true},
        {Path({{T::TypeWave, 0}}, 0x3), Path({{T::TypeWave, 1}}, 0x2), false, false},
        {Path({{T::TypeWave, 0}}, 0x1), Path({{T::TypeWave, 0}}, 0x2), false, false},
        {Path({{T::TypeWave, 0}}, 0), Path({{T::TypeWave, 0}, {T::TypeChannel, 1}}, 0x10), false, true},
        {Path({{T::TypeWave, 0}}, 0), Path({{T::TypeWave, 0}, {T::TypeChannel, 1}}, 0x10), true, false},
        {Path({{T::TypeWave, 0}, {T::TypeChannel, 1}}, 0x10), Path({{T::TypeWave, 0}, {T::TypeChannel, -1}}, 0x30), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Intersects(c.b, c.flag), c.intersects);
    }
    // Inclusion needs the mask's bits, so 0x3 holds 0x1 but not a mask of 0. A mask-0 wave
    // includes a loop under it only with the flag clear, and a deeper path does not include a
    // shallower one.
    EXPECT_TRUE(Path({{T::TypeWave, 0}}, 0x3).Includes(Path({{T::TypeWave, 0}}, 0x1), false));
    EXPECT_FALSE(Path({{T::TypeWave, 0}}, 0x3).Includes(Path({{T::TypeWave, 0}}, 0), false));
    EXPECT_TRUE(Path({{T::TypeWave, 0}}, 0).Includes(Path({{T::TypeWave, 0}, {T::TypeLoop, 0}}, 0x20), false));
    EXPECT_FALSE(Path({{T::TypeWave, 0}}, 0).Includes(Path({{T::TypeWave, 0}, {T::TypeLoop, 0}}, 0x20), true));
    EXPECT_FALSE(Path({{T::TypeWave, 0}, {T::TypeLoop, 0}}, 0).Includes(Path({{T::TypeWave, 0}}, 0x1), false));
}

TEST(EntityId, MergeShrinkAndExtract)
{
    // Equal paths merge by ORing masks: 0x20 | 0x10 gives one envelope node with 0x30.
    CEntityId merged = Path({{T::TypeEnvelope, 0}}, 0x20);
    merged.Merge(Path({{T::TypeEnvelope, 0}}, 0x10));
    auto nodes = PreOrder(merged);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[1].mElement, 0x30);

    CEntityId kept = Path({{T::TypeEnvelope, 0}}, 0x20);
    // A mask-0 path does not absorb the 0x20 one, leaving root, a 0-mask node and a 0x20 node.
    kept.Merge(Path({{T::TypeEnvelope, 0}}, 0));
    nodes = PreOrder(kept);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].mElement, 0);
    EXPECT_EQ(nodes[2].mElement, 0x20);

    CEntityId inner = Path({{T::TypeWave, 0}, {T::TypeChannel, 1}}, 0x10);
    // Channels share the wave node and keep index order, channel 0 first.
    inner.Merge(Path({{T::TypeWave, 0}, {T::TypeChannel, 0}}, 0x40));
    nodes = PreOrder(inner);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[2], CEntityId::CNode(T::TypeChannel, 0, 0x40));
    EXPECT_EQ(nodes[3], CEntityId::CNode(T::TypeChannel, 1, 0x10));

    CEntityId deep = Path({{T::TypeWave, -1}, {T::TypeChannel, 0}, {T::TypeEnvelope, 0}}, 0x10);
    // Shrink drops the nodes above the envelope; a path without an envelope node stays as it was.
    deep.Shrink(T::TypeEnvelope);
    EXPECT_TRUE(deep == Path({{T::TypeEnvelope, 0}}, 0x10));
    CEntityId flat = Path({{T::TypeWave, -1}}, 0x2);
    flat.Shrink(T::TypeEnvelope);
    EXPECT_TRUE(flat == Path({{T::TypeWave, -1}}, 0x2));

    CEntityId both = Path({{T::TypeWave, -1}, {T::TypeLoop, 0}}, 0x40);
    both.Merge(Path({{T::TypeWave, -1}}, 0x1));
    // Extract keeps only the loop branch with its 0x40 mask, and the Begin-to-End walk then counts
    // both leaves.
    const CEntityId loops = both.Extract(Path({{T::TypeWave, -1}, {T::TypeLoop, 0}}, 0));
    EXPECT_TRUE(loops == Path({{T::TypeWave, -1}, {T::TypeLoop, 0}}, 0x40));
    int leaves = 0;
    for (auto it = both.Begin(); it != both.End(); ++it) {
        ++leaves;
    }
    EXPECT_EQ(leaves, 2);
}

TEST(EntityId, Texts)
{
    EXPECT_EQ(T::TypeToString(3), "Loop");
    // An unknown type gives an empty string.
    EXPECT_EQ(T::TypeToString(7), "");
    EXPECT_EQ(SL::IEntity::ToString(0xF), "(Activity)(Name)(Caption)(Text)");
    std::ostringstream text;
    // A node prints as type, index and element, then a newline.
    text << CEntityId::CNode(T::TypeChannel, 2, 16);
    EXPECT_EQ(text.str(), "Channel, 2, 16\n");
    std::ostringstream element;
    T::PrintElement(CEntityId::CNode(T::TypeWave, 0, 0), 0x10, element);
    EXPECT_EQ(element.str(), ", (HorizontalSelection)");
}

TEST(Object, CloneAndIdentity)
{
    const SL::CObject a;
    const SL::CObject b;
    // The base object clones to null and equals only itself.
    EXPECT_EQ(a.Clone(), nullptr);
    EXPECT_FALSE(a.Equals(b));
    EXPECT_TRUE(a.Equals(a));
}

TEST(Domain, CreatedOnceEvenWhenAskedFromSeveralThreads)
{
    std::vector<SL::IDomain*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Eight threads ask at once and must all get the same domain.
        threads.emplace_back([&seen, i] { seen[i] = SL::Domain(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (auto* domain : seen) {
        EXPECT_EQ(domain, seen[0]);
    }
    EXPECT_EQ(SL::Domain(), SL::Domain());
    SL::IDomain* before = SL::Domain();
    // InitializeDomain puts a new domain in place of the old one.
    SL::InitializeDomain();
    EXPECT_NE(SL::Domain(), nullptr);
    EXPECT_NE(SL::Domain(), before);
}
