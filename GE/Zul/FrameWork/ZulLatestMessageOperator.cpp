/*
 * Mirrors the latest message of a MIDI output into a named string value as space-separated hex
 * bytes, padded with blanks to the value's size, and reports that text without the padding.
 */
#include "GE/Zul/FrameWork/ZulLatestMessageOperator.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"

bool CZulLatestMessageOperator::Create(const IZulMidiOut& out, const CZulName& name)
{
    mMidiOut = &out;
    mValue = CZulValueRef(name);
    return mValue.Associate();
}

void CZulLatestMessageOperator::Update(CZulBufferManager& manager)
{
    CZulValue* value = mValue.GetValue();
    if (mMidiOut == nullptr || value == nullptr) {
        return;
    }
    const std::vector<unsigned char> message = mMidiOut->GetLatestMessage();
    const std::size_t size = static_cast<std::size_t>(std::max<std::int32_t>(0, value->GetAddressRange().GetSize()));
    if (message.empty() || message.size() > 256) {
        return;
    }
    std::string text;
    for (unsigned char b : message) {
        text += FormatString("%02X ", b);
    }
    text.pop_back();
    // The two bytes F0 41 need 5 characters: a value of size 4 is left unchanged, while one of
    // size 8 gets "F0 41" plus three blanks.
    if (text.size() > size) {
        return;
    }
    text.resize(size, ' ');
    // Written and reported as modified only on change, so an unchanged message adds no modified
    // entry.
    if (text != value->GetString()) {
        value->SetStringDirect(text);
        manager.AddToModifiedValues(value);
    }
}

std::string CZulLatestMessageOperator::GetText() const
{
    const CZulValue* value = mValue.GetValue();
    if (value == nullptr) {
        return std::string();
    }
    std::string text = value->GetString();
    const std::string::size_type last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

void CZulLatestMessageOperators::Update(CZulBufferManager& manager)
{
    for (CZulLatestMessageOperator& op : *this) {
        op.Update(manager);
    }
}
