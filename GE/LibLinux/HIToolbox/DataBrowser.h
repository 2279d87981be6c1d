#pragma once
// A list of item ids shown by the toolkit's list view, and the wrapper of the record the
// list hands to an item-data callback.

#include "GE/LibLinux/HIToolbox/Control.h"
#include "GE/LibLinux/HIToolbox/Menu.h"

#include <string>
#include <vector>

using DataBrowserItemID = UInt32;
using DataBrowserPropertyID = UInt32;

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
    virtual bool GetItems(std::vector<DataBrowserItemID>& items) const;
    virtual UInt32 GetItemCount() const;
    virtual bool AddItems(UInt32 count, const DataBrowserItemID* items);
    // A null list removes every item.
    virtual bool RemoveItems(UInt32 count, const DataBrowserItemID* items);
    virtual bool RemoveAllItems();
    virtual bool UpdateItems(UInt32 count, const DataBrowserItemID* items);
    virtual UInt32 GetColumnCount() const;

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
