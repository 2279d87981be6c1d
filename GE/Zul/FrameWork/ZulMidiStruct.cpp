/*
 * Implements the MIDI root: 16 channel structs, each holding note, controller, controller-pair and
 * received values. Each value makes a pooled spec through CreateSpec, knows its channel through a
 * back pointer set by Relink, and sends itself through the output of its parent root.
 * ReceiveMessage decodes a channel message, updates the matching values directly and hands the
 * list of affected values to the buffer manager. Name lookup resolves names of the form struct
 * name, "ch[N]", then a value name.
 */
#include "GE/Zul/FrameWork/ZulMidiStruct.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>
#include <cstdio>

// ---- channel values ----

unsigned char CZulMidiChannelValue::GetChannel() const
{
    // An unlinked value reports channel 0.
    return mChannel != nullptr ? mChannel->mChannel : 0;
}

bool CZulMidiChannelValue::CreateSpec(CZulStruct* parent, const std::string& name, CZulValueSpec::EType type,
                                      std::int32_t lower, std::int32_t upper)
{
    // The parent is kept even when no buffer manager exists and the spec cannot be made.
    mParent = parent;
    if (sBufferManager == nullptr) {
        return false;
    }
    auto spec = std::make_unique<CZulValueSpec>();
    spec->mName = name;
    spec->mType = type;
    spec->mLower = lower;
    spec->mUpper = upper;
    spec->mDefault = 0;
    // Success rests on the pool returning a spec; Spec() is null otherwise.
    SetSpec(sBufferManager->ValueSpecs().Insert(spec));
    return Spec() != nullptr;
}

IZulMidiOut* CZulMidiChannelValue::FindMidiOut() const
{
    // Only a parent that is an IZulRootStruct supplies an output; otherwise every send of this
    // value returns false.
    const auto* root = dynamic_cast<const IZulRootStruct*>(mParent);
    return root != nullptr ? root->GetMidiOut() : nullptr;
}

void CZulMidiChannelValue::Dump(CZulTextOut& out) const
{
    out.Write("<value>\n");
    out.Indent(4);
    CZulValue::Dump(out);
    out.Indent(-4);
    out.Write("</value>\n");
}

bool CZulMidiNoteValue::Create(CZulStruct* parent)
{
    // The range is signed: a negative velocity stands for a note off whose release velocity is its
    // magnitude.
    return CreateSpec(parent, "note", CZulValueSpec::TypeIntegers, -127, 127);
}

void CZulMidiNoteValue::MoveToEnd(unsigned char note)
{
    // Keeps each note at most once, with the last changed at the end; e.g. order {60, 62} after
    // MoveToEnd(60) becomes {62, 60}.
    mOrder.erase(std::remove(mOrder.begin(), mOrder.end(), note), mOrder.end());
    mOrder.push_back(note);
}

void CZulMidiNoteValue::SetVelocity(unsigned char note, std::int32_t velocity)
{
    // Masking keeps the index in 0 to 127 for mNotes.
    note &= 0x7F;
    // mSent is not changed here.
    mNotes[note].mVelocity = velocity;
    MoveToEnd(note);
}

void CZulMidiNoteValue::SetIntegers(const std::vector<long>& values)
{
    // A list of any other length does not describe the 128 notes.
    if (values.size() != mNotes.size()) {
        return;
    }
    for (unsigned char note = 0; note < 128; ++note) {
        const std::int32_t velocity = static_cast<std::int32_t>(values[note]);
        SNote& entry = mNotes[note];
        if (entry.mVelocity == velocity) {
            entry.mSent = true;
        } else {
            MoveToEnd(note);
            entry.mSent = false;
            entry.mVelocity = velocity;
        }
    }
}

std::vector<long> CZulMidiNoteValue::GetIntegers() const
{
    std::vector<long> values;
    values.reserve(mNotes.size());
    for (const SNote& entry : mNotes) {
        values.push_back(entry.mVelocity);
    }
    return values;
}

bool CZulMidiNoteValue::SendMessageDirect()
{
    IZulMidiOut* out = FindMidiOut();
    if (out == nullptr) {
        return false;
    }
    for (unsigned char note = 0; note < 128; ++note) {
        SNote& entry = mNotes[note];
        if (entry.mSent) {
            continue;
        }
        // Zero or negative velocity sends note off with the negated velocity, e.g. -64 sends 0x80
        // with the channel, the note and 64, and 0 sends a note off with 0; 100 sends note on with
        // 100.
        if (entry.mVelocity < 1) {
            out->SendShortMessage(CZulShortMessage(0x80, GetChannel(), note, static_cast<unsigned char>(-entry.mVelocity & 0x7F)));
        } else {
            out->SendShortMessage(CZulShortMessage(0x90, GetChannel(), note, static_cast<unsigned char>(entry.mVelocity & 0x7F)));
        }
        // Each note is sent at most once per change, since it is marked sent right after its
        // message goes out.
        entry.mSent = true;
    }
    return true;
}

bool CZulMidiCcValue::Create(CZulStruct* parent)
{
    // Named after its controller number, e.g. "cc[7]"; mNumber must already be set by Relink.
    return CreateSpec(parent, FormatString("cc[%d]", mNumber), CZulValueSpec::TypeInt1x7, 0, 127);
}

void CZulMidiCcValue::Dump(CZulTextOut& out) const
{
    out.Write("<value>\n");
    out.Indent(4);
    CZulValue::Dump(out);
    out.Write("<ccId>%d<ccId>\n", mNumber);
    out.Write("<data>%d<data>\n", mValue);
    out.Indent(-4);
    out.Write("</value>\n");
}

bool CZulMidiCcValue::SendMessageDirect()
{
    IZulMidiOut* out = FindMidiOut();
    if (out == nullptr) {
        return false;
    }
    // Control change: 0xB0 with the channel, then the controller number and the value, each masked
    // to 7 bits.
    out->SendShortMessage(CZulShortMessage(0xB0, GetChannel(), mNumber & 0x7F, mValue & 0x7F));
    return true;
}

bool CZulMidiCc2Value::Create(CZulStruct* parent)
{
    // The name uses the MSB controller's number, which Relink sets to n for pair n, e.g. "cc2[1]".
    const int number = mMsb != nullptr ? mMsb->mNumber : 0;
    return CreateSpec(parent, FormatString("cc2[%d]", number), CZulValueSpec::TypeInt2x7, 0, 16383);
}

void CZulMidiCc2Value::SetIntegerDirect(long value)
{
    if (mMsb != nullptr && mLsb != nullptr) {
        // Splits a 14-bit value: 1000 gives MSB 7 (1000 >> 7) and LSB 104 (1000 & 0x7F).
        mMsb->SetIntegerDirect((value >> 7) & 0x7F);
        mLsb->SetIntegerDirect(value & 0x7F);
    }
}

long CZulMidiCc2Value::GetInteger() const
{
    // Inverse of the split: 7 * 128 + 104 = 1000; an unlinked pair reads 0.
    return mMsb != nullptr && mLsb != nullptr ? mMsb->GetInteger() * 128 + mLsb->GetInteger() : 0;
}

bool CZulMidiCc2Value::SendMessageDirect()
{
    // The MSB goes first; when it fails, the LSB is not sent.
    return mMsb != nullptr && mLsb != nullptr && mMsb->SendMessageDirect() && mLsb->SendMessageDirect();
}

bool CZulMidiReceivedValue::Create(CZulStruct* parent)
{
    // Holds no value; it exists to be reported as changed whenever a message arrives on the
    // channel.
    return CreateSpec(parent, "received", CZulValueSpec::TypeInt1x7, 0, 1);
}

// ---- channel ----

CZulMidiChannelStruct::CZulMidiChannelStruct(const CZulMidiChannelStruct& other)
    : mChannel(other.mChannel), mNote(other.mNote), mCc(other.mCc), mCc2(other.mCc2), mReceived(other.mReceived)
{
    // The copied values still point at the source's channel and controllers; Relink points them at
    // this struct's own members.
    Relink();
}

CZulMidiChannelStruct& CZulMidiChannelStruct::operator=(const CZulMidiChannelStruct& other)
{
    mChannel = other.mChannel;
    mNote = other.mNote;
    mCc = other.mCc;
    mCc2 = other.mCc2;
    mReceived = other.mReceived;
    Relink();
    return *this;
}

void CZulMidiChannelStruct::Relink()
{
    mNote.SetChannelStruct(this);
    for (unsigned n = 0; n < mCc.size(); ++n) {
        mCc[n].SetChannelStruct(this);
        // Controller value n always carries number n, so mCc[n] is controller n.
        mCc[n].mNumber = static_cast<unsigned char>(n);
    }
    for (unsigned n = 0; n < mCc2.size(); ++n) {
        mCc2[n].SetChannelStruct(this);
        // Pair n uses controller n as MSB and n + 32 as LSB, so n in 0 to 31 reaches indices up to
        // 63 of the 120.
        mCc2[n].SetCcValue(&mCc[n], &mCc[n + 32]);
    }
    mReceived.SetChannelStruct(this);
}

bool CZulMidiChannelStruct::Create(CZulStruct* parent)
{
    // Relink must come first: the pair values read their MSB's number to build their names.
    Relink();
    if (!mNote.Create(parent)) {
        return false;
    }
    for (CZulMidiCcValue& cc : mCc) {
        if (!cc.Create(parent)) {
            return false;
        }
    }
    for (CZulMidiCc2Value& cc2 : mCc2) {
        if (!cc2.Create(parent)) {
            return false;
        }
    }
    return mReceived.Create(parent);
}

void CZulMidiChannelStruct::Dump(CZulTextOut& out) const
{
    out.Write("<value>\n");
    out.Indent(4);
    mNote.Dump(out);
    for (const CZulMidiCcValue& cc : mCc) {
        cc.Dump(out);
    }
    for (const CZulMidiCc2Value& cc2 : mCc2) {
        cc2.Dump(out);
    }
    out.Indent(-4);
    out.Write("</value>\n");
}

// ---- MIDI struct ----

bool CZulMidiStruct::Create(CZulStruct*)
{
    for (int channel = 0; channel < kChannels; ++channel) {
        // The channel number is set before Create, so the values report it through GetChannel.
        mChannels[static_cast<std::size_t>(channel)].mChannel = static_cast<unsigned char>(channel);
        // This root is passed as the parent of every value, so their sends go through this
        // struct's output.
        if (!mChannels[static_cast<std::size_t>(channel)].Create(this)) {
            return false;
        }
    }
    return true;
}

void CZulMidiStruct::Dump(CZulTextOut& out) const
{
    out.Write("<midiStruct>\n");
    out.Indent(4);
    out.Write("<name>%s</name>\n", GetName().c_str());
    for (const CZulMidiChannelStruct& channel : mChannels) {
        channel.Dump(out);
    }
    out.Indent(-4);
    out.Write("</midiStruct>\n");
}

bool CZulMidiStruct::NameToStruct(const CZulName& name, CZulStruct*& found)
{
    // Only the exact struct name matches, since this root has no child structs.
    if (name != GetName()) {
        return false;
    }
    found = this;
    return true;
}

bool CZulMidiStruct::NameToValue(const CZulName& name, CZulValue*& value)
{
    CZulName relative;
    // The name must be this struct's name, a dot and at least one more component.
    if (!name.GetRelativeName(GetName(), relative) || relative.empty()) {
        return false;
    }
    const CZulName head = relative.GetSubName(0, 1);
    int channel = -1;
    char close = 0;
    // The head must be exactly canonical "ch[N]": "ch[3]" passes, "ch[03]" fails the reformatting
    // check, "ch[16]" fails the range check, and "ch[3" fails because the %c must read ']'.
    if (head.compare(0, 2, "ch") != 0 || std::sscanf(head.c_str(), "ch[%d%c", &channel, &close) != 2 || close != ']' ||
        head != FormatString("ch[%d]", channel) || channel < 0 || channel >= kChannels) {
        return false;
    }
    // The second component is compared in turn with the note, each controller, each pair and the
    // received value; the first match wins.
    const CZulName part = relative.GetSubName(1, 1);
    CZulMidiChannelStruct& ch = mChannels[static_cast<std::size_t>(channel)];
    if (part == ch.mNote.GetName()) {
        value = &ch.mNote;
        return true;
    }
    for (CZulMidiCcValue& cc : ch.mCc) {
        if (part == cc.GetName()) {
            value = &cc;
            return true;
        }
    }
    for (CZulMidiCc2Value& cc2 : ch.mCc2) {
        if (part == cc2.GetName()) {
            value = &cc2;
            return true;
        }
    }
    if (part == ch.mReceived.GetName()) {
        value = &ch.mReceived;
        return true;
    }
    return false;
}

std::unique_ptr<CZulStruct> CZulMidiStruct::Clone() const
{
    auto copy = std::make_unique<CZulMidiStruct>();
    // The copy shares the spec and the output with the source and takes over its modified flag.
    copy->mSpec = mSpec;
    copy->mMidiOut = mMidiOut;
    copy->mModified = mModified;
    // Channel assignment relinks every value to the copy's own channel structs.
    copy->mChannels = mChannels;
    // The copy's values belong to the copy.
    for (CZulMidiChannelStruct& channel : copy->mChannels) {
        // Recreating the specs makes the copy the parent of its values; the results are ignored.
        channel.mNote.Create(copy.get());
        for (CZulMidiCcValue& cc : channel.mCc) {
            cc.Create(copy.get());
        }
        for (CZulMidiCc2Value& cc2 : channel.mCc2) {
            cc2.Create(copy.get());
        }
        channel.mReceived.Create(copy.get());
    }
    return copy;
}

bool CZulMidiStruct::ReceiveMessage(const CZulShortMessage& message)
{
    unsigned char kind = 0;
    unsigned char channelNumber = 0;
    message.GetStatus(kind, channelNumber);
    // The low nibble chooses the channel, so the index stays in 0 to 15.
    CZulMidiChannelStruct& channel = mChannels[channelNumber & 0x0F];
    // Data bytes from outside index the note and controller arrays: keep them to 7 bits.
    const unsigned char first = message.Get1st() & 0x7F;
    const unsigned char second = message.Get2nd() & 0x7F;
    std::vector<CZulValue*> values;
    switch (kind) {
    // The velocity is stored as received; a note on with velocity 0 is stored as 0 and later sends
    // as a note off.
    case 0x90:
        channel.mNote.SetVelocity(first, second);
        values = {&channel.mNote, &channel.mReceived};
        break;
    case 0x80:
        channel.mNote.SetVelocity(first, -static_cast<std::int32_t>(second));
        values = {&channel.mNote, &channel.mReceived};
        break;
    case 0xB0:
        // Controllers 0 to 31 are MSBs: a new MSB clears its LSB at n + 32, so the pair changes
        // too; e.g. CC 7 with 100 sets cc[7] to 100, cc[39] to 0 and reads 12800 as cc2[7].
        if (first < 32) {
            channel.mCc[first].SetIntegerDirect(second);
            channel.mCc[first + 32u].SetIntegerDirect(0);
            values = {&channel.mCc[first], &channel.mCc[first + 32u], &channel.mCc2[first], &channel.mReceived};
        } else if (first < 64) {
            channel.mCc[first].SetIntegerDirect(second);
            values = {&channel.mCc[first], &channel.mCc2[first - 32u], &channel.mReceived};
        } else if (first < 120) {
            channel.mCc[first].SetIntegerDirect(second);
            values = {&channel.mCc[first], &channel.mReceived};
        } else {
            values = {&channel.mReceived};
        }
        break;
    case 0xA0:
    case 0xC0:
    case 0xD0:
    case 0xE0:
        values = {&channel.mReceived};
        break;
    // System messages (0xF0 and above) are not handled and return false.
    default:
        return false;
    }
    // False also when no buffer manager is installed, after the values have already been changed.
    return sBufferManager != nullptr && sBufferManager->ReceiveMessage(values);
}
