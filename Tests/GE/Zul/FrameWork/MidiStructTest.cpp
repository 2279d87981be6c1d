// MIDI structs: received channel messages change the channel values, changed values send note
// and control-change messages, names resolve per channel, copies own their values.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulMidiMan.h"
#include "GE/Zul/FrameWork/ZulMidiStruct.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

// Keeps every byte sequence the output hands to its device, in send order, so tests can compare
// whole messages.
class CSentRecorder : public CZulMidiOutDevice {
public:
    void SendMessage(const Bytes& bytes) override { mSent.push_back(bytes); }
    std::vector<Bytes> mSent;
};

class MidiStructTest : public ::testing::Test {
protected:
    // Builds one MIDI struct that both an output and an input refer to, routes the first output to
    // the recorder and looks the struct up by name; a failed ASSERT here stops the test before its
    // body runs.
    void SetUp() override
    {
        InstallZulMidi(*mFramework.mZul);
        ASSERT_TRUE(mFramework.Build("<midiStruct><name>ms</name></midiStruct>"
                                     "<midiOut><name>out</name><midiStructRef>ms</midiStructRef></midiOut>"
                                     "<midiIn><name>in</name><midiStructRef>ms</midiStructRef></midiIn>"))
            << mFramework.mMonitor;
        MidiOuts()[0].SetDevice(&mDevice);
        CZulStruct* s = nullptr;
        ASSERT_TRUE(Buffers().NameToStruct(CZulName("ms"), s));
        mStruct = dynamic_cast<CZulMidiStruct*>(s);
        ASSERT_NE(mStruct, nullptr);
    }
    // Members are destroyed in reverse order, so the recorder dies before the framework; detaching
    // it first keeps the output from holding a pointer to a destroyed device.
    void TearDown() override { MidiOuts()[0].SetDevice(nullptr); }
    CZulBufferManager& Buffers() { return mFramework.mZul->mBufferManager; }
    CZulValue* Value(const std::string& name) { return mFramework.Value(name); }

    CTestFramework mFramework;
    CSentRecorder mDevice;
    CZulMidiStruct* mStruct = nullptr;
};

} // namespace

TEST_F(MidiStructTest, ReceivedMessagesChangeChannelValues)
{
    CZulMidiIn& in = MidiIns()[0];
    // Status 0x92 is a note-on for channel 2, so the channel's note list keeps velocity 100 at
    // index 60 and puts 60 last in the note order.
    in.ReceiveMessage({0x92, 60, 100});
    auto& note = mStruct->Channel(2).mNote;
    EXPECT_EQ(note.GetIntegers()[60], 100);
    EXPECT_EQ(note.GetNoteOrder().back(), 60);
    // A note-off keeps its release velocity negated, so 64 is stored as -64.
    in.ReceiveMessage({0x82, 60, 64});
    EXPECT_EQ(note.GetIntegers()[60], -64);

    // Controller 39 is the fine partner of controller 7 (7 + 32); sending 7 afterwards clears 39
    // to 0, and cc2[7] combines both as 100 * 128 + 0 = 12800.
    in.ReceiveMessage({0xB0, 39, 55});
    in.ReceiveMessage({0xB0, 7, 100});
    EXPECT_EQ(Value("ms.ch[0].cc[7]")->GetInteger(), 100);
    EXPECT_EQ(Value("ms.ch[0].cc[39]")->GetInteger(), 0);
    EXPECT_EQ(Value("ms.ch[0].cc2[7]")->GetInteger(), 12800);

    // What each kind lists for the views, taken before the input clears the list.
    struct Case {
        Bytes mMessage;
        std::vector<std::string> mValues;
    };
    // Program change lists only the received marker; controller 40 also lists the 14-bit cc2[8];
    // controller 2 also lists its cleared fine partner cc[34]; controller 80 has no 14-bit pair;
    // controller 121 lists no controller value; the system message 0xF2 lists nothing at all.
    const Case cases[] = {
        {{0xC5, 3}, {"received"}},
        {{0xB1, 40, 9}, {"cc[40]", "cc2[8]", "received"}},
        {{0xB1, 2, 9}, {"cc[2]", "cc[34]", "cc2[2]", "received"}},
        {{0xB1, 80, 9}, {"cc[80]", "received"}},
        {{0xB1, 121, 0}, {"received"}},
        {{0x91, 0xFF, 0xFF}, {"note", "received"}}, // data bytes kept to 7 bits
        {{0xF2, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        // Cleared before each message so the list holds only that message's changes.
        Buffers().ClearModifiedValues();
        mStruct->ReceiveMessage(CZulShortMessage(c.mMessage));
        std::vector<std::string> names;
        for (const CZulValue* v : Buffers().GetModifiedValues()) {
            names.push_back(v->GetName());
        }
        EXPECT_EQ(names, c.mValues) << int(c.mMessage[0]);
    }
    // The 0x91 case, with both data bytes cut to 127, stored velocity 127 at note 127 on channel
    // 1.
    EXPECT_EQ(mStruct->Channel(1).mNote.GetIntegers()[127], 127);
}

TEST_F(MidiStructTest, ChangedValuesSendNotesAndControllers)
{
    CZulValue* note = Value("ms.ch[3].note");
    ASSERT_NE(note, nullptr);
    // An all-zero list written over an all-zero note value changes nothing, so no message is sent.
    std::vector<long> velocities(128, 0);
    Buffers().ModifyValueIntegers(note, velocities);
    Buffers().SendMessage();
    EXPECT_TRUE(mDevice.mSent.empty());
    // Only the changed entry is sent: velocity 90 at note 64 on channel 3 becomes the note-on 0x93
    // 64 90.
    velocities[64] = 90;
    Buffers().ModifyValueIntegers(note, velocities);
    Buffers().SendMessage();
    ASSERT_EQ(mDevice.mSent.size(), 1u);
    EXPECT_EQ(mDevice.mSent[0], (Bytes{0x93, 64, 90}));
    // Clearing the modified list keeps the next send from repeating the note-on.
    Buffers().ClearModifiedValues();
    velocities[64] = 0;
    Buffers().ModifyValueIntegers(note, velocities);
    Buffers().SendMessage();
    ASSERT_EQ(mDevice.mSent.size(), 2u);
    // Dropping the velocity to 0 goes out as a note-off, status 0x83, with velocity 0.
    EXPECT_EQ(mDevice.mSent[1], (Bytes{0x83, 64, 0}));
    // A list that does not cover the 128 notes changes nothing.
    note->SetIntegers({1, 2, 3});
    EXPECT_EQ(note->GetIntegers(), velocities);
    Buffers().ClearModifiedValues();

    // 300 splits into 300 / 128 = 2 for cc[1] and 300 % 128 = 44 for cc[33]; both are sent, the
    // coarse one first.
    Buffers().ModifyValueInteger(Value("ms.ch[3].cc2[1]"), 300);
    EXPECT_EQ(Value("ms.ch[3].cc[1]")->GetInteger(), 2);
    EXPECT_EQ(Value("ms.ch[3].cc[33]")->GetInteger(), 44);
    Buffers().SendMessage();
    ASSERT_EQ(mDevice.mSent.size(), 4u);
    EXPECT_EQ(mDevice.mSent[2], (Bytes{0xB3, 1, 2}));
    EXPECT_EQ(mDevice.mSent[3], (Bytes{0xB3, 33, 44}));
    EXPECT_EQ(MidiOuts()[0].GetLatestMessage(), (Bytes{0xB3, 33, 44}));
}

TEST_F(MidiStructTest, NamesResolveWithinChannelsAndCopiesOwnTheirValues)
{
    // Channels outside 0 to 15, controller 120, a zero-padded or negative index, a bare struct or
    // channel, and another struct's prefix all resolve to nothing.
    const char* unknown[] = {"ms.ch[16].note", "ms.ch[3].cc[120]", "ms.ch[-1].note", "ms.ch[03].note", "ms.chx.note",
                             "ms", "ms.ch[2]", "other.ch[0].note"};
    for (const char* name : unknown) {
        EXPECT_EQ(Value(name), nullptr) << name;
    }
    // The name reaches the channel's own value object, not a copy of it.
    EXPECT_EQ(Value("ms.ch[9].cc[7]"), &mStruct->Channel(9).CcValue(7));
    EXPECT_EQ(Value("ms.ch[15].received")->GetInteger(), 0);
    CZulStruct* found = nullptr;
    // A channel can be reached through value names but is not itself a struct.
    EXPECT_FALSE(mStruct->NameToStruct(CZulName("ms.ch[0]"), found));

    mStruct->Channel(4).CcValue(10).SetIntegerDirect(77);
    // In the clone cc2[10] reads 77 * 128 = 9856, because its fine partner cc[42] is still 0.
    const std::unique_ptr<CZulStruct> copy = mStruct->Clone();
    auto* midiCopy = dynamic_cast<CZulMidiStruct*>(copy.get());
    ASSERT_NE(midiCopy, nullptr);
    CZulValue* copied = nullptr;
    ASSERT_TRUE(midiCopy->NameToValue(CZulName("ms.ch[4].cc2[10]"), copied));
    EXPECT_EQ(copied->GetParentStruct(), copy.get());
    EXPECT_EQ(copied->GetInteger(), 77 * 128);
    // Writing 5 to the clone's cc2[10] gives coarse 5 / 128 = 0 and fine 5 in cc[42], while the
    // original still holds 77.
    copied->SetIntegerDirect(5);
    EXPECT_EQ(mStruct->Channel(4).CcValue(10).GetInteger(), 77);
    EXPECT_EQ(midiCopy->Channel(4).CcValue(42).GetInteger(), 5);
}
