// Building the parameter tree from a script, finding values by name, their bytes, modifying
// them through the hooks, sending and the refusals of faulty scripts.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"

#include <gtest/gtest.h>

namespace {

// Records each DT1 send as an address and bytes, and each RQ1 request as an address and size.
// GetLatestMessage returns whatever the test put in mLatest.
class CRecordingMidiOut : public IZulMidiOut {
public:
    struct SMessage {
        std::int32_t mAddress;
        std::vector<unsigned char> mBytes;
    };
    void SendCorvanDt1Message(const CZulAddress& address, const std::vector<unsigned char>& bytes) override
    {
        mSent.push_back({address.Get(), bytes});
    }
    void SendCorvanRq1Message(const CZulAddress& address, long size) override
    {
        mRequests.push_back({address.Get(), size});
    }
    std::vector<unsigned char> GetLatestMessage() const override { return mLatest; }

    std::vector<SMessage> mSent;
    std::vector<std::pair<std::int32_t, long>> mRequests;
    std::vector<unsigned char> mLatest;
};

class CVetoHandler : public IZulBufferHandler {
public:
    explicit CVetoHandler(int* postSets) : mPostSets(postSets) {}
    // Returns true, which vetoes the change, as soon as any change writes more than 120 into a
    // value named tempo.
    bool HandlePreSet(const CIntegerChanges& changes) override
    {
        for (const auto& [value, n] : changes) {
            if (value->GetName() == "tempo" && n > 120) {
                return true;
            }
        }
        return false;
    }
    bool HandlePostSet(const std::vector<CZulValue*>&) override
    {
        // Counts the post-set calls through a counter the test owns, so the count stays readable
        // after the handler is handed over.
        ++*mPostSets;
        return false;
    }

private:
    int* mPostSets;
};

class BuiltScript : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFramework.Build(ReadFixture("Basic.xml"))) << mFramework.mMonitor; }

    std::vector<unsigned char> Bytes(const std::string& name) const
    {
        const CZulValue* v = mFramework.Value(name);
        const unsigned char* data = v->GetData();
        // Copies as many bytes as the value's address range is long, starting at its data pointer.
        return std::vector<unsigned char>(data, data + v->GetAddressRange().GetSize());
    }

    CTestFramework mFramework;
};

// The top 7-bit byte of four weighs 128^3 = 2^21, so 0x10 there is 0x10 << 21.
constexpr std::int32_t kRoot = 0x10 << 21; // 10 00 00 00

} // namespace

TEST_F(BuiltScript, BuildsTheTreeWithArraysAndDefaultAddresses)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    ASSERT_EQ(buffers.GetRootStructs().size(), 1u);
    CZulStruct* root = buffers.GetRootStructs()[0];
    EXPECT_EQ(root->GetName(), "vs");
    EXPECT_EQ(root->GetAddressRange().GetBegin().Get(), kRoot);
    // The five leaves are the common leaf and the four pads.
    EXPECT_EQ(root->GetLeafStructCount(), 5);

    CZulStruct* pads = nullptr;
    ASSERT_TRUE(buffers.NameToStruct(CZulName("vs.pads"), pads));
    EXPECT_EQ(pads->GetType(), CZulStruct::TypeNode);
    // Four pads from one definition, the first at its macro's address, each 1 byte long.
    EXPECT_EQ(pads->GetAddressRange().GetSize().Get(), 0x30 + 1);
    const char* names[] = {"pad[0]", "pad[1]", "pad[2]", "pad[3]"};
    for (int i = 0; i < 4; ++i) {
        const CZulStruct* pad = (*pads->GetChildStructs())[static_cast<std::size_t>(i)];
        EXPECT_EQ(pad->GetName(), names[i]);
        EXPECT_EQ(pad->GetAddressRange().GetBegin().Get(), i * 16);
        EXPECT_EQ(pad->GetAbsoluteName(), std::string("vs.pads.") + names[i]);
    }
    // The last value's absolute range: root, node, leaf and value begins added up.
    const CZulValue* level = mFramework.Value("vs.pads.pad[2].level");
    ASSERT_NE(level, nullptr);
    // The sum is the root's begin, plus 128*128 for the pads node, plus 2*16 for pad[2], with the
    // level value adding 0.
    EXPECT_EQ(level->GetAbsoluteAddressRange().GetBegin().Get(), kRoot + 128 * 128 + 32);
    EXPECT_EQ(level->GetInteger(), 100);
    EXPECT_TRUE(root->Contains(*level));
    // A struct does not count as containing itself.
    EXPECT_FALSE(pads->Contains(*pads));
    // Array elements share one value spec.
    EXPECT_EQ(level->Spec(), mFramework.Value("vs.pads.pad[0].level")->Spec());
}

TEST_F(BuiltScript, DefaultsAreEncodedInTheLeafBytesForEveryType)
{
    struct Case {
        const char* mName;
        long mInteger;
        std::vector<unsigned char> mBytes;
    };
    // 300 in two 7-bit bytes is 2*128 + 44, which gives {02, 2C}. The nibble forms put 4 bits in
    // each byte. pan is 8*16 + 0 = 128, fine is 8*256 + 0*16 + 10 = 2058, and word 0x1234 gives
    // {1, 2, 3, 4}.
    const Case cases[] = {
        {"tempo", 100, {100}},
        {"wide", 300, {0x02, 0x2C}},
        {"deep", 0, {0, 0, 0}},
        {"huge", 0, {0, 0, 0, 0, 0}},
        {"pan", 128, {0x08, 0x00}},          // 0 in offset form
        {"fine", 2058, {0x08, 0x00, 0x0A}},  // 10S for int3x4
        {"word", 0x1234, {1, 2, 3, 4}},
        {"step", 5, {5}},
        {"sel", 1, {1}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("vs.common.") + c.mName;
        const CZulValue* v = mFramework.Value(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->GetInteger(), c.mInteger) << name;
        EXPECT_EQ(Bytes(name), c.mBytes) << name;
    }
    // The string default is padded with spaces to the value's eight bytes.
    EXPECT_EQ(mFramework.Value("vs.common.songName")->GetString(), "Song    ");
    // Number-table values convert indexes through the table.
    const CZulValue* step = mFramework.Value("vs.common.step");
    EXPECT_EQ(step->GetIndex(), 1);
    EXPECT_EQ(step->Spec()->GetIndexRange(), 3);
}

TEST_F(BuiltScript, LookupFollowsDottedNames)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    struct Case {
        const char* mName;
        bool mValue;
        bool mStruct;
    };
    // Each case gives a name, whether it is a value and whether it is a struct. pad[4] lies past
    // the four pads, and a trailing dot or an extra component after a value name finds nothing.
    const Case cases[] = {
        {"vs.common.tempo", true, false}, {"vs.common", false, true}, {"vs", false, true},
        {"vs.pads.pad[3]", false, true},  {"vs.pads.pad[4].level", false, false},
        {"vsx.common.tempo", false, false}, {"vs.", false, false}, {"vs.common.tempo.x", false, false},
    };
    for (const Case& c : cases) {
        CZulValue* v = nullptr;
        CZulStruct* s = nullptr;
        EXPECT_EQ(buffers.NameToValue(CZulName(c.mName), v), c.mValue) << c.mName;
        EXPECT_EQ(buffers.NameToStruct(CZulName(c.mName), s), c.mStruct) << c.mName;
    }
    // The IZulRootStruct overload finds only root structs, so "vs.common" is refused.
    IZulRootStruct* root = nullptr;
    EXPECT_TRUE(buffers.NameToStruct(CZulName("vs"), root));
    EXPECT_FALSE(buffers.NameToStruct(CZulName("vs.common"), root));
}

TEST_F(BuiltScript, ModifyRunsTheHooksStoresUnclampedAndTracks)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    int postSets = 0;
    buffers.Handlers().push_back(new CVetoHandler(&postSets));
    CZulValue* tempo = mFramework.Value("vs.common.tempo");
    CZulValue* wide = mFramework.Value("vs.common.wide");
    auto* root = dynamic_cast<CZulRootStruct*>(buffers.GetRootStructs()[0]);
    EXPECT_FALSE(root->IsModified());

    // A vetoed change leaves the value as it was. It is not tracked, no post-set runs, and the
    // root stays unmodified.
    buffers.ModifyValueInteger(tempo, 121); // vetoed
    EXPECT_EQ(tempo->GetInteger(), 100);
    EXPECT_TRUE(buffers.GetModifiedValues().empty());
    EXPECT_EQ(postSets, 0);
    EXPECT_FALSE(root->IsModified());

    // The value is stored without clamping to its range but is cut to 14 bits: 20000 - 16384 =
    // 3616 = 28*128 + 32, which gives {1C, 20}.
    buffers.ModifyValueInteger(wide, 20000); // beyond the bound, and beyond 14 bits
    EXPECT_EQ(Bytes("vs.common.wide"), (std::vector<unsigned char>{0x1C, 0x20}));
    EXPECT_EQ(wide->GetInteger(), 3616);
    buffers.ModifyValueIndex(mFramework.Value("vs.common.step"), 2);
    EXPECT_EQ(mFramework.Value("vs.common.step")->GetInteger(), 10);
    // The shorter string overwrites only the first two characters of "Song    ".
    buffers.ModifyValueString(mFramework.Value("vs.common.songName"), "Hi");
    EXPECT_EQ(mFramework.Value("vs.common.songName")->GetString(), "Hing    ");
    buffers.ModifyValueInteger(wide, 5);
    // The four modifications that got through are tracked: wide, step, songName and wide again.
    // The post-set counter shows the same four.
    EXPECT_EQ(buffers.GetModifiedValues().size(), 4u); // repeats kept
    EXPECT_EQ(postSets, 4);
    EXPECT_TRUE(root->IsModified());

    buffers.ClearModifiedValues();
    EXPECT_TRUE(buffers.GetModifiedValues().empty());
    buffers.RevertStructToDefault(buffers.GetRootStructs()[0]);
    EXPECT_EQ(wide->GetInteger(), 300);
    // Reverting to the defaults tracks every value in the tree. The ten common values and the four
    // pad levels make 14.
    EXPECT_EQ(buffers.GetModifiedValues().size(), 14u);
}

TEST_F(BuiltScript, SendsModifiedValuesAndShowsTheLatestMessage)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    CRecordingMidiOut out;
    auto* root = dynamic_cast<CZulRootStruct*>(buffers.GetRootStructs()[0]);
    CZulValue* wide = mFramework.Value("vs.common.wide");

    buffers.ModifyValueInteger(wide, 1);
    // Without a MIDI output, SendMessage succeeds without sending anything.
    EXPECT_TRUE(buffers.SendMessage()); // no MIDI out: nothing sent, no failure
    buffers.ClearModifiedValues();

    root->SetMidiOut(&out);
    out.mLatest = {0xF0, 0xF7};
    // songName is bound to display the output's latest message. An unknown value name is refused
    // with false.
    ASSERT_TRUE(buffers.CreateLatestMessageOperator(out, CZulName("vs.common.songName")));
    EXPECT_FALSE(buffers.CreateLatestMessageOperator(out, CZulName("vs.common.nothing")));
    buffers.ModifyValueInteger(wide, 300);
    buffers.ModifyValueInteger(wide, 301);
    buffers.SendMessage();
    ASSERT_EQ(out.mSent.size(), 2u);
    // wide sits at offset 1 in the common leaf, just after tempo. Both sends carry the final value
    // 301 = 2*128 + 45, which gives {02, 2D}.
    EXPECT_EQ(out.mSent[0].mAddress, kRoot + 1);
    EXPECT_EQ(out.mSent[0].mBytes, (std::vector<unsigned char>{0x02, 0x2D})); // final bytes each time
    // The latest message is shown as hex text padded to the string's eight bytes.
    EXPECT_EQ(mFramework.Value("vs.common.songName")->GetString(), "F0 F7   ");

    out.mSent.clear();
    CZulStruct* common = nullptr;
    buffers.NameToStruct(CZulName("vs.common"), common);
    EXPECT_TRUE(common->SendMessage());
    ASSERT_EQ(out.mSent.size(), 1u);
    // Sending the common struct sends its whole 30-byte leaf as one message.
    EXPECT_EQ(out.mSent[0].mBytes.size(), 30u);
}

TEST_F(BuiltScript, ValueReferencesFollowTheirIndexValues)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    // The bracket names a value whose integer picks the array element. sel's default is 1, so the
    // reference binds to pad[1], and sel becomes the reference's only dependency.
    CZulValueRef ref(CZulName("vs.pads.pad[vs.common.sel].level"));
    ASSERT_TRUE(ref.Associate());
    EXPECT_EQ(ref.GetValue(), mFramework.Value("vs.pads.pad[1].level"));
    ASSERT_EQ(ref.GetDependencies().size(), 1u);
    EXPECT_EQ(ref.GetDependencies()[0], mFramework.Value("vs.common.sel"));

    buffers.ModifyValueInteger(mFramework.Value("vs.common.sel"), 3);
    ASSERT_TRUE(ref.Associate());
    EXPECT_EQ(ref.GetValue(), mFramework.Value("vs.pads.pad[3].level"));

    // A failed re-binding keeps the value bound before.
    buffers.ModifyValueInteger(mFramework.Value("vs.common.sel"), 9);
    EXPECT_FALSE(ref.Associate());
    EXPECT_EQ(ref.GetValue(), mFramework.Value("vs.pads.pad[3].level"));

    // The bracket holds a postfix expression. sel, still 9 from the write above, minus 8 gives 1,
    // and adding 0x1 gives 2, so the reference binds to pad[2].
    CZulValueRef nested(CZulName("vs.pads.pad[vs.common.sel,8,-,0x1,+].level"));
    ASSERT_TRUE(nested.Associate());
    EXPECT_EQ(nested.GetValue(), mFramework.Value("vs.pads.pad[2].level"));

    CZulValueRefs refs;
    refs.emplace_back(CZulName("vs.common.tempo"));
    refs.emplace_back(CZulName("vs.pads.pad[vs.common.missing].level"));
    refs.emplace_back(CZulName("vs.common.wide"));
    mFramework.mMonitor.clear();
    // The group fails when one entry fails, and the monitor gets exactly one line for it. The
    // entry after the failing one is left unbound.
    EXPECT_FALSE(refs.Associate());
    EXPECT_EQ(mFramework.mMonitor,
              "Unable to convert value reference name vs.pads.pad[vs.common.missing].level to value.\n");
    EXPECT_EQ(refs[2].GetValue(), nullptr);
}

TEST_F(BuiltScript, ResourcesAreBuiltBeforeTheValuesThatNameThem)
{
    CZulResourceManager& resources = mFramework.mZul->mResourceManager;
    const CZulStringTable* japanese = resources.FindStringTable("japanese");
    ASSERT_NE(japanese, nullptr);
    // Shift_JIS items keep their last bytes ("表" ends in 0x5C, "ソ" in 0x5C as well).
    ASSERT_EQ(japanese->GetElementCount(), 3);
    EXPECT_EQ(japanese->GetElements()[0], "\x95\x5C\x8E\xA6");
    EXPECT_EQ(japanese->GetElements()[1], "\x8B\x40\x94\x5C");
    EXPECT_EQ(japanese->GetElements()[2], "\x83\x5C");
    EXPECT_EQ(resources.FindNumberTable("steps")->GetElementCount(), 3);
    const auto* writer = dynamic_cast<CTestTextWriter*>(resources.FindTextWriter("label"));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->mAttribute.mHeight, 12);
    EXPECT_EQ(writer->mAttribute.mAlignmentHorizontal, 1);
    EXPECT_NE(resources.FindBitmap("knob"), nullptr);
    EXPECT_TRUE(resources.FindBitmap("pad.bmp")->HasMask());
}

TEST(ZulBuild, FaultyScriptsAreRefusedWithTheirMonitorLine)
{
    // A minimal leaf type for cases that need a valid child under their root.
    const std::string leaf = "<structType><type>L</type><name>l</name><value><name>v</name></value></structType>";
    struct Case {
        const char* mWhat;
        std::string mScript;
        std::string mLine;
    };
    // Each case gives a label, a script, and a monitor line that must appear when the build fails.
    // In "types naming each other", the cycle through B is reported for A, the type where it was
    // entered.
    const Case cases[] = {
        {"unknown tag", "<strct><type>L</type></strct>", "Unknown tag. : strct\n"},
        {"unknown struct element",
         "<structType><type>R</type><name>r</name><adress>00</adress><struct><type>L</type></struct></structType>" +
             leaf + "<struct><type>R</type></struct>",
         "Struct type contains unknown tags. : R : adress, \n"},
        {"unknown value element",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><name>v</name><rnage>1,2</rnage></value></structType>"
         "<struct><type>R</type></struct>",
         "Value type contains unknown tags. :  : rnage, \n"},
        {"missing type", "<struct><name>x</name></struct>", "Unable to find struct type definition. : \n"},
        {"missing child type",
         "<structType><type>R</type><name>r</name><struct><type>Nope</type></struct></structType>"
         "<struct><type>R</type></struct>",
         "Unable to find child struct type definition : Nope\n"},
        {"type naming itself",
         "<structType><type>A</type><name>a</name><struct><type>A</type></struct></structType>"
         "<struct><type>A</type></struct>",
         "Struct type refers to itself. : A\n"},
        {"types naming each other",
         "<structType><type>A</type><name>a</name><struct><type>B</type></struct></structType>"
         "<structType><type>B</type><name>b</name><struct><type>A</type></struct></structType>"
         "<struct><type>A</type></struct>",
         "Struct type refers to itself. : A\n"},
        {"oversized address",
         "<structType><type>R</type><name>r</name><address>01 02 03 04 05</address><struct><type>L</type></struct>"
         "</structType>" + leaf + "<struct><type>R</type></struct>",
         "Struct address is invalid. : r : 01 02 03 04 05\n"},
        {"oversized value address",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><name>v</name><address>1 2 3 4 5</address></value>"
         "</structType><struct><type>R</type></struct>",
         "Value address is invalid. : v : 1 2 3 4 5\n"},
        {"huge leaf",
         "<structType><type>R</type><name>r</name><size>7F 7F 7F 7F</size><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><size>7F 7F 7F</size><value><name>v</name></value></structType>"
         "<struct><type>R</type></struct>",
         "Struct r.l size is too large.\n"},
        {"value outside its leaf",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><size>01</size><value><type>int2x7</type><name>v</name>"
         "<range>0,1</range><default>0</default></value></structType><struct><type>R</type></struct>",
         "Value address range exceeds parent struct's one. : r.l.v\n"},
        {"leaf outside its parent",
         "<structType><type>R</type><name>r</name><size>02</size><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><address>01</address><size>02</size><value><name>v</name>"
         "</value></structType><struct><type>R</type></struct>",
         "Struct r.l address range exceeds parent struct's one.\n"},
        {"unknown value type",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><type>int9x7</type><name>v</name></value></structType>"
         "<struct><type>R</type></struct>",
         "Value type is unknown. : v : int9x7\n"},
        {"default out of range",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><name>v</name><range>0,10</range><default>11</default>"
         "</value></structType><struct><type>R</type></struct>",
         "Value default is out of range [0,10]. : v : 11\n"},
        {"size against type",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><type>int2x7</type><name>v</name><size>01</size>"
         "<range>0,1</range><default>0</default></value></structType><struct><type>R</type></struct>",
         "Value size does not match its type. : v : int2x7\n"},
        {"values in a root",
         "<structType><type>R</type><name>r</name><value><name>v</name></value></structType>"
         "<struct><type>R</type></struct>",
         "Root struct or node struct can not have child values. : R\n"},
        {"structs and values in a child",
         "<structType><type>R</type><name>r</name><struct><type>M</type></struct></structType>"
         "<structType><type>M</type><name>m</name><struct><type>L</type></struct><value><name>v</name></value>"
         "</structType>" + leaf + "<struct><type>R</type></struct>",
         "Struct type has both structs and values. : M\n"},
        {"array without its macro",
         "<structType><type>R</type><name>r</name><address>$m</address><struct><type>L</type></struct></structType>" +
             leaf + "<struct><type>R</type></struct>",
         "Unable to resolve macros. : R\n"},
        {"missing number table",
         "<structType><type>R</type><name>r</name><struct><type>L2</type></struct></structType>"
         "<structType><type>L2</type><name>l</name><value><name>v</name><numberTableRef>t</numberTableRef></value>"
         "</structType><struct><type>R</type></struct>",
         "Unable to find number table. : v : t.\n"},
        {"empty string table", "<stringTable><name>t</name><table> , </table></stringTable>",
         "String table t has no element.\n"},
        {"bad number table", "<numberTable><name>t</name><table>1,,2</table></numberTable>",
         "Number table has invalid element. : 1,,2\n"},
        {"duplicate string table",
         "<stringTable><name>t</name><table>a</table></stringTable><stringTable><name>t</name><table>b</table>"
         "</stringTable>",
         "String table t is duplicated.\n"},
        {"unknown bitmap element", "<bitmap><name>b1</name><colour>1</colour></bitmap>", "Bitmap b1 unknown tags. : colour, \n"},
        {"bitmap outside the script folder", "<bitmap><name>../b</name></bitmap>", "Bitmap ../b name is invalid.\n"},
        {"bad font height", "<textWriter><name>w</name><fontHeight>big</fontHeight></textWriter>",
         "TextWriter w fontHeight is invalid. : big\n"},
        {"panels without a view layer", "<panel><name>main</name></panel>", "Unable to create view manager.\n"},
    };
    // Each case gets a fresh framework, and only the presence of the expected line is checked, not
    // its position.
    for (const Case& c : cases) {
        CTestFramework framework;
        EXPECT_FALSE(framework.Build(c.mScript)) << c.mWhat;
        EXPECT_NE(framework.mMonitor.find(c.mLine), std::string::npos)
            << c.mWhat << "\nmonitor:\n" << framework.mMonitor;
    }
}

TEST(ZulBuild, ScriptsAskingForTooMuchAreRefused)
{
    // Arrays of arrays multiply: 2,000 outer instances of 1,000 inner ones.
    std::string inner;
    for (int i = 0; i < 1000; ++i) {
        inner += "<m>00</m>";
    }
    std::string outer;
    for (int i = 0; i < 2000; ++i) {
        outer += "<o>00</o>";
    }
    CTestFramework many;
    // Each outer instance contains every inner instance, so 2000*1000 = 2,000,000 instances are
    // asked for. The build refuses this at type O.
    EXPECT_FALSE(many.Build(
        "<structType><type>R</type><name>r</name><struct><type>O</type>" + outer + "</struct></structType>"
        "<structType><type>O</type><name>o</name><address>$o</address><struct><type>L</type>" + inner +
        "</struct></structType><structType><type>L</type><name>l</name><address>$m</address><value><name>v</name>"
        "</value></structType><struct><type>R</type></struct>"));
    EXPECT_NE(many.mMonitor.find("Struct type has too many instances. : O\n"), std::string::npos) << many.mMonitor;

    // Each leaf within its own limit, together more bytes than the trees may hold.
    std::string leaves;
    for (int i = 0; i < 65; ++i) {
        leaves += "<m>" + std::to_string(i) + " 00 00 00</m>";
    }
    CTestFramework big;
    // Each leaf is 40 00 00 = 64*128^2 = 1,048,576 bytes and fits inside the root's 7F 00 00 00.
    // The 65 leaves together ask for 68,157,440 bytes, which the build refuses.
    EXPECT_FALSE(big.Build("<structType><type>R</type><name>r</name><size>7F 00 00 00</size><struct><type>L</type>" +
                           leaves + "</struct></structType><structType><type>L</type><name>l</name>"
                           "<address>$m</address><size>40 00 00</size><value><name>v</name></value></structType>"
                           "<struct><type>R</type></struct>"));
    EXPECT_NE(big.mMonitor.find("size is too large.\n"), std::string::npos) << big.mMonitor;
}

TEST_F(BuiltScript, DataStreamsWholeLeavesAndReceivedRanges)
{
    CZulBufferManager& buffers = mFramework.mZul->mBufferManager;
    CZulStruct* root = buffers.GetRootStructs()[0];
    std::ostringstream out;
    ASSERT_TRUE(root->WriteData(out));
    std::string bytes = out.str();
    // The stream holds the leaves in tree order: the common leaf's 30 bytes, then one byte per
    // pad.
    ASSERT_EQ(bytes.size(), 30u + 4u); // the common leaf, then the four pads
    bytes[0] = 7;                      // tempo
    bytes[30 + 2] = 9;                 // pad[2].level
    std::istringstream in(bytes);
    ASSERT_TRUE(root->ReadData(in));
    EXPECT_EQ(mFramework.Value("vs.common.tempo")->GetInteger(), 7);
    EXPECT_EQ(mFramework.Value("vs.pads.pad[2].level")->GetInteger(), 9);
    // Reading back the stream tracks all 14 values as modified, not only the two bytes that
    // changed.
    EXPECT_EQ(buffers.GetModifiedValues().size(), 14u);
    std::istringstream shortStream(bytes.substr(0, 10));
    // A stream shorter than the tree's 34 bytes fails to read.
    EXPECT_FALSE(root->ReadData(shortStream));

    buffers.ClearModifiedValues();
    CZulStruct* pad = nullptr;
    ASSERT_TRUE(buffers.NameToStruct(CZulName("vs.pads.pad[1]"), pad));
    // The block must match the pad's length of 1 byte, so two bytes are refused. The accepted byte
    // tracks the one value.
    EXPECT_FALSE(buffers.ModifyStruct(pad, {1, 2}));
    EXPECT_TRUE(buffers.ModifyStruct(pad, {42}));
    EXPECT_EQ(mFramework.Value("vs.pads.pad[1].level")->GetInteger(), 42);
    EXPECT_EQ(buffers.GetModifiedValues().size(), 1u);

    // A received block that covers the end of the common leaf and the start of nothing else.
    std::vector<CZulValue*> hit;
    const unsigned char data[] = {0x11, 0x22};
    const std::int32_t begin = kRoot + 28;
    // The two bytes land at offsets 28 and 29 of the common leaf, which hold step and sel, the
    // last two bytes of the leaf.
    EXPECT_TRUE(root->ReceiveMessageR(CZulAddressRange(begin, begin + 2), data, hit));
    ASSERT_EQ(hit.size(), 2u);
    EXPECT_EQ(hit[0]->GetName(), "step");
    EXPECT_EQ(mFramework.Value("vs.common.sel")->GetInteger(), 0x22);
    // A range outside the root's addresses is refused.
    EXPECT_FALSE(root->ReceiveMessageR(CZulAddressRange(0, 2), data, hit));
}
