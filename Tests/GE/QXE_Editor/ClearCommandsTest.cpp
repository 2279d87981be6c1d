// The Clear commands of the pattern and arrangement sections, on the edit views and the sections'
// selection controls laid out as the program's script has them: a copy cleared (answered OK)
// counts as edited, its Bank reads EDIT and its No. "---", and a later bank change or Read Song
// asks before the cleared copy goes.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"

#include <functional>

using namespace EditorTest;

namespace {

// A section's entry combo on a panel of its own that follows the bank, as in the program's
// script: choosing a bank opens the panel whose combo takes that bank's entry.
std::string ChoicePanel(const std::string& section, const std::string& type, bool song)
{
    return "<panelType><type>" + type + "Choice</type><name>" + type + "Choice</name><position>0,270</position>"
           "<size>60,12</size><openCondition>vs." + section + ".currentBank" + (song ? "" : ",!") +
           "</openCondition><control><type>" + type + "</type><name>combo</name><position>0,0</position>"
           "<size>60,12</size><textWriterRef>w0</textWriterRef><valueRef>vs." + section +
           ".currentNumber</valueRef></control></panelType>";
}

std::string SectionControls(const std::string& section, const std::string& kind, long y)
{
    const std::string edit = "<isEditValueRef>vs." + section + ".isEdit</isEditValueRef>";
    return "<control><type>selectBank" + kind + "</type><name>" + section + "Bank</name><position>360," +
           std::to_string(y) + "</position><size>30,12</size><textWriterRef>w0</textWriterRef><valueRef>vs." + section +
           ".currentBank</valueRef>" + edit + "</control><control><type>numberStatic</type><name>" + section +
           "Number</name><position>360," + std::to_string(y + 14) + "</position><size>30,12</size>"
           "<textWriterRef>w0</textWriterRef><valueRef>vs." + section + ".currentNumber</valueRef>"
           "<offsetValue>1</offsetValue>" + edit + "</control><panel><type>selectPreset" + kind +
           "Choice</type></panel><panel><type>selectSong" + kind + "Choice</type></panel>";
}

struct ClearCommands : ::testing::Test {
    void SetUp() override
    {
        const std::string timeline =
            "<control><type>arrangeEdit</type><name>arr</name><position>10,262</position><size>340,30</size>"
            "<embankmentLeft>60</embankmentLeft><embankmentRight>50</embankmentRight></control>";
        const std::string choices = ChoicePanel("patternEdit", "selectPresetPattern", false) +
                                    ChoicePanel("patternEdit", "selectSongPattern", true) +
                                    ChoicePanel("arrangeEdit", "selectPresetArrange", false) +
                                    ChoicePanel("arrangeEdit", "selectSongArrange", true);
        ASSERT_TRUE(f.BuildViews(GridControl() + timeline + SectionControls("patternEdit", "Pattern", 10) +
                                     SectionControls("arrangeEdit", "Arrange", 40),
                                 std::string(), choices))
            << f.mMonitor;
        f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
    }
    std::string Text(const std::string& name) const { return f.Get<CZulStaticTextControl>(name)->GetText(); }
    std::string BankText(const std::string& name) const { return f.Get<CZulPopControl>(name)->GetText(); }
    CViewsFramework f;
};

} // namespace

TEST_F(ClearCommands, AClearedCopyCountsAsEditedAndIsAskedForBeforeItGoes)
{
    struct SSection {
        const char* mClear;
        const char* mSection;
        std::function<bool()> mIsCleared;
    };
    const SSection sections[] = {
        {"ClearPattern", "patternEdit", [] { return Model().GetTemporaryPattern().GetNotes().empty(); }},
        {"ClearArrange", "arrangeEdit",
         [] {
             const auto& maps = Model().GetTemporaryArrange().GetMaps();
             return maps.size() == 1 && maps[0].patternGroup == 0 && maps[0].patternNumber == 313;
         }},
    };
    for (const SSection& s : sections) {
        SCOPED_TRACE(s.mClear);
        const std::string section = s.mSection;
        ASSERT_EQ(f.Integer("vs." + section + ".currentBank"), 1);
        ASSERT_FALSE(s.mIsCleared());
        f.mAnswers->mAlerts.clear();
        f.mAnswers->mAnswers = {{10, 0}};
        CDomain::DoCommandFunction(s.mClear);
        ASSERT_EQ(f.mAnswers->Codes(), std::vector<int>({10}));
        ASSERT_TRUE(s.mIsCleared());
        EXPECT_EQ(f.Integer("vs." + section + ".isEdit"), 1);
        EXPECT_TRUE(Model().IsModified());
        EXPECT_EQ(BankText(section + "Bank"), "EDIT");
        EXPECT_EQ(Text(section + "Number"), "---");

        // Read Song and the preset bank each ask first; cancelled, the cleared copy stays.
        f.mAnswers->mAlerts.clear();
        f.mAnswers->mAnswers = {{13, 1}, {16, 1}};
        CDomain::DoCommandFunction("ReadSongPanel");
        EXPECT_EQ(f.Integer("vs.panel.readSong"), 0);
        f.Set("vs." + section + ".currentBank", 0);
        EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({13, 16}));
        EXPECT_TRUE(s.mIsCleared());
        EXPECT_EQ(f.Integer("vs." + section + ".currentBank"), 1);
        EXPECT_EQ(BankText(section + "Bank"), "EDIT");

        // Agreed, the preset takes its place, unedited.
        f.mAnswers->mAlerts.clear();
        f.mAnswers->mAnswers = {{16, 0}};
        f.Set("vs." + section + ".currentBank", 0);
        EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
        EXPECT_FALSE(s.mIsCleared());
        EXPECT_EQ(f.Integer("vs." + section + ".isEdit"), 0);
        EXPECT_EQ(BankText(section + "Bank"), "PRESET");
        f.Set("vs." + section + ".currentBank", 1);
    }
}
