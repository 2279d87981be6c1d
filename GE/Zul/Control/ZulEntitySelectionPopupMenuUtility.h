/*
 * The creators plug into CZulPopupMenuBuilder as its IItemCreator, and each answers CurrentItem
 * with a pair: the item, and whether that item was just made. Grouping creators answer with no
 * item, or with the item already made for their group. Leaf creators record one id per item, and
 * their two Find overloads map an id to its position and a position back to its id.
 */
#pragma once
// Item creators that turn a sequence of entities into a pop-up menu: sub-menus per kind, per
// bank, per division or per category, and the entity leaves, whose ids the leaf creators keep
// so that a chosen leaf can be turned back into its entity.

#include "GE/Zul/FrameWork/ZulEntityManager.h"
#include "GE/Zul/FrameWork/ZulPopupMenuBuilder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CZulEntitySelectionPopupMenuUtility {
public:
    // The entity being added to the menu.
    class IMenuItemSource {
    public:
        virtual ~IMenuItemSource() = default;
        virtual CZulEntityId CurrentEntityId() const = 0;
        // May be negative; the categorized creators then open no division and record no id.
        virtual std::int32_t CurrentCategory() const = 0;
    };

    using TBuilder = CZulPopupMenuBuilder<const IMenuItemSource&>;
    using IItemCreator = TBuilder::IItemCreator;
    using IPrinter = TBuilder::IItemCreator::IPrinter;
    using TResult = std::pair<CZulPopupMenu::CItem*, bool>;

    // Makes one leaf item per entity, labelled by the printer or left empty when there is none.
    class CEntityItemCreator : public IItemCreator {
    public:
        explicit CEntityItemCreator(std::unique_ptr<IPrinter> printer) : mPrinter(std::move(printer)) {}
        TResult CurrentItem(const IMenuItemSource& source) override;
        // Gives the first matching position, or -1; the int overload gives the id at a position,
        // or the id with every field -2.
        long Find(const CZulEntityId& id) const;
        CZulEntityId Find(int index) const;

    private:
        std::vector<CZulEntityId> mIds;
        std::unique_ptr<IPrinter> mPrinter;
    };

    // Keeps one id list per category, sized at construction (a negative count means none) and
    // grown when a higher category arrives.
    class CCategorizedEntityItemCreator : public IItemCreator {
    public:
        CCategorizedEntityItemCreator(int categories, std::unique_ptr<IPrinter> printer);
        TResult CurrentItem(const IMenuItemSource& source) override;
        long Find(const CZulEntityId& id) const;
        CZulEntityId Find(int index) const;

    private:
        std::vector<std::vector<CZulEntityId>> mIds;
        std::unique_ptr<IPrinter> mPrinter;
    };

    // A numbered sub-menu at every number that is a whole multiple of the size.
    class CDivisionItemCreator : public IItemCreator {
    public:
        CDivisionItemCreator(int size, int offset) : mSize(size), mOffset(offset) {}
        TResult CurrentItem(const IMenuItemSource& source) override;

    private:
        // Zero or less makes no divisions at all.
        std::int32_t mSize;
        // Added to the number shown in the label.
        std::int32_t mOffset;
    };

    class CCategorizedDivisionItemCreator : public IItemCreator {
    public:
        CCategorizedDivisionItemCreator(int categories, int size, int offset);
        TResult CurrentItem(const IMenuItemSource& source) override;

    private:
        std::int32_t mSize;
        // The number of entities seen so far in each category.
        std::vector<std::int32_t> mCounts;
        // The current division item of each category, handed back while its division lasts.
        std::map<std::int32_t, CZulPopupMenu::CItem*> mItems;
        std::int32_t mOffset;
    };

    class CBankItemCreator : public IItemCreator {
    public:
        explicit CBankItemCreator(std::unique_ptr<IPrinter> printer) : mPrinter(std::move(printer)) {}
        TResult CurrentItem(const IMenuItemSource& source) override;

    private:
        // The previous entity, starting at -2 in every field, the same as the id Find gives for no
        // entity.
        CZulEntityId mLast{-2, -2, -2, -2};
        std::unique_ptr<IPrinter> mPrinter;
    };

    class CTypeItemCreator : public IItemCreator {
    public:
        explicit CTypeItemCreator(std::unique_ptr<IPrinter> printer) : mPrinter(std::move(printer)) {}
        TResult CurrentItem(const IMenuItemSource& source) override;

    private:
        CZulEntityId mLast{-2, -2, -2, -2};
        std::unique_ptr<IPrinter> mPrinter;
    };

    class CCategoryItemCreator : public IItemCreator {
    public:
        explicit CCategoryItemCreator(std::unique_ptr<IPrinter> printer) : mPrinter(std::move(printer)) {}
        TResult CurrentItem(const IMenuItemSource& source) override;

    private:
        // One item for every category ever seen, kept for the life of the creator.
        std::map<std::int32_t, CZulPopupMenu::CItem*> mItems;
        std::unique_ptr<IPrinter> mPrinter;
    };
};
