/*
 * Builds labels and sub-menu items for popup menus of long index lists. Printers turn an element
 * index into a label. CElementItemCreator makes one enabled leaf for every index.
 * CDivisionItemCreator makes an item only at division starts, which are either a vector kept by
 * reference or ones AutoDivide computes into the creator's own vector. Each CurrentItem returns a
 * newly allocated item and true, or null and false when no item belongs at that index.
 */
#include "GE/Zul/FrameWork/ZulStringTablePopupMenuUtility.h"

#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"

#include <algorithm>

using CUtility = CZulStringTablePopupMenuUtility;

std::string CUtility::CElementItemPrinter::Print(long element)
{
    // An empty table gives an empty label for any index.
    return mTable.GetElementCount() > 0 ? mTable.ConvertIntegerToElement(element) : std::string();
}

std::string CUtility::CDivisionItemPrinter::Print(long element)
{
    if (mTable != nullptr) {
        return (mTable->GetElementCount() > 0 ? mTable->ConvertIntegerToElement(element) : std::string()) + "...";
    }
    // Width is clamped to 0..64. With width 3 and offset 1, element 9 prints as " 10...".
    const int width = static_cast<int>(std::clamp<std::int32_t>(mWidth, 0, 64));
    return FormatString("%*ld...", width, static_cast<long>(mOffset) + element);
}

CUtility::CElementItemCreator::CElementItemCreator(const CZulStringTable& table)
    : mPrinter(std::make_unique<CElementItemPrinter>(table))
{
}

std::pair<CZulPopupMenu::CItem*, bool> CUtility::CElementItemCreator::CurrentItem(long element)
{
    return {new CZulPopupMenu::CItem(mPrinter->Print(element), nullptr, true), true};
}

CUtility::CDivisionItemCreator::CDivisionItemCreator(const CZulStringTable& table, const std::vector<long>& starts)
    : mPrinter(std::make_unique<CDivisionItemPrinter>(table)), mStarts(&starts)
{
}

CUtility::CDivisionItemCreator::CDivisionItemCreator(std::unique_ptr<IPrinter> printer, const std::vector<long>& starts)
    : mPrinter(std::move(printer)), mStarts(&starts)
{
}

// mStarts points at the creator's own vector, which AutoDivide fills in the body.
CUtility::CDivisionItemCreator::CDivisionItemCreator(const CZulStringTable& table, long count, long maximum)
    : mPrinter(std::make_unique<CDivisionItemPrinter>(table)), mStarts(&mOwnedStarts)
{
    AutoDivide(count, maximum, mOwnedStarts);
}

CUtility::CDivisionItemCreator::CDivisionItemCreator(std::unique_ptr<IPrinter> printer, long count, long maximum)
    : mPrinter(std::move(printer)), mStarts(&mOwnedStarts)
{
    AutoDivide(count, maximum, mOwnedStarts);
}

std::pair<CZulPopupMenu::CItem*, bool> CUtility::CDivisionItemCreator::CurrentItem(long element)
{
    // A linear search of the starts on each call. Indexes that are not starts get no item.
    if (std::find(mStarts->begin(), mStarts->end(), element) == mStarts->end()) {
        return {nullptr, false};
    }
    return {new CZulPopupMenu::CItem(mPrinter->Print(element), nullptr, true), true};
}

void CUtility::CDivisionItemCreator::AutoDivide(long count, long maximum, std::vector<long>& starts)
{
    starts.clear();
    // A maximum below 1 would divide by zero; such a list is not divided.
    if (count <= 0 || maximum <= 0) {
        return;
    }
    // When count divides evenly, each division has maximum elements: 20 by 10 gives starts 0 and
    // 10. Otherwise the groups are spread out: 25 by 10 gives 3 groups of size 9, so the starts
    // are 0, 9 and 18.
    long size = maximum;
    if (count % maximum != 0) {
        const long groups = count / maximum + 1;
        size = count / groups + (count % groups != 0 ? 1 : 0);
    }
    for (long start = 0; start < count; start += size) {
        starts.push_back(start);
    }
}
