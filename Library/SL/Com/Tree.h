#pragma once
// A small n-ary tree: each node owns its children in order. Holds the entity-id
// selections of the sample library; trees there have a handful of nodes, so
// sibling steps look the node up in its parent's child list.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace SL {

template <class T>
class TTree {
public:
    class CNode {
    public:
        explicit CNode(const T& value, CNode* parent = nullptr) : mValue(value), mParent(parent) {}
        CNode(const CNode&) = delete;
        CNode& operator=(const CNode&) = delete;

        T& Value() { return mValue; }
        const T& Value() const { return mValue; }
        CNode* Parent() const { return mParent; }
        std::size_t ChildCount() const { return mChildren.size(); }
        bool IsLeaf() const { return mChildren.empty(); }
        CNode* Child(std::size_t i) const { return mChildren[i].get(); }
        CNode* FirstChild() const { return mChildren.empty() ? nullptr : mChildren.front().get(); }
        CNode* LastChild() const { return mChildren.empty() ? nullptr : mChildren.back().get(); }

        // Position of this node among its parent's children.
        std::size_t IndexInParent() const
        {
            for (std::size_t i = 0; i < mParent->mChildren.size(); ++i) {
                if (mParent->mChildren[i].get() == this) {
                    return i;
                }
            }
            return mParent->mChildren.size();
        }

        CNode* NextSibling() const
        {
            if (mParent == nullptr) {
                return nullptr;
            }
            const std::size_t i = IndexInParent() + 1;
            return i < mParent->mChildren.size() ? mParent->mChildren[i].get() : nullptr;
        }

        CNode* AppendChild(const T& value)
        {
            mChildren.push_back(std::make_unique<CNode>(value, this));
            return mChildren.back().get();
        }

        // Appends a deep copy of another subtree as the last child.
        CNode* AppendCopy(const CNode& source)
        {
            CNode* copy = AppendChild(source.mValue);
            for (const auto& child : source.mChildren) {
                copy->AppendCopy(*child);
            }
            return copy;
        }

        // Moves every child of another node, in order, to the end of this node's children.
        void TakeChildren(CNode& other)
        {
            for (auto& child : other.mChildren) {
                child->mParent = this;
                mChildren.push_back(std::move(child));
            }
            other.mChildren.clear();
        }

        void EraseChildren() { mChildren.clear(); }

        // Removes the child at the given index with its subtree.
        void EraseChild(std::size_t i) { mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i)); }

        // Sorts every sibling range of this subtree; equal nodes keep their order.
        // Sibling ranges hold a few nodes: an insertion sort, without a buffer.
        template <class Less>
        void SortDeep(Less less)
        {
            for (std::size_t i = 1; i < mChildren.size(); ++i) {
                std::size_t j = i;
                while (j > 0 && less(mChildren[j]->mValue, mChildren[j - 1]->mValue)) {
                    mChildren[j].swap(mChildren[j - 1]);
                    --j;
                }
            }
            for (auto& child : mChildren) {
                child->SortDeep(less);
            }
        }

        std::size_t Size() const
        {
            std::size_t n = 1;
            for (const auto& child : mChildren) {
                n += child->Size();
            }
            return n;
        }

    private:
        T mValue;
        CNode* mParent;
        std::vector<std::unique_ptr<CNode>> mChildren;
    };

    explicit TTree(const T& rootValue) : mRoot(std::make_unique<CNode>(rootValue)) {}
    TTree(const TTree& other) : mRoot(std::make_unique<CNode>(other.mRoot->Value()))
    {
        for (std::size_t i = 0; i < other.mRoot->ChildCount(); ++i) {
            mRoot->AppendCopy(*other.mRoot->Child(i));
        }
    }
    TTree& operator=(const TTree& other)
    {
        TTree copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(TTree& other) { mRoot.swap(other.mRoot); }

    CNode* Root() const { return mRoot.get(); }
    std::size_t Size() const { return mRoot->Size(); }

    // Pre-order successor of a node: first child, else next sibling, else the next
    // sibling of the nearest ancestor that has one; null at the end.
    static CNode* PreOrderNext(const CNode* node, bool skipChildren = false)
    {
        if (!skipChildren && !node->IsLeaf()) {
            return node->FirstChild();
        }
        while (node != nullptr) {
            if (CNode* next = node->NextSibling()) {
                return next;
            }
            node = node->Parent();
        }
        return nullptr;
    }

    // Same shape and equal values, compared with the given predicate.
    template <class Equal>
    bool StructurallyEqual(const TTree& other, Equal equal) const
    {
        if (Size() != other.Size()) {
            return false;
        }
        const CNode* a = Root();
        const CNode* b = other.Root();
        while (a != nullptr && b != nullptr) {
            if (!equal(a->Value(), b->Value()) || a->ChildCount() != b->ChildCount()) {
                return false;
            }
            a = PreOrderNext(a);
            b = PreOrderNext(b);
        }
        return a == nullptr && b == nullptr;
    }

private:
    std::unique_ptr<CNode> mRoot;
};

} // namespace SL
