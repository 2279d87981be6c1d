/*
 * Builds and compares selection trees held through a shared pointer. Writers work from the cursors
 * in mCurrent: each AddNode appends a child under every cursor and moves that cursor to it, so
 * successive calls spell out one root-to-leaf path. Intersects and Includes walk two trees level
 * by level, pairing siblings of equal type whose indexes match, with -1 matching any index. Merge
 * and Shrink rewrite the tree and then call Normalize, which folds duplicate siblings and sorts
 * each level. Shrink also clears the cursors, so AddNode needs InitializeCurrentNode again
 * afterwards.
 */
#pragma once
// A selection tree of entities and their attribute masks, with the algebra the
// attribute-copy operations need (intersection, inclusion, merge, shrink).
// The root is {-1, -2, 0}; each root-to-leaf path names entities from the top
// down, the leaf's element the attributes meant (0: all, and all below).

#include <memory>
#include <vector>

#include "Library/SL/Com/Tree.h"

namespace SL {

template <class E, class Constraint>
class CEntityCollection {
public:
    struct CNode {
        CNode() = default;
        CNode(int type, int index, E element) : mType(type), mIndex(index), mElement(element) {}
        void Swap(CNode& other)
        {
            std::swap(mType, other.mType);
            std::swap(mIndex, other.mIndex);
            std::swap(mElement, other.mElement);
        }
        bool operator==(const CNode& o) const { return mType == o.mType && mIndex == o.mIndex && mElement == o.mElement; }
        // Orders by type, then index, then element; Normalize sorts siblings in this order.
        bool operator<(const CNode& o) const
        {
            if (mType != o.mType) {
                return mType < o.mType;
            }
            if (mIndex != o.mIndex) {
                return mIndex < o.mIndex;
            }
            return mElement < o.mElement;
        }

        int mType = -1;
        int mIndex = -2;
        E mElement = E();
    };
    using CTree = TTree<CNode>;
    using CTreeNode = typename CTree::CNode;

    CEntityCollection() : mTree(std::make_shared<CTree>(CNode(-1, -2, E()))) { InitializeCurrentNode(); }
    // A deep copy without current nodes: nodes added through the copy go nowhere.
    CEntityCollection(const CEntityCollection& other) : mTree(std::make_shared<CTree>(*other.mTree)) {}
    CEntityCollection& operator=(const CEntityCollection& other)
    {
        if (this != &other) {
            mTree = std::make_shared<CTree>(*other.mTree);
            // The old cursors point into the replaced tree; once they are cleared, AddNode adds
            // nothing until InitializeCurrentNode.
            mCurrent.clear();
        }
        return *this;
    }

    void InitializeCurrentNode()
    {
        mCurrent.clear();
        mCurrent.push_back(mTree->Root());
    }

    void AddNode(const CNode& node)
    {
        for (auto& current : mCurrent) {
            // Each cursor advances to its new child, so AddNode(A) then AddNode(B) from the root
            // gives root → A → B.
            current = current->AppendChild(node);
        }
    }

    bool IsEmpty() const { return mTree->Root()->IsLeaf(); }

    bool operator==(const CEntityCollection& other) const
    {
        return mTree->StructurallyEqual(*other.mTree, [](const CNode& a, const CNode& b) { return a == b; });
    }
    bool operator!=(const CEntityCollection& other) const { return !(*this == other); }

    // Follows first children down to a leaf. On an empty collection that leaf is the root itself,
    // so the result is the root's element.
    E GetElement() const
    {
        const CTreeNode* node = FirstLeaf();
        return node->Value().mElement;
    }
    void SetElement(E element) { FirstLeaf()->Value().mElement = element; }

    // With flag false, a leaf with element 0 meets any deeper path of the same entity on the other
    // side; with flag true, such a mixed pair never counts.
    bool Intersects(const CEntityCollection& other, bool flag) const
    {
        return IntersectsRange(*mTree->Root(), *other.mTree->Root(), flag);
    }
    bool Includes(const CEntityCollection& other, bool flag) const
    {
        return IncludesRange(*mTree->Root(), *other.mTree->Root(), flag);
    }

    void Merge(const CEntityCollection& other)
    {
        CTreeNode* root = mTree->Root();
        const CTreeNode* otherRoot = other.mTree->Root();
        for (std::size_t i = 0; i < otherRoot->ChildCount(); ++i) {
            // Copies only the other's top-level subtrees; the Normalize that follows combines
            // matching siblings.
            root->AppendCopy(*otherRoot->Child(i));
        }
        Normalize();
    }

    void Normalize()
    {
        NormalizeRange(*mTree->Root());
        mTree->Root()->SortDeep([](const CNode& a, const CNode& b) { return a < b; });
    }

    // Lifts every subtree whose top node has the given type directly under the
    // root and keeps every other path.
    void Shrink(int type)
    {
        auto shrunk = std::make_shared<CTree>(mTree->Root()->Value());
        for (const CTreeNode* node = mTree->Root(); node != nullptr; node = CTree::PreOrderNext(node)) {
            if (!node->IsLeaf() || node == mTree->Root()) {
                continue;
            }
            std::vector<const CTreeNode*> path;
            bool hasType = false;
            for (const CTreeNode* up = node; up->Parent() != nullptr; up = up->Parent()) {
                hasType = hasType || up->Value().mType == type;
                path.push_back(up);
            }
            // Example with type Envelope: the path Wave 0 → Envelope 0 is skipped here and its
            // Envelope subtree is lifted below, so Wave 0 disappears unless it has another leaf
            // with no envelope.
            if (hasType) {
                continue;
            }
            CTreeNode* chain = shrunk->Root();
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                chain = chain->AppendChild((*it)->Value());
            }
        }
        bool found = true;
        while (found) {
            found = false;
            // The walk restarts from the root after every erase instead of continuing from the
            // erased node. Pre-order reaches an outer match before any nested one, so nested
            // matches move inside their ancestor's copy.
            for (CTreeNode* node = mTree->Root(); node != nullptr; node = CTree::PreOrderNext(node)) {
                if (node->Parent() != nullptr && node->Value().mType == type) {
                    shrunk->Root()->AppendCopy(*node);
                    CTreeNode* parent = node->Parent();
                    parent->EraseChild(node->IndexInParent());
                    found = true;
                    break;
                }
            }
        }
        mTree = shrunk;
        mCurrent.clear();
        Normalize();
    }

    const CTree& Tree() const { return *mTree; }
    std::shared_ptr<CTree> SharedTree() const { return mTree; }
    std::vector<CTreeNode*>& CurrentNodes() { return mCurrent; }

protected:
    // Index -1 on either side is a wildcard, so {Wave, -1} matches {Wave, 3} and the reverse.
    static bool Matches(int a, int b) { return a == b || a == -1 || b == -1; }

    CTreeNode* FirstLeaf() const
    {
        CTreeNode* node = mTree->Root();
        while (!node->IsLeaf()) {
            node = node->FirstChild();
        }
        return node;
    }

    // Example: leaves {Wave, -1, 0x2} and {Wave, 3, 0x6} intersect, because the indexes match and
    // 0x2 & 0x6 is 0x2. Element 0 on either leaf means all attributes.
    static bool IntersectsRange(const CTreeNode& aParent, const CTreeNode& bParent, bool flag)
    {
        for (std::size_t i = 0; i < aParent.ChildCount(); ++i) {
            const CTreeNode& a = *aParent.Child(i);
            for (std::size_t j = 0; j < bParent.ChildCount(); ++j) {
                const CTreeNode& b = *bParent.Child(j);
                if (a.Value().mType != b.Value().mType || !Matches(a.Value().mIndex, b.Value().mIndex)) {
                    continue;
                }
                const E ea = a.Value().mElement;
                const E eb = b.Value().mElement;
                if (a.IsLeaf() && b.IsLeaf()) {
                    if (ea == 0 || eb == 0 || (ea & eb) != 0) {
                        return true;
                    }
                } else if (!a.IsLeaf() && !b.IsLeaf()) {
                    if (IntersectsRange(a, b, flag)) {
                        return true;
                    }
                } else if (!flag) {
                    const E leafElement = a.IsLeaf() ? ea : eb;
                    if (leafElement == 0) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    // Every child of bParent needs a matching child of aParent, so a childless bParent is always
    // included. For leaves, ea 0x3 includes eb 0x2, since 0x2 & ~0x3 is 0, but not eb 0x4; a b
    // leaf with element 0 is included only by an a leaf with element 0.
    static bool IncludesRange(const CTreeNode& aParent, const CTreeNode& bParent, bool flag)
    {
        for (std::size_t j = 0; j < bParent.ChildCount(); ++j) {
            const CTreeNode& b = *bParent.Child(j);
            bool found = false;
            for (std::size_t i = 0; i < aParent.ChildCount() && !found; ++i) {
                const CTreeNode& a = *aParent.Child(i);
                if (a.Value().mType != b.Value().mType || !Matches(a.Value().mIndex, b.Value().mIndex)) {
                    continue;
                }
                const E ea = a.Value().mElement;
                const E eb = b.Value().mElement;
                if (a.IsLeaf() && b.IsLeaf()) {
                    found = ea == 0 || (eb != 0 && (eb & ~ea) == 0);
                } else if (!a.IsLeaf() && !b.IsLeaf()) {
                    found = IncludesRange(a, b, flag);
                } else if (a.IsLeaf()) {
                    found = !flag && ea == 0;
                }
            }
            if (!found) {
                return false;
            }
        }
        return true;
    }

    // Merges only siblings with the same type and exactly the same index, with no wildcard. Two
    // inner nodes pool their children; two leaves with nonzero elements OR their masks, so {Loop,
    // 2, 0x1} and {Loop, 2, 0x4} become {Loop, 2, 0x5}. A leaf with element 0 stays beside its
    // twin.
    static void NormalizeRange(CTreeNode& parent)
    {
        for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
            CTreeNode& a = *parent.Child(i);
            std::size_t j = i + 1;
            while (j < parent.ChildCount()) {
                CTreeNode& b = *parent.Child(j);
                if (a.Value().mType != b.Value().mType || a.Value().mIndex != b.Value().mIndex) {
                    ++j;
                } else if (!a.IsLeaf() && !b.IsLeaf()) {
                    a.TakeChildren(b);
                    parent.EraseChild(j);
                } else if (a.IsLeaf() && b.IsLeaf() && a.Value().mElement != 0 && b.Value().mElement != 0) {
                    a.Value().mElement = a.Value().mElement | b.Value().mElement;
                    parent.EraseChild(j);
                } else {
                    ++j;
                }
            }
            // Recursing after the merge lets children pooled from several siblings merge among
            // themselves.
            NormalizeRange(a);
        }
    }

    std::shared_ptr<CTree> mTree;
    // Raw pointers into *mTree; they have meaning only while this collection holds that tree.
    std::vector<CTreeNode*> mCurrent;
};

} // namespace SL
