/*
 * Implements the item creators, each called once per entity in menu order with that entity as the
 * source. Leaf creators record the ids in the order of their items, so that Find can map between
 * an entity and its position. In the categorized forms, positions run through all of category 0
 * first, then category 1, and so on, whatever order the entities arrived in.
 */
#include "GE/Zul/Control/ZulEntitySelectionPopupMenuUtility.h"

#include "GE/Zul/FrameWork/ZulString.h"

#include <algorithm>

using U = CZulEntitySelectionPopupMenuUtility;

namespace {

CZulPopupMenu::CItem* NewItem(const std::string& text)
{
    return new CZulPopupMenu::CItem(text, nullptr, true);
}

std::string DivisionLabel(long number)
{
    // Pads the number to three characters; for example, 16 gives " 16...".
    return FormatString("%3ld...", number);
}

// Returned by Find for a position that holds no entity; every field is -2.
const CZulEntityId kNoEntity(-2, -2, -2, -2);

} // namespace

U::TResult U::CEntityItemCreator::CurrentItem(const IMenuItemSource& source)
{
    // Each call appends, so an entity passed twice gets two positions, and Find by id returns the
    // first of them.
    mIds.push_back(source.CurrentEntityId());
    return {NewItem(mPrinter != nullptr ? mPrinter->Print(source) : std::string()), true};
}

long U::CEntityItemCreator::Find(const CZulEntityId& id) const
{
    for (std::size_t i = 0; i < mIds.size(); ++i) {
        if (mIds[i] == id) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

CZulEntityId U::CEntityItemCreator::Find(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < mIds.size() ? mIds[static_cast<std::size_t>(index)]
                                                                        : kNoEntity;
}

U::CCategorizedEntityItemCreator::CCategorizedEntityItemCreator(int categories, std::unique_ptr<IPrinter> printer)
    : mIds(static_cast<std::size_t>(std::max(categories, 0))), mPrinter(std::move(printer))
{
}

U::TResult U::CCategorizedEntityItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const std::int32_t category = source.CurrentCategory();
    // A category beyond those the creator was made with gets a list of its own.
    if (category >= 0) {
        if (static_cast<std::size_t>(category) >= mIds.size()) {
            mIds.resize(static_cast<std::size_t>(category) + 1);
        }
        mIds[static_cast<std::size_t>(category)].push_back(source.CurrentEntityId());
    }
    return {NewItem(mPrinter != nullptr ? mPrinter->Print(source) : std::string()), true};
}

long U::CCategorizedEntityItemCreator::Find(const CZulEntityId& id) const
{
    // For example, with lists of sizes 3 and 2, the id at position 1 of category 1 gives 3 + 1 =
    // 4.
    long before = 0;
    for (const auto& list : mIds) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == id) {
                return before + static_cast<long>(i);
            }
        }
        before += static_cast<long>(list.size());
    }
    return -1;
}

CZulEntityId U::CCategorizedEntityItemCreator::Find(int index) const
{
    if (index < 0) {
        return kNoEntity;
    }
    // For example, index 4 with lists of sizes 3 and 2 skips the first 3 and returns the id at
    // position 1 of category 1.
    long rest = index;
    for (const auto& list : mIds) {
        if (rest < static_cast<long>(list.size())) {
            return list[static_cast<std::size_t>(rest)];
        }
        rest -= static_cast<long>(list.size());
    }
    return kNoEntity;
}

U::TResult U::CDivisionItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const std::int32_t number = source.CurrentEntityId().mNumber;
    // Without a positive size there are no divisions.
    if (mSize <= 0 || number % mSize != 0) {
        return {nullptr, false};
    }
    return {NewItem(DivisionLabel(static_cast<long>(number) + mOffset)), true};
}

U::CCategorizedDivisionItemCreator::CCategorizedDivisionItemCreator(int categories, int size, int offset)
    : mSize(size), mCounts(static_cast<std::size_t>(std::max(categories, 0)), 0), mOffset(offset)
{
}

U::TResult U::CCategorizedDivisionItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const std::int32_t category = source.CurrentCategory();
    if (category < 0 || mSize <= 0) {
        return {nullptr, false};
    }
    if (static_cast<std::size_t>(category) >= mCounts.size()) {
        mCounts.resize(static_cast<std::size_t>(category) + 1, 0);
    }
    std::int32_t& count = mCounts[static_cast<std::size_t>(category)];
    TResult result{nullptr, false};
    // Counts run per category, so each category's divisions start at its own first entity. With
    // size 2 and offset 1, the entities counted 0, 1 and 2 give a new "  1...", then that same
    // item with false, then a new "  3...".
    if (count % mSize == 0) {
        CZulPopupMenu::CItem* item = NewItem(DivisionLabel(static_cast<long>(count) + mOffset));
        mItems[category] = item;
        result = {item, true};
    } else {
        result = {mItems[category], false};
    }
    ++count;
    return result;
}

U::TResult U::CBankItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const CZulEntityId id = source.CurrentEntityId();
    // Only a change of group or subgroup from the previous entity opens an item, so a bank that
    // appears again after another bank is listed again.
    if (id.mGroup == mLast.mGroup && id.mSubgroup == mLast.mSubgroup) {
        return {nullptr, false};
    }
    mLast = id;
    return {NewItem(mPrinter != nullptr ? mPrinter->Print(source) : std::string()), true};
}

U::TResult U::CTypeItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const CZulEntityId id = source.CurrentEntityId();
    // Compares only the kind, and only with the previous entity.
    if (id.mKind == mLast.mKind) {
        return {nullptr, false};
    }
    mLast = id;
    return {NewItem(mPrinter != nullptr ? mPrinter->Print(source) : std::string()), true};
}

U::TResult U::CCategoryItemCreator::CurrentItem(const IMenuItemSource& source)
{
    const std::int32_t category = source.CurrentCategory();
    const auto it = mItems.find(category);
    // Unlike the bank and type creators, this one remembers every category, so a category seen
    // earlier gets back its existing item with false.
    if (it != mItems.end()) {
        return {it->second, false};
    }
    CZulPopupMenu::CItem* item = NewItem(mPrinter != nullptr ? mPrinter->Print(source) : std::string());
    mItems[category] = item;
    return {item, true};
}
