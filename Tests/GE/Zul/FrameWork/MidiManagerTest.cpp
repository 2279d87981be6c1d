// SysEx and short messages, MIDI inputs and outputs built from the script, the latest-message
// display and the requester's reply matching.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulMidiMessage.h"
#include "GE/Zul/FrameWork/ZulMidiRequester.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The checksum rule computed apart from the message classes.
unsigned char ExpectedCheckSum(const Bytes& address, const Bytes& data)
{
    // The address and data bytes are summed, and the checksum is the negated sum's low 7 bits. For
    // address 10 00 00 00 and data 01 02 the sum is 0x13, and (0 - 0x13) & 0x7F is 0x6D.
    int sum = 0;
    for (unsigned char b : address) {
        sum += b;
    }
    for (unsigned char b : data) {
        sum += b;
    }
    return static_cast<unsigned char>((0 - sum) & 0x7F);
}

// A Disp struct holding a 40-byte text (size 28) and a 4-byte text at offset 28, under root ds at
// 20 00 00 00. It gives each MIDI output a text value to show its latest message in.
const char kDisplayTypes[] =
    "<structType><type>Disp</type><name>disp</name><address>00 00 00 00</address>"
    "<value><type>string</type><name>text</name><size>28</size><default></default></value>"
    "<value><type>string</type><name>small</name><address>00 28</address><size>04</size><default></default></value>"
    "</structType>"
    "<structType><type>DRoot</type><name>ds</name><address>20 00 00 00</address><struct><type>Disp</type></struct></structType>"
    "<struct><type>DRoot</type></struct>";

struct CMidiFramework : CTestFramework {
    // Installs the MIDI manager before any Build, so the script's midiIn and midiOut tags are
    // understood. Midi() casts the framework's manager back to its concrete type.
    CMidiFramework() { InstallZulMidi(*mZul); }
    CZulMidiManager& Midi() { return *dynamic_cast<CZulMidiManager*>(mZul->GetMidiManager()); }
};

class CRecordingDevice : public CZulMidiOutDevice {
public:
    // Records each message sent to it, so a test can check what an output forwarded.
    void SendMessage(const Bytes& bytes) override { mSent.push_back(bytes); }
    std::vector<Bytes> mSent;
};

} // namespace

TEST(ZulMidiMessage, Dt1AndRq1FollowTheChecksumRule)
{
    struct Case {
        std::int32_t mAddressSize;
        std::int32_t mAddress;
        Bytes mData;
    };
    // The cases cover address widths 1 through 4, empty data, a 28-bit address of 0x0F7F7F7F and
    // 200 data bytes.
    const Case cases[] = {
        {4, 0x10 << 21, {0x01, 0x02}},
        {4, 0x7F7F7F7F & 0x0FFFFFFF, {0x7F, 0x7F, 0x7F}},
        {4, 0, {}},
        {2, 0x0123, {0x40}},
        {1, 0x05, {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70}},
        {3, 0x1FFFFF, Bytes(200, 0x7F)},
    };
    CZulMidiOut out;
    for (const Case& c : cases) {
        out.mAddressSize = c.mAddressSize;
        out.mModelId = {0x00, 0x42};
        const CZulAddress address(c.mAddress);
        const Bytes addressBytes = address.GetNibbledAddress(c.mAddressSize);
        out.SendCorvanDt1Message(address, c.mData);
        // The expected layout is F0, the manufacturer id, device 0x10, the model, command 0x12,
        // the address bytes, the data, the checksum and F7.
        Bytes expected{0xF0, CZulMidi::kManufacturerId, 0x10, 0x00, 0x42, 0x12};
        expected.insert(expected.end(), addressBytes.begin(), addressBytes.end());
        expected.insert(expected.end(), c.mData.begin(), c.mData.end());
        expected.push_back(ExpectedCheckSum(addressBytes, c.mData));
        expected.push_back(0xF7);
        EXPECT_EQ(out.GetLatestMessage(), expected) << c.mAddress;

        // An RQ1 carries the size encoded like an address.
        const long size = static_cast<long>(c.mData.size()) + 1;
        out.SendCorvanRq1Message(address, size);
        const Bytes sizeBytes = CZulAddress(static_cast<std::int32_t>(size)).GetNibbledAddress(c.mAddressSize);
        Bytes rq1{0xF0, CZulMidi::kManufacturerId, 0x10, 0x00, 0x42, 0x11};
        rq1.insert(rq1.end(), addressBytes.begin(), addressBytes.end());
        rq1.insert(rq1.end(), sizeBytes.begin(), sizeBytes.end());
        rq1.push_back(ExpectedCheckSum(addressBytes, sizeBytes));
        rq1.push_back(0xF7);
        EXPECT_EQ(out.GetLatestMessage(), rq1) << c.mAddress;
    }

    // The worked examples: a DT1 of 10 00 00 00 / 01 02 carries 6D; an RQ1 of 00 00 01 00
    // for 0x40 bytes carries 3F.
    out.mModelId.clear();
    out.mAddressSize = 4;
    out.SendCorvanDt1Message(CZulAddress(0x10 << 21), {0x01, 0x02});
    EXPECT_EQ(out.GetLatestMessage(),
              (Bytes{0xF0, CZulMidi::kManufacturerId, 0x10, 0x12, 0x10, 0, 0, 0, 0x01, 0x02, 0x6D, 0xF7}));
    // Address 0x80 nibbles to 00 00 01 00 and size 0x40 to 00 00 00 40. The sum is 0x41, and (0 -
    // 0x41) & 0x7F gives the checksum 0x3F.
    out.SendCorvanRq1Message(CZulAddress(0x80), 0x40);
    EXPECT_EQ(out.GetLatestMessage(),
              (Bytes{0xF0, CZulMidi::kManufacturerId, 0x10, 0x11, 0, 0, 0x01, 0, 0, 0, 0, 0x40, 0x3F, 0xF7}));
}

TEST(ZulMidiMessage, FieldsMoveWithInsertedBytesAndParsingFindsThem)
{
    CZulCorvanMessage message;
    // An empty message is 6 bytes long, and both checksum readings give 0xFF.
    EXPECT_EQ(message.GetMessage().size(), 6u);
    EXPECT_EQ(message.CheckSum(), 0xFF);
    EXPECT_EQ(message.GetCheckSum(), 0xFF);
    message.Set(CZulCorvanMessage::FieldAddress, {1, 2, 3, 4});
    // With a 4-byte address and no data, the data and checksum fields share offset 9.
    EXPECT_EQ(message.GetOffset(CZulCorvanMessage::FieldData), 9);
    EXPECT_EQ(message.GetOffset(CZulCorvanMessage::FieldCheckSum), 9);
    message.SetCheckSum();
    EXPECT_EQ(message.GetCheckSum(), ExpectedCheckSum({1, 2, 3, 4}, {}));

    // A model of two zero bytes and a non-zero third shifts every later field.
    CZulCorvanMessage parsed;
    // The checksum byte 0x6B is (0 - (0x10 + 0x05)) & 0x7F. The model runs through the first
    // non-zero byte, 0x42.
    const Bytes bytes{0xF0, 0x7D, 0x10, 0x00, 0x00, 0x42, 0x12, 0x10, 0x00, 0x00, 0x00, 0x05, 0x6B, 0xF7};
    ASSERT_TRUE(parsed.ParseMessage(bytes, 4));
    EXPECT_EQ(parsed.Get(CZulCorvanMessage::FieldModel), (Bytes{0, 0, 0x42}));
    EXPECT_EQ(parsed.Get(CZulCorvanMessage::FieldCommand), CZulCorvanMessage::sCommandDt1);
    EXPECT_EQ(parsed.Get(CZulCorvanMessage::FieldAddress), (Bytes{0x10, 0, 0, 0}));
    EXPECT_EQ(parsed.Get(CZulCorvanMessage::FieldData), (Bytes{0x05}));
    EXPECT_EQ(parsed.GetCheckSum(), parsed.CheckSum());

    struct Refused {
        Bytes mBytes;
        std::int32_t mAddressSize;
    };
    const Refused refused[] = {
        {{0xF0, 0xF7}, 0},                               // too short to be SysEx
        {{0xF0, 0x7D, 0x80, 0x10, 0x12, 0xF7}, 0},       // a status byte inside
        {{0xF0, 0x7D, 0x10, 0x00, 0x00, 0x00, 0xF7}, 0}, // model without a non-zero byte
        {{0xF0, 0x7D, 0x10, 0x42, 0x12, 0x01, 0x7F, 0xF7}, 4}, // address does not fit
    };
    for (const Refused& r : refused) {
        CZulCorvanMessage m;
        EXPECT_FALSE(m.ParseMessage(r.mBytes, r.mAddressSize));
        // A refused parse leaves the message at its empty 6 bytes.
        EXPECT_EQ(m.GetMessage().size(), 6u);
    }
    CZulLongMessage longMessage;
    EXPECT_FALSE(longMessage.SetMessage({0xF0, 0x01, 0x90, 0xF7}));
    // The status byte 0x90 inside the SysEx is refused, and the message is left as F0 00 F7.
    EXPECT_EQ(longMessage.GetMessage(), (Bytes{0xF0, 0x00, 0xF7}));
}

TEST(ZulMidiMessage, ShortMessagesPackAndUnpack)
{
    struct Case {
        std::uint32_t mWord;
        Bytes mWire;
    };
    // The word holds the status in its low byte: 0x00644093 is 93 40 64 on the wire. F8 takes one
    // byte, F3 two and F2 three, and a zero word gives no bytes.
    const Case cases[] = {
        {0x00644093, {0x93, 0x40, 0x64}}, {0x000005C3, {0xC3, 0x05}}, {0x000000F8, {0xF8}},
        {0x00000000, {}},                 {0x00017FF2, {0xF2, 0x7F, 0x01}}, {0x000002F3, {0xF3, 0x02}},
    };
    for (const Case& c : cases) {
        CZulShortMessage m;
        // SetMessageData takes the word with its byte order reversed.
        m.SetMessageData(ReverseByte(c.mWord));
        EXPECT_EQ(m.GetWord(), c.mWord);
        EXPECT_EQ(m.GetMessage(), c.mWire);
        EXPECT_EQ(CZulShortMessage(c.mWire).GetWord(), c.mWord);
    }
    unsigned char status = 0;
    unsigned char channel = 9;
    // A channel status is split into 0x90 and channel 3.
    CZulShortMessage(0x93, 0, 0).GetStatus(status, channel);
    EXPECT_EQ(status, 0x90);
    EXPECT_EQ(channel, 3);
    channel = 9;
    // A system status such as F2 leaves the channel untouched, so the 9 set before survives.
    CZulShortMessage(0xF2, 0, 0).GetStatus(status, channel);
    EXPECT_EQ(status, 0xF2);
    EXPECT_EQ(channel, 9);
    // Message data puts the status in the top byte: 92 3C 64 00.
    EXPECT_EQ(CZulShortMessage(0x90, 2, 60, 100).GetMessageData(), 0x923C6400u);
}

TEST(ZulMidiMessage, DumpsLineUpDataUnderTheHeader)
{
    CZulCorvanMessage m;
    m.Set(CZulCorvanMessage::FieldAddress, {0x10, 0x00, 0x00, 0x05});
    m.Set(CZulCorvanMessage::FieldData, Bytes(12, 0x01));
    CRecordingOut out;
    m.Dump(out);
    const std::string header = "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F\n";
    std::string data;
    // Data is indented 15 spaces, five 3-character cells, so it starts under +5. Offsets 5 through
    // F hold 11 bytes, so the line breaks after the eleventh (i == 10).
    for (int i = 0; i < 12; ++i) {
        data += "01 ";
        if (i == 10) {
            data += "\n";
        }
    }
    EXPECT_EQ(out.mText, header + "10 00 00 05 \n" + std::string(15, ' ') + data + "\n");
}

TEST(ZulMidiManager, BuildsOutputsThatShowTheirLatestMessage)
{
    CMidiFramework framework;
    // Output "out" sends for root vs and shows its latest message in ds.disp.text. Output "small"
    // sends for root ds and shows in ds.disp.small.
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml") + kDisplayTypes +
                                "<midiOut><name>out</name><rootStructRef>vs</rootStructRef>"
                                "<midiMessageValueRef>ds.disp.text</midiMessageValueRef></midiOut>"
                                "<midiOut><name>small</name><rootStructRef>ds</rootStructRef>"
                                "<midiMessageValueRef>ds.disp.small</midiMessageValueRef></midiOut>"))
        << framework.mMonitor;
    EXPECT_EQ(MidiManager(), &framework.Midi());
    ASSERT_EQ(MidiOuts().size(), 2u);
    CZulBufferManager& buffers = framework.mZul->mBufferManager;
    CZulValue* tempo = framework.Value("vs.common.tempo");
    buffers.ModifyValueInteger(tempo, 5);
    // Sending the modified tempo produces one DT1 through "out".
    buffers.SendMessage();
    // F0 7D 10 12, the tempo's four address bytes, 05, checksum, F7: 11 bytes, 32 characters.
    const Bytes sent = MidiOuts()[0].GetLatestMessage();
    ASSERT_EQ(sent.size(), 11u);
    std::string text;
    for (unsigned char b : sent) {
        text += FormatString("%02X ", b);
    }
    text.pop_back();
    // The display holds the hex bytes separated by spaces, 32 characters, padded with 8 spaces to
    // the value's 40.
    EXPECT_EQ(framework.Value("ds.disp.text")->GetString(), text + std::string(40 - text.size(), ' '));
    const auto& modified = buffers.GetModifiedValues();
    // The display value is marked modified exactly once.
    EXPECT_EQ(std::count(modified.begin(), modified.end(), framework.Value("ds.disp.text")), 1);
    buffers.ClearModifiedValues();
    // The same message again changes nothing, so the display is not marked again.
    buffers.SendMessage();
    EXPECT_TRUE(buffers.GetModifiedValues().empty());
    // A message longer than the small display leaves it as it was.
    buffers.ModifyValueString(framework.Value("ds.disp.small"), "abcd");
    buffers.SendMessage();
    // Changing ds.disp.small sends a DT1 through "small". Its hex text is longer than 4
    // characters, so the value keeps "abcd".
    EXPECT_EQ(framework.Value("ds.disp.small")->GetString(), "abcd");

    // Initialize empties both the outputs and their definitions.
    framework.mZul->Initialize();
    EXPECT_TRUE(framework.Midi().mMidiOuts.empty());
    EXPECT_TRUE(framework.Midi().mMidiOutDefs.empty());
}

TEST(ZulMidiManager, ScriptFaultsAreReported)
{
    struct Case {
        const char* mMidi;
        const char* mMonitor;
    };
    const Case cases[] = {
        {"<midiOut><name>out1</name><foo>1</foo></midiOut>", "Midi out1 unknown tags. : foo, \n"},
        {"<midiOut><name>o</name><addressSize>0</addressSize></midiOut>", "MIDI o addressSize must be 1 through 4.\n"},
        {"<midiOut><name>o</name><addressSize>5</addressSize></midiOut>", "MIDI o addressSize must be 1 through 4.\n"},
        {"<midiOut><name>o</name><addressSize>x</addressSize></midiOut>", "MIDI o addressSize is invalid. : x\n"},
        {"<midiOut><name>o</name><rootStructRef>vs</rootStructRef></midiOut>"
         "<midiOut><name>p</name><rootStructRef>vs</rootStructRef></midiOut>",
         "Unable to associate root struct vs to plural MIDI outputs.\n"},
        {"<midiOut><name>o</name><rootStructRef>vs.common</rootStructRef></midiOut>",
         "Unable to convert root struct name vs.common to struct.\n"},
        {"<midiIn><name>i</name><midiOutRef>none</midiOutRef></midiIn>",
         "Unable to convert MIDI output name none to MIDI output.\n"},
        {"<midiOut><name>o</name><midiMessageValueRef>vs.nothing</midiMessageValueRef></midiOut>",
         "Unable to create MIDI message value operator vs.nothing.\n"},
    };
    for (const Case& c : cases) {
        CMidiFramework framework;
        // Every faulty script fails to build, and the monitor holds the matching message.
        EXPECT_FALSE(framework.Build(ReadFixture("Basic.xml") + c.mMidi)) << c.mMidi;
        EXPECT_NE(framework.mMonitor.find(c.mMonitor), std::string::npos) << framework.mMonitor;
    }
    CMidiFramework empty;
    // Without MIDI tags the build succeeds with no inputs or outputs.
    EXPECT_TRUE(empty.Build(ReadFixture("Basic.xml")));
    EXPECT_TRUE(MidiIns().empty());
    EXPECT_TRUE(MidiOuts().empty());
}

TEST(ZulMidiManager, ReceivedDt1ReachesTheRootStructsOnlyWithItsChecksum)
{
    CMidiFramework framework;
    // The input expects model 00 42, writes into root vs and forwards through "out".
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml") +
                                "<midiOut><name>out</name><addressSize>4</addressSize></midiOut>"
                                "<midiIn><name>in</name><modelID>00 42</modelID><rootStructRef>vs</rootStructRef><midiOutRef>out</midiOutRef></midiIn>"))
        << framework.mMonitor;
    CRecordingDevice device;
    MidiOuts()[0].SetDevice(&device);
    CZulMidiIn& in = MidiIns()[0];
    const CZulAddress address(0x10 << 21); // vs.common.tempo
    const Bytes addressBytes = address.GetNibbledAddress(4);
    Bytes good{0xF0, CZulMidi::kManufacturerId, 0x10, 0x00, 0x42, 0x12};
    good.insert(good.end(), addressBytes.begin(), addressBytes.end());
    good.push_back(0x21);
    good.push_back(ExpectedCheckSum(addressBytes, {0x21}));
    good.push_back(0xF7);
    Bytes bad = good;
    // Flipping the checksum's low bit makes the message fail the check.
    bad[bad.size() - 2] ^= 0x01;
    in.ReceiveMessage(bad);
    // The bad message neither changes tempo from 100 nor is forwarded.
    EXPECT_EQ(framework.Value("vs.common.tempo")->GetInteger(), 100);
    EXPECT_TRUE(device.mSent.empty());
    in.ReceiveMessage(good);
    EXPECT_EQ(framework.Value("vs.common.tempo")->GetInteger(), 0x21);
    ASSERT_EQ(device.mSent.size(), 1u);
    // The good DT1 sets tempo to 0x21 and is forwarded byte for byte.
    EXPECT_EQ(device.mSent[0], good);
    // Clock bytes only pass through; the output's latest message is not touched.
    in.ReceiveMessage({0xF8});
    EXPECT_EQ(device.mSent.size(), 2u);
    EXPECT_TRUE(MidiOuts()[0].GetLatestMessage().empty());
    EXPECT_TRUE(CZulMidiInDevice::IsReceivable(0xF7));
    EXPECT_FALSE(CZulMidiInDevice::IsReceivable(0xF8));
    // An empty message is fed in, and nothing is checked after it.
    in.ReceiveMessage({});
}

namespace {

class CFakeClock : public IZulTimeBase {
public:
    // Each read advances the clock by 100, so waiting code sees time pass without the test
    // changing it.
    std::int64_t GetCurrentTime() const override { return mNow += 100; }
    mutable std::int64_t mNow = 0;
};

} // namespace

TEST(ZulMidiRequester, MatchesRepliesByAddressAndSize)
{
    CZulMidiOut out;
    CZulMidiIn in;
    CZulMidiRequester requester;
    EXPECT_FALSE(requester.Request(CZulAddress(0), 4)); // no input or output
    requester.mMidiIn = &in;
    requester.mMidiOut = &out;
    CFakeClock clock;
    CZulTimeCounter::SetTimeBase(&clock);
    CRecordingOut errors;
    // With an input and output set but no reply fed in, the request returns false under the
    // advancing clock, and the requester is left idle.
    EXPECT_FALSE(requester.Request(CZulAddress(0x100), 4));
    // Clears the fake clock so later tests do not read this local object.
    CZulTimeCounter::SetTimeBase(nullptr);
    EXPECT_EQ(requester.GetState(), CZulMidiRequester::StateIdle);

    // Reply matching while waiting, as the input's receive path would feed it.
    CZulCorvanMessage reply;
    reply.Set(CZulCorvanMessage::FieldAddress, CZulAddress(0x100).GetNibbledAddress(4));
    reply.Set(CZulCorvanMessage::FieldData, {1, 2, 3});
    // A matching reply is refused while nothing is awaited, whereas a short message returns true.
    EXPECT_FALSE(requester.ReceiveMessage(reply)); // not waiting
    EXPECT_TRUE(requester.ReceiveMessage(CZulShortMessage(0x90, 1, 1)));
}

#include "GE/Zul/FrameWork/ZulFunctionManager.h"

namespace {

class CRecordingRequester : public CZulMidiRequester {
public:
    using CZulMidiRequester::Request;
    bool Request(const CZulAddress& address, long size) override
    {
        // Records the address and size instead of sending, and always reports success.
        mRequests.emplace_back(address.Get(), size);
        return true;
    }
    std::vector<std::pair<std::int32_t, long>> mRequests;
};

} // namespace

TEST(ZulMidiRequester, RequestFunctionUsesTheRequesterOfTheLinkedInput)
{
    CMidiFramework framework;
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml") + "<midiIn><name>in</name><rootStructRef>vs</rootStructRef></midiIn>"))
        << framework.mMonitor;
    FZulRequestRq1Dt1 request;
    CZulValue* tempo = framework.Value("vs.common.tempo");
    // The input has no requester linked yet, so the request fails.
    EXPECT_FALSE(request.ProcessValueA(*tempo)); // no requester yet
    CRecordingRequester requester;
    MidiIns()[0].SetRequester(&requester);
    EXPECT_TRUE(request.ProcessValueA(*tempo));
    CZulStruct* pads = nullptr;
    ASSERT_TRUE(framework.mZul->mBufferManager.NameToStruct(CZulName("vs.pads"), pads));
    EXPECT_TRUE(request.ProcessStructA(*pads));
    // One request for the value, then one per pad leaf.
    ASSERT_EQ(requester.mRequests.size(), 5u);
    // The value gives one request at tempo's absolute begin with size 1. The four pad leaves add
    // four more, the last at root + 128*128 + 0x30.
    EXPECT_EQ(requester.mRequests[0], std::make_pair(tempo->GetAbsoluteAddressRange().GetBegin().Get(), 1L));
    EXPECT_EQ(requester.mRequests[4].first, (0x10 << 21) + 128 * 128 + 0x30);
}

TEST(ZulMidiManager, LatestMessagesUpTo256BytesAreShown)
{
    CMidiFramework framework;
    // Size 05 7F is nibbled: 5 * 128 + 127 = 767 characters.
    ASSERT_TRUE(framework.Build(
        "<structType><type>W</type><name>w</name><address>00 00</address>"
        "<value><type>string</type><name>text</name><size>05 7F</size><default></default></value></structType>"
        "<structType><type>WR</type><name>wr</name><address>30 00 00 00</address><struct><type>W</type></struct></structType>"
        "<struct><type>WR</type></struct>"
        "<midiOut><name>out</name><midiMessageValueRef>wr.w.text</midiMessageValueRef></midiOut>"))
        << framework.mMonitor;
    CZulValue* text = framework.Value("wr.w.text");
    ASSERT_EQ(text->GetAddressRange().GetSize().Get(), 767);
    CZulBufferManager& buffers = framework.mZul->mBufferManager;
    struct Case {
        std::size_t mDataBytes;
        bool mShown;
    };
    // With 253 data bytes, F0 00 + data + F7 is 256 bytes, and 256 * 3 - 1 = 767 characters,
    // exactly the value's size. At 254 the text no longer fits. With 0 data bytes, F0 00 F7 is
    // shown but holds no 41.
    const Case cases[] = {{253, true}, {254, false}, {0, true}};
    for (const Case& c : cases) {
        // The text is reset to spaces each turn, so an earlier display cannot satisfy a later
        // case.
        buffers.ModifyValueString(text, std::string(767, ' '));
        CZulLongMessage message;
        message.SetData(Bytes(c.mDataBytes, 0x41));
        MidiOuts()[0].SendLongMessage(message);
        buffers.SendMessage();
        const std::string shown = text->GetString();
        EXPECT_EQ(shown.find("F0 00 41") == 0, c.mShown && c.mDataBytes > 0) << c.mDataBytes;
        EXPECT_EQ(shown.find("F7") != std::string::npos, c.mShown) << c.mDataBytes;
    }
}

TEST(ZulMidiManager, LatestMadeIsCurrentAndInitializeEmpties)
{
    CMidiFramework framework;
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml") +
                                "<midiOut><name>o</name><modelID>00 41</modelID><addressSize>2</addressSize></midiOut>"
                                "<midiIn><name>i</name></midiIn>"));
    CRecordingOut out;
    // The dump lists inputs before outputs. The input without modelID or addressSize shows an
    // empty model and address size 4.
    framework.Midi().Dump(out);
    const std::string o = FormatString("o, venderId=%d, deviceId=16, modelId=00 41 , addressSize=2\n", CZulMidi::kManufacturerId);
    const std::string i = FormatString("i, venderId=%d, deviceId=16, modelId=, addressSize=4\n", CZulMidi::kManufacturerId);
    EXPECT_EQ(out.mText, "    <!-- MIDI inputs -->\n        " + i + "    <!-- MIDI outputs -->\n        " + o);
    MidiOutDevices().push_back(std::make_unique<CRecordingDevice>());
    MidiOuts()[0].SetDevice(MidiOutDevices()[0].get());
    // The device finds the one output linked to it.
    EXPECT_EQ(MidiOutDevices()[0]->FindLinkedMidiOut(), std::vector<CZulMidiOut*>{&MidiOuts()[0]});
    {
        CZulMidiManager second;
        // A second manager becomes the current one while it lives, and after it is destroyed the
        // current manager is null.
        EXPECT_EQ(MidiManager(), &second);
    }
    EXPECT_EQ(MidiManager(), nullptr);
    // Initializing twice leaves the manager empty both times.
    for (int pass = 0; pass < 2; ++pass) {
        framework.Midi().Initialize();
        EXPECT_TRUE(framework.Midi().mMidiIns.empty());
        EXPECT_TRUE(framework.Midi().mMidiOuts.empty());
        EXPECT_TRUE(framework.Midi().mMidiOutDevices.empty());
        EXPECT_TRUE(framework.Midi().mMidiInDefs.empty());
    }
}
