/*
 * Implements the combo control: it reads its division settings, checks its layout and tables in
 * Create, prints the value's index as text, and on a click builds a pop-up menu whose chosen item
 * becomes the new index. Without a division string table the menu comes from the generic builder
 * over the index range; with one, the table lays out a fixed tree. In that table an entry starting
 * with a digit counts leaves taken in order from the string table, and any other entry names a
 * sub-menu, its first character dropped, nested under the names just before it. Print walks the
 * same entries, so a shown prefix matches the item's menu path.
 */
#include "GE/Zul/Control/ZulPopComboControl.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStringTablePopupMenuUtility.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A count entry starts with a decimal digit; an empty entry or any other is a sub-menu name whose
// first character is later dropped.
bool IsCountEntry(const std::string& entry)
{
    return !entry.empty() && entry[0] >= '0' && entry[0] <= '9';
}

// The count of a division entry, read as a decimal number from its start.
long EntryCount(const std::string& entry)
{
    // Digits are read only up to the first non-digit, so "12x" counts 12; each step is capped at
    // 0x7FFFFFFF so a long digit run stops growing.
    long count = 0;
    for (char c : entry) {
        if (c < '0' || c > '9') {
            break;
        }
        count = std::min(count * 10 + (c - '0'), 0x7FFFFFFFL);
    }
    return count;
}

} // namespace

const std::string& CZulPopComboControl::Type()
{
    static const std::string sType = "combo";
    return sType;
}

bool CZulPopComboControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulPopControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        if (it->mName == "divisionItemOffset") {
            long offset = 0;
            if (!ParseString(text, offset)) {
                return Report(FormatString("Division item offset value is invalid for pop combo control. : %s : %s\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
            mDivisionItemOffset = static_cast<std::int32_t>(offset);
        } else if (it->mName == "divisionStringTableRef") {
            mDivisionStringTable = resources != nullptr ? resources->FindStringTable(text) : nullptr;
            if (mDivisionStringTable == nullptr) {
                return Report(
                    FormatString("Unable to find division string table for pop combo control\x81\x44: %s : %s\n",
                                 GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "delimiter") {
            mDelimiter = text;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulPopComboControl::Create(CZulPanel* parent)
{
    if (!CZulPopControl::Create(parent)) {
        return Report(FormatString("Unable to create combo conrol. : %s\n", GetAbsoluteName().c_str()));
    }
    const std::string name = GetAbsoluteName();
    const GT::CSizeT<long> button = ButtonSize();
    // The base Create has already moved positions into panel coordinates, so an unset (-1,-1) now
    // lies left of and above mRect and fails this test. The default button then goes to the
    // top-right corner: mRect (10,20,110,40) with a 16-wide button gives (94,20).
    if (mButtonPosition.x < mRect.left || mButtonPosition.y < mRect.top) {
        mButtonPosition = GT::CPointT<long>(mRect.right - button.width, mRect.top);
    }
    if (mTextRect.left < mRect.left || mTextRect.top < mRect.top) {
        const long width = mTextRect.right - mTextRect.left;
        const long height = mTextRect.bottom - mTextRect.top;
        mTextRect = GT::CRectT<long>(mRect.left, mRect.top, mRect.left + width, mRect.top + height);
    }
    // With no usable size the text runs from its left edge to the button and down to mRect.bottom;
    // in the example, (10,20,94,40).
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        mTextRect = GT::CRectT<long>(mTextRect.left, mTextRect.top, mButtonPosition.x, mRect.bottom);
    }
    if (mButtonBitmap != nullptr && !IsInside(mRect, mButtonPosition)) {
        return Report(FormatString("Button position is invalid for combo control. : %s\n", name.c_str()));
    }
    if (!IsInside(mRect, GT::CPointT<long>(mTextRect.left, mTextRect.top))) {
        return Report(FormatString("Text position is invalid for combo control. : %s\n", name.c_str()));
    }
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        return Report(FormatString("Text size is invalid for combo control. : %s\n", name.c_str()));
    }
    const CZulValue* value = Value(0);
    if (value == nullptr || value->GetType() != CZulValue::KindInteger) {
        return Report(FormatString("Referred value type must be integer for combo control. : %s\n", name.c_str()));
    }
    if (mDivisionStringTable != nullptr) {
        if (mStringTable == nullptr) {
            return Report(FormatString(
                "String table must be specified when using division string table for combo control. : %s\n",
                name.c_str()));
        }
        // Every string table element must belong to one division: entries "3", "#A", "2" sum to 5
        // and need a 5-element string table; name entries add nothing.
        std::int64_t sum = 0;
        for (const std::string& entry : mDivisionStringTable->GetElements()) {
            if (IsCountEntry(entry)) {
                sum += EntryCount(entry);
            }
        }
        if (sum != mStringTable->GetElementCount()) {
            return Report(FormatString("Summation of element count in division string table must be same as string "
                                       "table element count for combo control. : %s\n",
                                       name.c_str()));
        }
    }
    return true;
}

long CZulPopComboControl::GetIndexRange() const
{
    const long range = CZulPopControl::GetIndexRange();
    return mStringTable != nullptr ? std::min(range, mStringTable->GetElementCount()) : range;
}

void CZulPopComboControl::ModifyValueIndex(long index)
{
    // A choice is always sent, even the one already selected.
    if (CZulValue* value = Value(0)) {
        ModifyValueIndexAndUpdate(value, index);
    }
}

void CZulPopComboControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value != nullptr) {
        mText = CPrinter(*this).Print(value->GetIndex());
    }
}

std::string CZulPopComboControl::CPrinter::Print(long index)
{
    if (mCombo.mStringTable == nullptr) {
        return FormatString("%ld", index + static_cast<long>(mCombo.mOffsetValue));
    }
    const long count = mCombo.mStringTable->GetElementCount();
    // Out-of-range indexes are pinned to the table's ends, e.g. -2 to 0 and 9 to 4 for five
    // elements; an empty table pins to 0.
    index = std::clamp(index, 0L, std::max(0L, count - 1));
    if (mCombo.mDelimiter.empty() || mCombo.mDivisionStringTable == nullptr) {
        return StringTableElement(*mCombo.mStringTable, index);
    }
    return PrintUseDivisionString(index);
}

std::string CZulPopComboControl::CPrinter::PrintUseDivisionString(long index) const
{
    const std::vector<std::string>& entries = mCombo.mDivisionStringTable->GetElements();
    // Finds the count entry holding the index by summing counts until the sum exceeds it. With
    // entries "#A", "#B", "2", "#C", "3" and index 3, the sum is 2 at entry 2 and 5 at entry 4, so
    // holder is 4.
    std::int64_t sum = 0;
    std::size_t holder = entries.size();
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (!IsCountEntry(entries[e])) {
            continue;
        }
        sum += EntryCount(entries[e]);
        if (sum > index) {
            holder = e;
            break;
        }
    }
    std::string text;
    if (holder < entries.size()) {
        std::size_t first = holder;
        // Walks back over the name entries right before that count entry, the same run
        // MakeRootItemUseDivisionString nests as its path; the previous count entry ends the walk.
        while (first > 0 && !IsCountEntry(entries[first - 1])) {
            --first;
        }
        for (std::size_t e = first; e < holder; ++e) {
            // Each name loses its marker character and is followed by the delimiter: with "/",
            // index 3 prints "C/" plus element 3, and index 1 prints "A/B/" plus element 1.
            text += entries[e].substr(1) + mCombo.mDelimiter;
        }
    }
    return text + StringTableElement(*mCombo.mStringTable, index);
}

void CZulPopComboControl::DoPopup()
{
    DoPopup(GetIndexRange());
}

void CZulPopComboControl::DoPopup(long count)
{
    CZulPopupMenu::CItem root("", std::make_unique<CZulPopupMenu::CItems>(), true);
    if (mDivisionStringTable == nullptr) {
        MakeRootItemUseDefault(root, count);
    } else {
        MakeRootItemUseDivisionString(root);
    }
    const CZulValue* value = Value(0);
    const long index = value != nullptr ? value->GetIndex() : -1;
    const long checked = 0 <= index && index < count ? index : -1;
    GT::CPointT<long> where = PanelToScreen(GT::CPointT<long>(mTextRect.left, mTextRect.top));
    where.y += mTextRect.bottom - mTextRect.top + 2;
    CZulPopupMenu* menu = sViewManager != nullptr ? sViewManager->Root().GetPopupMenu() : nullptr;
    const long chosen = menu != nullptr && root.mSubItems != nullptr ? menu->Popup(*root.mSubItems, checked, &where, false)
                                                                     : -1;
    if (chosen >= 0) {
        ModifyValueIndex(chosen);
    }
    // The pressed look, button repaint and deactivation are undone whether or not anything was
    // chosen, reversing what HandleMouse set before DoPopup.
    mPressed = false;
    InvalidateButton();
    Activate(false);
}

void CZulPopComboControl::MakeRootItemUseDefault(CZulPopupMenu::CItem& root, long count)
{
    using U = CZulStringTablePopupMenuUtility;
    // The widest label decides the digit width: count 100 with division offset 1 gives 100 and 3
    // digits, with offset 0 gives 99 and 2; the max with 1 keeps log10 at zero or above.
    const long largest = std::max(1L, count + static_cast<long>(mDivisionItemOffset) - 1);
    const std::int32_t digits = static_cast<std::int32_t>(std::floor(std::log10(static_cast<double>(largest)))) + 1;
    std::unique_ptr<U::IPrinter> divisionPrinter;
    // Sub-menu labels are numbered with mOffsetValue when there is no string table, numbered with
    // the division offset when that is 0 or 1, and otherwise taken from the string table.
    if (mStringTable == nullptr) {
        divisionPrinter = std::make_unique<U::CDivisionItemPrinter>(digits, mOffsetValue);
    } else if (mDivisionItemOffset == 0 || mDivisionItemOffset == 1) {
        divisionPrinter = std::make_unique<U::CDivisionItemPrinter>(digits, mDivisionItemOffset);
    } else {
        divisionPrinter = std::make_unique<U::CDivisionItemPrinter>(*mStringTable);
    }
    U::TBuilder builder;
    builder.AddCreator(std::make_unique<U::CElementItemCreator>(std::make_unique<CPrinter>(*this)));
    builder.AddCreator(std::make_unique<U::CDivisionItemCreator>(std::move(divisionPrinter), count, 32L));
    CCountingIterator<long> indexes(0, count);
    builder.Build(indexes, root);
}

void CZulPopComboControl::MakeRootItemUseDivisionString(CZulPopupMenu::CItem& root)
{
    if (root.mSubItems == nullptr) {
        root.mSubItems = std::make_unique<CZulPopupMenu::CItems>();
    }
    CZulPopupMenu::CItems* current = root.mSubItems.get();
    long counter = 0;
    for (const std::string& entry : mDivisionStringTable->GetElements()) {
        if (IsCountEntry(entry)) {
            const long n = EntryCount(entry);
            for (long i = 0; i < n; ++i) {
                // A count entry adds that many leaves labelled with elements counter to
                // counter+n-1, empty without a table, then the walk returns to the top level so
                // the next name starts a new path.
                current->Add(mStringTable != nullptr ? StringTableElement(*mStringTable, counter + i) : std::string(),
                             false);
            }
            counter += n;
            current = root.mSubItems.get();
            continue;
        }
        const std::string name = entry.substr(1);
        auto found = std::find_if(current->begin(), current->end(),
                                  [&](const auto& item) { return item->mText == name; });
        CZulPopupMenu::CItem* item = nullptr;
        // A name already present at this level is reused, so repeated paths such as "#A", "1",
        // "#A", "2" merge into one sub-menu of 3 leaves.
        if (found == current->end()) {
            item = &current->Add(name, true);
        } else {
            item = found->get();
            if (item->mSubItems == nullptr) {
                item->mSubItems = std::make_unique<CZulPopupMenu::CItems>();
            }
        }
        current = item->mSubItems.get();
    }
}
