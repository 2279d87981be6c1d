/*
 * Turns a MIDI input's or output's script element definitions into settings, resolves the names in
 * those settings into structs and outputs, and routes MIDI bytes between them.
 * ConvertFromElementDefs must run before Create, because Create looks up the root struct, MIDI
 * struct and output names that conversion stored. An output records each message it sends as its
 * latest message and hands it to its device only when one is bound. An input sorts received bytes
 * into parameter messages for its root structs, universal SysEx and short messages for its MIDI
 * struct, and requests for its request handler. It then forwards the messages it accepted, and
 * realtime bytes, to its linked output's device.
 */
#include "GE/Zul/FrameWork/ZulMidi.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulMidiRequester.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>
#include <cstdarg>

// ---- common part ----

IZulBufferManager* CZulMidi::GetBufferManager()
{
    // Null when no MIDI manager exists yet; Create treats a null buffer manager the same as a
    // failed name lookup.
    CZulMidiManager* manager = MidiManager();
    return manager != nullptr ? manager->GetBufferManager() : nullptr;
}

CZulTextOut* CZulMidi::GetMonitorOut()
{
    CZulMidiManager* manager = MidiManager();
    return manager != nullptr ? manager->GetMonitorOut() : nullptr;
}

void CZulMidi::Report(const char* format, ...) const
{
    // Text is dropped when there is no monitor output, so a report never fails.
    CZulTextOut* out = GetMonitorOut();
    if (out == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    out->Write(text);
}

bool CZulMidi::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // Each tag handled here is erased from the list and the rest stay, so a derived class can take
    // its own tags and the manager can reject what is left. Tags are read in list order, so a
    // report raised by "modelID" or "addressSize" shows the name only if "name" came earlier. A
    // repeated "name" or "midiStructRef" keeps the last value, while each "rootStructRef" or
    // "rootStruct" adds one more name. On failure the list is left partly consumed.
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& tag = it->mName;
        const std::string& content = it->mContent;
        if (tag == "name") {
            mName = content;
        } else if (tag == "modelID") {
            std::vector<unsigned char> bytes;
            // A byte of 0x80 or above cannot travel inside a SysEx message.
            if (!ParseString(content, bytes) ||
                std::any_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b >= 0x80; })) {
                Report("MIDI %s modelID is invalid. : %s\n", mName.c_str(), content.c_str());
                return false;
            }
            mModelId = bytes;
        } else if (tag == "rootStructRef" || tag == "rootStruct") {
            mRootStructNames.emplace_back(content);
        } else if (tag == "midiStructRef") {
            mMidiStructName = content;
        } else if (tag == "addressSize") {
            long size = 0;
            if (!ParseString(content, size)) {
                Report("MIDI %s addressSize is invalid. : %s\n", mName.c_str(), content.c_str());
                return false;
            }
            // For example "4" is kept, while "0" or "5" is reported and rejected; the value is
            // later passed as the size to GetNibbledAddress and ParseMessage.
            if (size < 1 || size > 4) {
                Report("MIDI %s addressSize must be 1 through 4.\n", mName.c_str());
                return false;
            }
            mAddressSize = static_cast<std::int32_t>(size);
        } else {
            // Unknown tags are skipped without erasing, which leaves them for the caller.
            ++it;
            continue;
        }
        // erase returns the element after the removed one, so the loop continues from a valid
        // iterator.
        it = elements.erase(it);
    }
    return true;
}

void CZulMidi::Dump(CZulTextOut& out) const
{
    // Ids print in decimal and the model id as hex bytes each followed by a space, e.g. a model id
    // of 00 41 gives "modelId=00 41 , ".
    std::string text = mName + ", ";
    text += FormatString("venderId=%d, ", mManufacturerId);
    text += FormatString("deviceId=%d, ", mDeviceId);
    text += "modelId=";
    for (unsigned char b : mModelId) {
        text += FormatString("%02X ", b);
    }
    text += ", ";
    text += FormatString("addressSize=%d\n", mAddressSize);
    out.Write(text);
}

template <class TMidi>
void TZulMidiList<TMidi>::Dump(CZulTextOut& out) const
{
    // Each element's own Dump indents again, so list entries end up eight columns deeper than the
    // caller's level.
    out.Indent(4);
    for (const TMidi& m : *this) {
        m.Dump(out);
    }
    out.Indent(-4);
}

// Explicit instantiation is needed because the template's Dump is defined only in this file.
template class TZulMidiList<CZulMidiIn>;
template class TZulMidiList<CZulMidiOut>;

CZulMidiIns& MidiIns()
{
    // Needs a current MIDI manager, since the pointer is used without a null check; the same holds
    // for the other list accessors below.
    return MidiManager()->mMidiIns;
}

std::vector<CZulMidiIn*> FindLinkedMidiIns(const IZulRootStruct* root)
{
    // Matches by pointer against each input's resolved root structs, so an input whose Create has
    // not run yet is never found.
    std::vector<CZulMidiIn*> ins;
    if (root == nullptr || MidiManager() == nullptr) {
        return ins;
    }
    for (CZulMidiIn& in : MidiIns()) {
        const auto& roots = in.GetRootStructs();
        if (std::find(roots.begin(), roots.end(), root) != roots.end()) {
            ins.push_back(&in);
        }
    }
    return ins;
}

CZulMidiOuts& MidiOuts()
{
    return MidiManager()->mMidiOuts;
}

CZulMidiInDevices& MidiInDevices()
{
    return MidiManager()->mMidiInDevices;
}

CZulMidiOutDevices& MidiOutDevices()
{
    return MidiManager()->mMidiOutDevices;
}

// ---- devices ----

std::vector<CZulMidiOut*> CZulMidiOutDevice::FindLinkedMidiOut() const
{
    // Collects every output whose bound device is this one, in list order; the result is empty
    // when there is no manager.
    std::vector<CZulMidiOut*> outs;
    if (MidiManager() == nullptr) {
        return outs;
    }
    for (CZulMidiOut& out : MidiOuts()) {
        if (out.GetDevice() == this) {
            outs.push_back(&out);
        }
    }
    return outs;
}

void CZulMidiInDevice::ReceiveMessage(const std::vector<unsigned char>& bytes)
{
    // Each input listed on this device gets the same bytes, in list order.
    for (CZulMidiIn* in : mMidiIns) {
        in->ReceiveMessage(bytes);
    }
}

bool CZulMidiInDevice::IsReceivable(unsigned char status)
{
    // Status bytes up to F0, plus the SysEx end F7, pass; every other byte from F1 through FF is
    // refused. For example, 90 and F0 give true, while F8 and F2 give false.
    return !(status >= 0xF1 && status != 0xF7);
}

// ---- output ----

bool CZulMidiOut::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // The shared tags go first, so a failure there stops before the output's own tag is looked at.
    if (!CZulMidi::ConvertFromElementDefs(elements)) {
        return false;
    }
    std::string content;
    if (TakeElement(elements, "midiMessageValueRef", content)) {
        mLatestMessageValueName = content;
    }
    return true;
}

bool CZulMidiOut::Create()
{
    // Each named root struct must resolve and must not already carry an output. So two outputs
    // claiming one root fail, and so does a second Create on the same output, since its roots
    // already point here. The MIDI struct is bound without that check, and the first failure
    // returns with the earlier roots left bound.
    IZulBufferManager* buffers = GetBufferManager();
    for (const CZulName& name : mRootStructNames) {
        IZulRootStruct* root = nullptr;
        if (buffers == nullptr || !buffers->NameToStruct(name, root)) {
            Report("Unable to convert root struct name %s to struct.\n", name.c_str());
            return false;
        }
        if (root->GetMidiOut() != nullptr) {
            Report("Unable to associate root struct %s to plural MIDI outputs.\n", name.c_str());
            return false;
        }
        root->SetMidiOut(this);
    }
    if (!mMidiStructName.empty()) {
        IZulRootStruct* root = nullptr;
        if (buffers == nullptr || !buffers->NameToStruct(CZulName(mMidiStructName), root)) {
            Report("Unable to convert MIDI struct name %s to struct.\n", mMidiStructName.c_str());
            return false;
        }
        root->SetMidiOut(this);
    }
    if (!mLatestMessageValueName.empty()) {
        // The operator is given this output and the value name, and shows what GetLatestMessage
        // returns.
        if (buffers == nullptr || !buffers->CreateLatestMessageOperator(*this, CZulName(mLatestMessageValueName))) {
            Report("Unable to create MIDI message value operator %s.\n", mLatestMessageValueName.c_str());
            return false;
        }
    }
    return true;
}

void CZulMidiOut::Dump(CZulTextOut& out) const
{
    out.Indent(4);
    CZulMidi::Dump(out);
    out.Indent(-4);
}

void CZulMidiOut::Send(const std::vector<unsigned char>& bytes)
{
    // The message is stored even when no device is bound, so GetLatestMessage reflects the last
    // send either way.
    if (mDevice != nullptr) {
        mDevice->SendMessage(bytes);
    }
    mLatestMessage = bytes;
}

void CZulMidiOut::SendShortMessage(const CZulShortMessage& message)
{
    Send(message.GetMessage());
}

void CZulMidiOut::SendLongMessage(const CZulLongMessage& message)
{
    Send(message.GetMessage());
}

void CZulMidiOut::SendCorvanMessage(const CZulCorvanMessage& message)
{
    Send(message.GetMessage());
}

void CZulMidiOut::SendCorvanDt1Message(const CZulAddress& address, const std::vector<unsigned char>& data)
{
    // Each Set shifts the offsets of later fields, so fields may be set in any order. The checksum
    // must come last, because it sums the address and data already in place. The address becomes
    // mAddressSize bytes.
    CZulCorvanMessage message;
    message.SetVenderId(mManufacturerId);
    message.Set(CZulCorvanMessage::FieldDevice, {mDeviceId});
    message.Set(CZulCorvanMessage::FieldModel, mModelId);
    message.Set(CZulCorvanMessage::FieldCommand, CZulCorvanMessage::sCommandDt1);
    message.Set(CZulCorvanMessage::FieldAddress, address.GetNibbledAddress(mAddressSize));
    message.Set(CZulCorvanMessage::FieldData, data);
    message.SetCheckSum();
    SendCorvanMessage(message);
}

void CZulMidiOut::SendCorvanRq1Message(const CZulAddress& address, long size)
{
    // The requested size is encoded like an address of the same width and placed in the data
    // field, so the checksum covers both the address and the size.
    CZulCorvanMessage message;
    message.SetVenderId(mManufacturerId);
    message.Set(CZulCorvanMessage::FieldDevice, {mDeviceId});
    message.Set(CZulCorvanMessage::FieldModel, mModelId);
    message.Set(CZulCorvanMessage::FieldCommand, CZulCorvanMessage::sCommandRq1);
    message.Set(CZulCorvanMessage::FieldAddress, address.GetNibbledAddress(mAddressSize));
    message.Set(CZulCorvanMessage::FieldData, CZulAddress(static_cast<std::int32_t>(size)).GetNibbledAddress(mAddressSize));
    message.SetCheckSum();
    SendCorvanMessage(message);
}

// ---- input ----

bool CZulMidiIn::ConvertFromElementDefs(CZulElementDefs& elements)
{
    // As for outputs, the base tags go first, then the optional name of the output used for
    // pass-through.
    if (!CZulMidi::ConvertFromElementDefs(elements)) {
        return false;
    }
    std::string content;
    if (TakeElement(elements, "midiOutRef", content)) {
        mMidiOutName = content;
    }
    return true;
}

bool CZulMidiIn::Create()
{
    // mRootStructs is cleared first so a repeated Create does not add duplicates. The output name
    // is looked up among outputs that only need to be converted, not created, and the first output
    // with that name wins. The first failure returns with the root list filled only up to that
    // point.
    IZulBufferManager* buffers = GetBufferManager();
    mRootStructs.clear();
    for (const CZulName& name : mRootStructNames) {
        IZulRootStruct* root = nullptr;
        if (buffers == nullptr || !buffers->NameToStruct(name, root)) {
            Report("Unable to convert root struct name %s to struct.\n", name.c_str());
            return false;
        }
        mRootStructs.push_back(root);
    }
    if (!mMidiStructName.empty()) {
        IZulMidiStruct* midi = nullptr;
        if (buffers == nullptr || !buffers->NameToStruct(CZulName(mMidiStructName), midi)) {
            Report("Unable to convert MIDI struct name %s to struct.\n", mMidiStructName.c_str());
            return false;
        }
        mMidiStruct = midi;
    }
    if (!mMidiOutName.empty()) {
        mMidiOut = MidiManager() != nullptr ? MidiOuts().Find(mMidiOutName) : nullptr;
        if (mMidiOut == nullptr) {
            Report("Unable to convert MIDI output name %s to MIDI output.\n", mMidiOutName.c_str());
            return false;
        }
    }
    return true;
}

void CZulMidiIn::Dump(CZulTextOut& out) const
{
    out.Indent(4);
    CZulMidi::Dump(out);
    out.Indent(-4);
}

void CZulMidiIn::Refresh()
{
    // Acts on the whole buffer manager rather than on this input's structs alone, and is called
    // once for every struct that accepts a message.
    if (IZulBufferManager* buffers = GetBufferManager()) {
        buffers->UpdateView();
        buffers->ClearModifiedValues();
    }
}

void CZulMidiIn::PassThrough(const std::vector<unsigned char>& bytes) const
{
    // Forwards straight to the device instead of through Send, so the output's latest message
    // stays unchanged; nothing happens without a linked output or device.
    if (mMidiOut != nullptr && mMidiOut->GetDevice() != nullptr) {
        mMidiOut->GetDevice()->SendMessage(bytes);
    }
}

void CZulMidiIn::ReceiveMessage(const std::vector<unsigned char>& bytes)
{
    if (bytes.empty()) {
        return;
    }
    const unsigned char first = bytes[0];
    // Only SysEx under the fixed maker id takes this branch. Under any other id the bytes fall to
    // the general SysEx branch below, where anything but 7E or 7F is dropped.
    if (first == 0xF0 && bytes.size() >= 2 && bytes[1] == kManufacturerId) {
        CZulCorvanMessage message;
        // A successful parse guarantees at least six bytes, so bytes[2] is the device byte. A
        // manufacturer, model or device mismatch drops the message without pass-through.
        if (!message.ParseMessage(bytes, mAddressSize) || bytes[1] != mManufacturerId ||
            message.Get(CZulCorvanMessage::FieldModel) != mModelId || bytes[2] != mDeviceId) {
            return;
        }
        const std::vector<unsigned char> command = message.Get(CZulCorvanMessage::FieldCommand);
        // Data requests go only to the request handler, with no checksum check and no
        // pass-through.
        if (command == CZulCorvanMessage::sCommandRq1) {
            if (mRequestHandler != nullptr) {
                mRequestHandler->ReceiveMessage(message);
            }
            return;
        }
        // Any other command, or a DT1 whose stored checksum differs from the recomputed one, is
        // dropped.
        if (command != CZulCorvanMessage::sCommandDt1 || message.GetCheckSum() != message.CheckSum()) {
            return;
        }
        // Every root struct is offered the message, and each one that accepts it triggers its own
        // Refresh.
        for (IZulRootStruct* root : mRootStructs) {
            if (root->ReceiveMessage(message)) {
                Refresh();
            }
        }
        if (mRequester != nullptr) {
            mRequester->ReceiveMessage(message);
        }
        PassThrough(bytes);
        return;
    }
    if (first == 0xF0) {
        CZulLongMessage message;
        if (!message.SetMessage(bytes)) {
            return;
        }
        // A universal non-realtime identity request (7E, any device byte, then 06 01) goes only to
        // the request handler.
        if (bytes[1] == 0x7E && bytes.size() > 4 && bytes[3] == 0x06 && bytes[4] == 0x01) {
            if (mRequestHandler != nullptr) {
                mRequestHandler->ReceiveMessage(message);
            }
            return;
        }
        // Other makers' SysEx is dropped here, so it is not passed through either.
        if (bytes[1] != 0x7E && bytes[1] != 0x7F) {
            return;
        }
        if (mMidiStruct != nullptr && mMidiStruct->ReceiveMessage(message)) {
            Refresh();
        }
        if (mRequester != nullptr) {
            mRequester->ReceiveMessage(message);
        }
        PassThrough(bytes);
        return;
    }
    // Channel and system common messages, including a lone F7, go to the MIDI struct. Realtime
    // bytes F8 and above skip it but still reach PassThrough.
    if (first < 0xF8) {
        const CZulShortMessage message(bytes);
        if (mMidiStruct != nullptr && mMidiStruct->ReceiveMessage(message)) {
            Refresh();
        }
        if (mRequester != nullptr) {
            mRequester->ReceiveMessage(message);
        }
    }
    PassThrough(bytes);
}

CZulMidiInDevice* CZulMidiIn::FindLinkedMidiInDevice() const
{
    // Returns the first device whose input list holds this input, or null.
    if (MidiManager() == nullptr) {
        return nullptr;
    }
    for (const auto& device : MidiInDevices()) {
        if (std::find(device->mMidiIns.begin(), device->mMidiIns.end(), this) != device->mMidiIns.end()) {
            return device.get();
        }
    }
    return nullptr;
}

void CZulMidiIn::ProcessQueue()
{
    // Without a linked device nothing is processed.
    if (CZulMidiInDevice* device = FindLinkedMidiInDevice()) {
        device->ProcessQueue();
    }
}
