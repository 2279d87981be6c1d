#pragma once
// Turns a sequence of elements into a pop-up menu tree through a stack of item creators:
// level 0 makes the leaves, each outer level may open a sub-menu that collects the items of
// the levels inside it.

#include "GE/Zul/FrameWork/ZulPopupMenu.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <class T> class IIterator {
public:
    virtual ~IIterator() = default;
    virtual bool HasNext() const = 0;
    virtual T Next() = 0;
};

template <class T> class CCountingIterator : public IIterator<T> {
public:
    CCountingIterator(T begin, T end) : mBegin(begin), mEnd(end), mCurrent(begin) {}
    bool HasNext() const override { return mBegin <= mCurrent && mCurrent < mEnd; }
    T Next() override { return mCurrent++; }

private:
    T mBegin;
    T mEnd;
    T mCurrent;
};

template <class T> class CZulPopupMenuBuilder {
public:
    class IItemCreator {
    public:
        class IPrinter {
        public:
            virtual ~IPrinter() = default;
            virtual std::string Print(T element) = 0;
        };

        virtual ~IItemCreator() = default;
        // The item this level adds for the element (null: none) and whether it is new, in
        // which case the builder inserts it into the tree, which then owns it.
        virtual std::pair<CZulPopupMenu::CItem*, bool> CurrentItem(T element) = 0;
    };

    // Creators from the innermost level (the leaves) outward.
    void AddCreator(std::unique_ptr<IItemCreator> creator) { mCreators.push_back(std::move(creator)); }

    // Appends the tree of the elements to the root's sub-items, trims lone levels and lets the
    // creators go.
    void Build(IIterator<T>& elements, CZulPopupMenu::CItem& root)
    {
        if (root.mSubItems == nullptr) {
            root.mSubItems = std::make_unique<CZulPopupMenu::CItems>();
        }
        std::vector<CZulPopupMenu::CItem*> current(mCreators.size(), nullptr);
        while (elements.HasNext()) {
            const T element = elements.Next();
            for (std::size_t level = mCreators.size(); level-- > 0;) {
                auto [item, isNew] = mCreators[level]->CurrentItem(element);
                if (item == nullptr) {
                    continue;
                }
                if (isNew) {
                    CZulPopupMenu::CItem* outer = level + 1 < mCreators.size() ? current[level + 1] : nullptr;
                    CZulPopupMenu::CItems* list = root.mSubItems.get();
                    if (outer != nullptr) {
                        if (outer->mSubItems == nullptr) {
                            outer->mSubItems = std::make_unique<CZulPopupMenu::CItems>();
                        }
                        list = outer->mSubItems.get();
                    }
                    list->push_back(std::unique_ptr<CZulPopupMenu::CItem>(item));
                }
                current[level] = item;
            }
        }
        CZulPopupMenu::TrimMenuItems(root);
        mCreators.clear();
    }

private:
    std::vector<std::unique_ptr<IItemCreator>> mCreators;
};
