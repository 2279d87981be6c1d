/*
 * Maps data-browser calls onto the toolkit's list widget. Items and columns are added, removed,
 * queried and redrawn through the list functions, while the attribute bits live only in this
 * wrapper. `CItemData` gives typed access to one cell's data record; it stores text as UTF-8 and
 * converts from and to Shift_JIS for C strings and length-prefixed strings.
 */
#include "GE/LibLinux/HIToolbox/DataBrowser.h"

#include "Platform/Ui/WidgetHandle.h"
#include "Platform/Ui/WidgetList.h"

#include <algorithm>
#include <cstring>

namespace UI = Platform::Ui;

bool CDataBrowser::Init(WindowRef window, const ControlID& id) { return CControl::Init(window, id, &kDataBrowserControlKind); }

OptionBits CDataBrowser::GetAttributes() const { return IsValid() ? mAttributes : 0; }

bool CDataBrowser::ChangeAttributes(OptionBits set, OptionBits clear) {
    if (!IsValid()) return false;
    // Set bits are added before clear bits are removed, so a bit in both ends up clear. For
    // example, 0b0101 with set 0b0010 and clear 0b0011 gives 0b0100.
    mAttributes = (mAttributes | set) & ~clear;
    return true;
}

bool CDataBrowser::GetItems(std::vector<DataBrowserItemID>& items, DataBrowserItemState state,
                            DataBrowserItemID container, bool recurse) const {
    items.clear();
    if (!IsValid()) return false;
    std::vector<DataBrowserItemID> all;
    if (!UI::GetListItemsIn(GetViewRef(), container, recurse, all)) return false;
    // No state and any state both mean no filtering.
    if (state == kDataBrowserItemNoState || state == kDataBrowserItemAnyState) {
        items = std::move(all);
        return true;
    }
    for (DataBrowserItemID item : all)
        if ((UI::GetListItemState(GetViewRef(), item) & state) == state) items.push_back(item);
    return true;
}

UInt32 CDataBrowser::GetItemCount(DataBrowserItemState state, DataBrowserItemID container, bool recurse) const {
    std::vector<DataBrowserItemID> items;
    // A failed query counts as zero items.
    return GetItems(items, state, container, recurse) ? static_cast<UInt32>(items.size()) : 0;
}

bool CDataBrowser::AddItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                            DataBrowserPropertyID) {
    // A count of 0 with null items passes an empty list to the toolkit.
    if (!IsValid() || (count && !items)) return false;
    return UI::AddListItems(GetViewRef(), container, std::vector<DataBrowserItemID>(items, items + count));
}

bool CDataBrowser::RemoveItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                               DataBrowserPropertyID) {
    // No items (a count of 0) means every item of the container.
    if (!IsValid() || (count && !items)) return false;
    return UI::RemoveListItems(GetViewRef(), container,
                               count ? std::vector<DataBrowserItemID>(items, items + count) : std::vector<DataBrowserItemID>());
}

// A count of 0 with the no-item container removes every item through `RemoveItems`.
bool CDataBrowser::RemoveAllItems() { return RemoveItems(0, nullptr, kDataBrowserNoItem, 0); }

// Both property ids are ignored. A null items pointer passes an empty list to the redraw.
bool CDataBrowser::UpdateItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                               DataBrowserPropertyID, DataBrowserPropertyID) {
    if (!IsValid() || (count && !items)) return false;
    // A named container must exist in the list; `kDataBrowserNoItem` skips that check.
    if (container != kDataBrowserNoItem && !UI::HasListItem(GetViewRef(), container)) return false;
    // A whole row is drawn again: the toolkit redraws rows, not single cells.
    UI::RedrawListItems(GetViewRef(), items ? std::vector<DataBrowserItemID>(items, items + count)
                                            : std::vector<DataBrowserItemID>());
    return true;
}

bool CDataBrowser::GetItemPartBounds(DataBrowserItemID item, DataBrowserPropertyID property,
                                     DataBrowserPropertyPart part, Rect& bounds) const {
    if (!IsValid()) return false;
    UI::SFrame frame;
    // The flag is true for every part except the enclosing one. The frame found is then converted
    // to a QuickDraw rectangle.
    if (!UI::GetListCellFrame(GetViewRef(), item, property, part != kDataBrowserPropertyEnclosingPart, frame))
        return false;
    bounds = ToQDRect(CGRectMake(float(frame.x), float(frame.y), float(frame.width), float(frame.height)));
    return true;
}

UInt32 CDataBrowser::GetColumnCount() const {
    return IsValid() ? static_cast<UInt32>(UI::CountListColumns(GetViewRef())) : 0;
}

bool CDataBrowser::AddColumn(DataBrowserListViewColumnDesc* column, DataBrowserTableViewColumnIndex position) {
    if (!IsValid() || !column) return false;
    // Only the property id, the header title and the width limits are passed on; other fields of
    // the description are not used.
    const auto& header = column->headerBtnDesc;
    return UI::AddListColumn(GetViewRef(), column->propertyDesc.propertyID, header.titleString, header.minimumWidth,
                             header.maximumWidth, position);
}

bool CDataBrowser::RemoveColumn(DataBrowserTableViewColumnID column) {
    return IsValid() && UI::RemoveListColumn(GetViewRef(), column);
}

// Each setter writes straight into the data record, and the comma expression yields true after the
// write.
bool CDataBrowser::CItemData::SetItemID(DataBrowserItemID id) { return IsValid() && (mData->item = id, true); }
bool CDataBrowser::CItemData::SetValue(long value) { return IsValid() && (mData->value = value, true); }
bool CDataBrowser::CItemData::SetMinValue(long value) { return IsValid() && (mData->minimum = value, true); }
bool CDataBrowser::CItemData::SetMaxValue(long value) { return IsValid() && (mData->maximum = value, true); }
bool CDataBrowser::CItemData::SetBooleanValue(bool value) { return IsValid() && (mData->boolean = value, true); }

bool CDataBrowser::CItemData::GetText(std::string& sjis) const {
    if (!IsValid()) return false;
    sjis = Utf8ToSjis(mData->text);
    // Up to the first zero byte, as a C string would end.
    sjis = sjis.substr(0, sjis.find('\0'));
    return true;
}

bool CDataBrowser::CItemData::GetText(char* buffer, int size) const {
    if (size < 1 || !buffer || !IsValid()) return false;
    buffer[0] = 0;
    const std::string sjis = Utf8ToSjis(mData->text);
    // At most size-1 bytes are copied, leaving room for the terminator. A 10-byte string into size
    // 8 copies 7 bytes and returns false to report the cut.
    const std::size_t n = std::min<std::size_t>(sjis.size(), std::size_t(size - 1));
    std::memcpy(buffer, sjis.data(), n);
    buffer[n] = 0;
    return n == sjis.size();
}

bool CDataBrowser::CItemData::GetText(Str255 text) const {
    // Zeroed first, so an unbound item yields an empty string.
    text[0] = 0;
    if (!IsValid()) return false;
    StringToP(Utf8ToSjis(mData->text), text);
    return true;
}

bool CDataBrowser::CItemData::SetText(const char* sjis) {
    if (!IsValid() || !sjis) return false;
    mData->text = SjisToUtf8(sjis);
    return true;
}

bool CDataBrowser::CItemData::SetText(ConstStr255Param text) {
    // A null string fails.
    if (!IsValid() || !text) return false;
    mData->text = SjisToUtf8(PToString(text));
    return true;
}

bool CDataBrowser::CItemData::SetText(const CFString& utf8) {
    if (!IsValid()) return false;
    mData->text = utf8;
    return true;
}

MenuRef CDataBrowser::CItemData::SetMenuHandle(MenuRef menu) {
    if (!IsValid()) return nullptr;
    // The menu held before, possibly null, is returned so the caller can put it back.
    MenuRef before = mData->menu;
    mData->menu = menu;
    return before;
}
