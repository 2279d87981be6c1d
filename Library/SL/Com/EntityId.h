#pragma once
// The entity id: selects entities (wave, channel, envelope, loop) and their
// attribute bits for the attribute-copy operations.

#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>

#include "Library/SL/Com/EntityCollection.h"

namespace SL {

class CEntityId;

// Type names, element printing and the nesting rule of entity ids.
class CEntityIdConstraint {
public:
    enum EType { TypeInvalid = -1, TypeWave = 0, TypeChannel = 1, TypeEnvelope = 2, TypeLoop = 3 };
    using CNode = CEntityCollection<int, CEntityIdConstraint>::CNode;

    static std::string TypeToString(int type);
    static void PrintElement(const CNode& node, int element, std::ostream& os);
    // Wave only under the root; channel and loop under the root or a wave;
    // envelope under the root, a wave or a channel.
    static bool ClassInvariant(const CEntityId& id);
};

std::ostream& operator<<(std::ostream& os, const CEntityIdConstraint::CNode& node);

// Forward iterator over the leaves of an id; each step yields the path from the
// root to that leaf as an id of its own.
template <class Id>
class CEntityCollectionIterator {
public:
    using CTree = typename Id::CTree;
    using CTreeNode = typename CTree::CNode;
    using iterator_category = std::forward_iterator_tag;
    using value_type = Id;
    using difference_type = std::ptrdiff_t;
    using pointer = const Id*;
    using reference = Id;

    CEntityCollectionIterator() = default;
    CEntityCollectionIterator(std::shared_ptr<CTree> tree, CTreeNode* node, bool skipChildren = false, int filter = -1)
        : mTree(std::move(tree)), mNode(node), mSkipChildren(skipChildren), mFilter(filter)
    {
        Settle();
    }

    Id operator*() const
    {
        Id id;
        std::vector<const CTreeNode*> path;
        for (const CTreeNode* up = mNode; up->Parent() != nullptr; up = up->Parent()) {
            path.push_back(up);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            id.AddNode((*it)->Value());
        }
        return id;
    }
    CEntityCollectionIterator& operator++()
    {
        mNode = CTree::PreOrderNext(mNode, mSkipChildren);
        Settle();
        return *this;
    }
    CEntityCollectionIterator operator++(int)
    {
        CEntityCollectionIterator old(*this);
        ++*this;
        return old;
    }
    bool operator==(const CEntityCollectionIterator& other) const { return mNode == other.mNode; }
    bool operator!=(const CEntityCollectionIterator& other) const { return mNode != other.mNode; }

private:
    void Settle()
    {
        while (mNode != nullptr && !(mNode->IsLeaf() && (mFilter == -1 || mNode->Value().mType == mFilter))) {
            mNode = CTree::PreOrderNext(mNode, mSkipChildren);
        }
    }

    std::shared_ptr<CTree> mTree;
    CTreeNode* mNode = nullptr;
    bool mSkipChildren = false;
    int mFilter = -1;
};

// The id's builder and leaf walker; holds a pointer back to its own id.
template <class Id>
class CEntityCollectionAdapter {
public:
    explicit CEntityCollectionAdapter(Id* id) : mId(id) {}

    template <int Kind>
    Id& Set(int index)
    {
        mId->AddNode(typename Id::CNode(Kind, index, 0));
        return *mId;
    }
    CEntityCollectionIterator<Id> Begin() const
    {
        auto tree = mId->SharedTree();
        return CEntityCollectionIterator<Id>(tree, tree->Root()->FirstChild());
    }
    CEntityCollectionIterator<Id> End() const { return CEntityCollectionIterator<Id>(mId->SharedTree(), nullptr); }
    Id Extract(const Id& kinds) const;

private:
    friend Id;
    Id* mId;
};

class CEntityId : public CEntityCollection<int, CEntityIdConstraint> {
public:
    CEntityId() : mAdapter(this) {}
    CEntityId(const CEntityId& other) : CEntityCollection(other), mAdapter(this) {}
    CEntityId& operator=(const CEntityId& other)
    {
        CEntityCollection::operator=(other);
        return *this;
    }

    // Sets the element of every current node.
    CEntityId& Attribute(int mask)
    {
        for (auto* node : mCurrent) {
            node->Value().mElement = mask;
        }
        return *this;
    }
    int GetAttributes() const { return GetElement(); }
    bool IsAttributeNull() const { return GetElement() == 0; }
    void SetAttributes(int mask)
    {
        if (GetElement() != 0) {
            SetElement(mask);
        }
    }

    // Shorthands for the adapter.
    template <int Kind>
    CEntityId& Set(int index)
    {
        return mAdapter.Set<Kind>(index);
    }
    CEntityCollectionIterator<CEntityId> Begin() const { return mAdapter.Begin(); }
    CEntityCollectionIterator<CEntityId> End() const { return mAdapter.End(); }
    // The paths of this id that some path of the kinds id includes, merged.
    CEntityId Extract(const CEntityId& kinds) const;

    CEntityCollectionAdapter<CEntityId> mAdapter;
};

template <class Id>
Id CEntityCollectionAdapter<Id>::Extract(const Id& kinds) const
{
    return mId->Extract(kinds);
}

} // namespace SL
