#include "GE/LibLinux/HIToolbox/DataBrowser.h"

#include "Platform/Ui/WidgetHandle.h"

#include <algorithm>
#include <cstring>

namespace UI = Platform::Ui;

bool CDataBrowser::Init(WindowRef window, const ControlID& id) { return CControl::Init(window, id, &kDataBrowserControlKind); }

OptionBits CDataBrowser::GetAttributes() const { return IsValid() ? mAttributes : 0; }

bool CDataBrowser::ChangeAttributes(OptionBits set, OptionBits clear) {
    if (!IsValid()) return false;
    mAttributes = (mAttributes | set) & ~clear;
    return true;
}

bool CDataBrowser::GetItems(std::vector<DataBrowserItemID>& items) const {
    if (!IsValid()) return false;
    items = UI::GetListItems(GetViewRef());
    return true;
}

UInt32 CDataBrowser::GetItemCount() const {
    return IsValid() ? static_cast<UInt32>(UI::GetListItems(GetViewRef()).size()) : 0;
}

bool CDataBrowser::AddItems(UInt32 count, const DataBrowserItemID* items) {
    if (!IsValid() || (count && !items)) return false;
    auto ids = UI::GetListItems(GetViewRef());
    ids.insert(ids.end(), items, items + count);
    UI::SetListItems(GetViewRef(), ids);
    return true;
}

bool CDataBrowser::RemoveItems(UInt32 count, const DataBrowserItemID* items) {
    if (!IsValid()) return false;
    std::vector<DataBrowserItemID> ids;
    if (items) {
        ids = UI::GetListItems(GetViewRef());
        for (UInt32 i = 0; i < count; ++i) ids.erase(std::remove(ids.begin(), ids.end(), items[i]), ids.end());
    }
    UI::SetListItems(GetViewRef(), ids);
    return true;
}

bool CDataBrowser::RemoveAllItems() { return RemoveItems(0, nullptr); }

bool CDataBrowser::UpdateItems(UInt32, const DataBrowserItemID*) {
    if (!IsValid()) return false;
    UI::QueueDraw(GetViewRef(), nullptr);
    return true;
}

UInt32 CDataBrowser::GetColumnCount() const { return IsValid() ? 1 : 0; }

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
    const std::size_t n = std::min<std::size_t>(sjis.size(), std::size_t(size - 1));
    std::memcpy(buffer, sjis.data(), n);
    buffer[n] = 0;
    return n == sjis.size();
}

bool CDataBrowser::CItemData::GetText(Str255 text) const {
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
    MenuRef before = mData->menu;
    mData->menu = menu;
    return before;
}
