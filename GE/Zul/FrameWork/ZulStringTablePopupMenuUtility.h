#pragma once
// Item creators and printers that split a long list of indexes into numbered or named
// sub-menus of string-table elements.

#include "GE/Zul/FrameWork/ZulPopupMenuBuilder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CZulStringTable;

class CZulStringTablePopupMenuUtility {
public:
    using TBuilder = CZulPopupMenuBuilder<long>;
    using IItemCreator = TBuilder::IItemCreator;
    using IPrinter = TBuilder::IItemCreator::IPrinter;

    class CElementItemPrinter : public IPrinter {
    public:
        explicit CElementItemPrinter(const CZulStringTable& table) : mTable(table) {}
        std::string Print(long element) override;

    private:
        const CZulStringTable& mTable;
    };

    // With a table: the element and "..."; without: offset + element right-aligned in width
    // characters and "...".
    class CDivisionItemPrinter : public IPrinter {
    public:
        explicit CDivisionItemPrinter(const CZulStringTable& table) : mTable(&table) {}
        CDivisionItemPrinter(std::int32_t width, std::int32_t offset) : mWidth(width), mOffset(offset) {}
        std::string Print(long element) override;

    private:
        const CZulStringTable* mTable = nullptr;
        std::int32_t mWidth = 0;
        std::int32_t mOffset = 0;
    };

    // One enabled leaf per element.
    class CElementItemCreator : public IItemCreator {
    public:
        explicit CElementItemCreator(std::unique_ptr<IPrinter> printer) : mPrinter(std::move(printer)) {}
        explicit CElementItemCreator(const CZulStringTable& table);
        std::pair<CZulPopupMenu::CItem*, bool> CurrentItem(long element) override;

    private:
        std::unique_ptr<IPrinter> mPrinter;
    };

    // A sub-menu at each division start.
    class CDivisionItemCreator : public IItemCreator {
    public:
        // The starts are kept by reference and must outlive the creator.
        CDivisionItemCreator(const CZulStringTable& table, const std::vector<long>& starts);
        CDivisionItemCreator(std::unique_ptr<IPrinter> printer, const std::vector<long>& starts);
        CDivisionItemCreator(const CZulStringTable& table, long count, long maximum);
        CDivisionItemCreator(std::unique_ptr<IPrinter> printer, long count, long maximum);
        std::pair<CZulPopupMenu::CItem*, bool> CurrentItem(long element) override;

        // Starts of divisions of at most maximum elements each, differing in size by at most
        // one; none for a count below 1 or a maximum below 1.
        static void AutoDivide(long count, long maximum, std::vector<long>& starts);

    private:
        std::unique_ptr<IPrinter> mPrinter;
        std::vector<long> mOwnedStarts;
        const std::vector<long>* mStarts;
    };
};
