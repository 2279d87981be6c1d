#pragma once
// A list of item ids shown by the toolkit's list view, items possibly holding items of their
// own, in columns that each show one property of the items; and the wrapper of the record the
// list hands to an item-data callback.

#include "GE/LibLinux/HIToolbox/Control.h"
#include "GE/LibLinux/HIToolbox/Menu.h"

#include <string>
#include <vector>

using DataBrowserItemID = UInt32;
using DataBrowserPropertyID = UInt32;
using DataBrowserPropertyType = OSType;
using DataBrowserPropertyPart = OSType;
using DataBrowserItemState = UInt32;
using DataBrowserTableViewColumnID = DataBrowserPropertyID;
using DataBrowserTableViewColumnIndex = UInt32;

// The container of the top-level items, and no item.
constexpr DataBrowserItemID kDataBrowserNoItem = 0;
// Item states: a query with no state or any state takes every item; otherwise the items
// that have every state asked for.
constexpr DataBrowserItemState kDataBrowserItemNoState = 0;
constexpr DataBrowserItemState kDataBrowserItemAnyState = 0xFFFFFFFF;
constexpr DataBrowserItemState kDataBrowserItemIsSelected = 1u << 0;
constexpr DataBrowserItemState kDataBrowserContainerIsOpen = 1u << 1;
// The parts of a cell: all of it, or only what it shows.
constexpr DataBrowserPropertyPart kDataBrowserPropertyEnclosingPart = 0;
constexpr DataBrowserPropertyPart kDataBrowserPropertyContentPart = FourCC("----");
constexpr DataBrowserTableViewColumnIndex kDataBrowserListViewAppendColumn = 0xFFFFFFFF;
constexpr DataBrowserPropertyType kDataBrowserTextType = FourCC("text");

struct DataBrowserPropertyDesc {
    DataBrowserPropertyID propertyID = 0;
    DataBrowserPropertyType propertyType = kDataBrowserTextType;
    UInt32 propertyFlags = 0;
};
struct DataBrowserListViewHeaderDesc {
    UInt16 minimumWidth = 0;
    UInt16 maximumWidth = 0;
    CFString titleString;  // UTF-8
};
struct DataBrowserListViewColumnDesc {
    DataBrowserPropertyDesc propertyDesc;
    DataBrowserListViewHeaderDesc headerBtnDesc;
};

// What a callback is asked to fill or may read about one item's property.
struct SDataBrowserItemData {
    DataBrowserItemID item = 0;
    DataBrowserPropertyID property = 0;
    long value = 0;
    long minimum = 0;
    long maximum = 0;
    bool boolean = false;
    std::string text;  // UTF-8
    MenuRef menu = nullptr;
};
using DataBrowserItemDataRef = SDataBrowserItemData*;

class CDataBrowser : public CControl {
public:
    using CControl::Init;
    bool Init(WindowRef window, const ControlID& id);

    virtual OptionBits GetAttributes() const;
    virtual bool ChangeAttributes(OptionBits set, OptionBits clear);
    // The items of the container (kDataBrowserNoItem: the top level) in row order that are
    // in `state`, with those they hold when `recurse`.
    virtual bool GetItems(std::vector<DataBrowserItemID>& items, DataBrowserItemState state,
                          DataBrowserItemID container, bool recurse) const;
    virtual UInt32 GetItemCount(DataBrowserItemState state, DataBrowserItemID container, bool recurse) const;
    // The items go to the end of the container; the pre-sort property only says by which
    // property the caller has already sorted them.
    virtual bool AddItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                          DataBrowserPropertyID preSortProperty);
    // A null list removes every item of the container.
    virtual bool RemoveItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                             DataBrowserPropertyID preSortProperty);
    virtual bool RemoveAllItems();
    // Draws the items' cells of the property (0: every property) again.
    virtual bool UpdateItems(UInt32 count, const DataBrowserItemID* items, DataBrowserItemID container,
                             DataBrowserPropertyID property, DataBrowserPropertyID preSortProperty);
    // Where the item's cell of the property is, in the browser's coordinates.
    virtual bool GetItemPartBounds(DataBrowserItemID item, DataBrowserPropertyID property,
                                   DataBrowserPropertyPart part, Rect& bounds) const;
    virtual UInt32 GetColumnCount() const;
    // The column shows the property of its description; `position` counts from 0, and
    // kDataBrowserListViewAppendColumn (or any position past the end) appends it.
    virtual bool AddColumn(DataBrowserListViewColumnDesc* column, DataBrowserTableViewColumnIndex position);
    virtual bool RemoveColumn(DataBrowserTableViewColumnID column);

    class CItemData {
    public:
        explicit CItemData(DataBrowserItemDataRef data) : mData(data) {}
        virtual bool IsValid() const { return mData != nullptr; }
        virtual DataBrowserItemID GetItemID() const { return IsValid() ? mData->item : 0; }
        virtual bool SetItemID(DataBrowserItemID id);
        virtual DataBrowserPropertyID GetProperty() const { return IsValid() ? mData->property : 0; }
        virtual long GetValue() const { return IsValid() ? mData->value : 0; }
        virtual bool SetValue(long value);
        virtual long GetMinValue() const { return IsValid() ? mData->minimum : 0; }
        virtual bool SetMinValue(long value);
        virtual long GetMaxValue() const { return IsValid() ? mData->maximum : 0; }
        virtual bool SetMaxValue(long value);
        // Texts in the system's bytes (Shift_JIS) or UTF-8.
        virtual bool GetText(std::string& sjis) const;
        virtual bool GetText(char* buffer, int size) const;
        virtual bool GetText(Str255 text) const;
        virtual CFString GetText() const { return IsValid() ? mData->text : CFString(); }
        virtual bool SetText(const char* sjis);
        virtual bool SetText(ConstStr255Param text);
        virtual bool SetText(const CFString& utf8);
        virtual MenuRef GetMenuHandle() const { return IsValid() ? mData->menu : nullptr; }
        virtual MenuRef SetMenuHandle(MenuRef menu);
        virtual bool GetBooleanValue() const { return IsValid() && mData->boolean; }
        virtual bool SetBooleanValue(bool value);

    private:
        DataBrowserItemDataRef mData;
    };

private:
    OptionBits mAttributes = 0;
};
