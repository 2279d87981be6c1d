// The selection and bank combos and the kit listener on a panel of the test script: choices
// travel as values into the model's working copies, a refused discard puts the choice back,
// and the bank combos show "PRESET", "SONG" or "EDIT".

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "Tests/GeneralControls/KeywordFactory.h"

using namespace EditorTest;

namespace {

std::string Combo(const std::string& type, const std::string& name, long y, const std::string& value,
                  const std::string& extra = std::string())
{
    return "<control><type>" + type + "</type><name>" + name + "</name><position>10," + std::to_string(y) +
           "</position><size>60,12</size><textWriterRef>w0</textWriterRef><valueRef>" + value + "</valueRef>" +
           extra + "</control>";
}

struct SelectControls : ::testing::Test {
    SelectControls()
    {
        mFactory.Add<CSelectPresetPatternCombo>(ASelectPresetPatternCombo::Type())
            .Add<CSelectSongPatternCombo>(ASelectSongPatternCombo::Type())
            .Add<CSelectPresetArrangeCombo>(ASelectPresetArrangeCombo::Type())
            .Add<CSelectSongArrangeCombo>(ASelectSongArrangeCombo::Type())
            .Add<CSelectDrumKitCombo>(ASelectDrumKitCombo::Type())
            .Add<CSelectPatternBankCombo>()
            .Add<CSelectArrangeBankCombo>()
            .Add<CSelectDrumKitBankCombo>()
            .Add<CSelectKitListener>();
    }
    void SetUp() override
    {
        const std::string controls =
            Combo("selectPresetPattern", "pp", 0, "vs.patternEdit.currentNumber") +
            Combo("selectSongPattern", "sp", 15, "vs.patternEdit.currentNumber") +
            Combo("selectBankPattern", "bp", 30, "vs.patternEdit.currentBank",
                  "<isEditValueRef>vs.patternEdit.isEdit</isEditValueRef>") +
            Combo("selectPresetArrange", "pa", 45, "vs.arrangeEdit.currentNumber") +
            Combo("selectSongArrange", "sa", 60, "vs.arrangeEdit.currentNumber") +
            Combo("selectDrumKit", "dk", 75, "vs.drumKitEdit.currentNumber") +
            Combo("selectBankDrumKit", "bk", 90, "vs.drumKitEdit.currentBank",
                  "<isEditValueRef>vs.drumKitEdit.isEdit</isEditValueRef>") +
            "<control><type>selectKitListener</type><name>kl</name><position>0,0</position><size>1,1</size>"
            "</control>";
        ASSERT_TRUE(f.BuildEditor(controls)) << f.mMonitor;
    }
    void Connect()
    {
        f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
    }
    std::string Text(const std::string& name) const { return f.Get<CZulPopControl>(name)->GetText(); }
    CKeywordFactory mFactory;
    CEditorFramework f;
};

} // namespace

TEST_F(SelectControls, ChoicesTakeEntitiesFromTheBankTheyName)
{
    Connect();
    EXPECT_EQ(CSelectSongPatternCombo::sSingletonObj, f.Get<CSelectSongPatternCombo>("sp"));
    // Song pattern 3 through its number value.
    f.Change("vs.patternEdit.currentNumber", 3);
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetSong().GetPattern(3));
    EXPECT_EQ(Text("bp"), "SONG");
    // The preset bank: only the preset combo acts.
    f.Change("vs.patternEdit.currentBank", 0);
    f.Change("vs.patternEdit.currentNumber", 7);
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(7));
    EXPECT_EQ(Text("bp"), "PRESET");
    // A drum kit of the song through the kit listener; the combo shows the bare name.
    f.Change("vs.drumKitEdit.currentBank", 1);
    f.Change("vs.drumKitEdit.currentNumber", 2);
    EXPECT_EQ(Model().GetTemporaryDrumKit().GetName(), "SongKit3");
    EXPECT_EQ(Text("dk"), "SongKit3");
    // While the model writes the values itself, nothing is taken.
    {
        U::CFlagScope disabled(CDisableSetTemporary::sIsDisableSetTemporaryPattern);
        f.Change("vs.patternEdit.currentNumber", 9);
    }
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(7));
}

TEST_F(SelectControls, ARefusedDiscardPutsTheChoiceBack)
{
    Connect();
    f.Change("vs.patternEdit.currentNumber", 14);
    const CPattern taken = Model().GetTemporaryPattern();
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("EDITED  ");
    }
    EXPECT_EQ(Text("bp"), "EDIT");
    f.mAnswers->mAnswers[16] = 1;
    f.Change("vs.patternEdit.currentNumber", 21);
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), 14);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentBank"), 1);
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "EDITED  ");
    EXPECT_EQ(Model().GetTemporaryPattern().GetNotes(), taken.GetNotes());
    // Choosing again and agreeing takes it.
    f.mAnswers->mAnswers[16] = 0;
    f.Change("vs.patternEdit.currentNumber", 21);
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetSong().GetPattern(21));
    EXPECT_EQ(Text("bp"), "SONG");
}

TEST_F(SelectControls, BankMenuWithoutASongOffersOnlyThePresets)
{
    ASSERT_TRUE(f.Start());
    f.TakeError();
    auto* bank = f.Get<CSelectBankCombo>("bp");
    f.mMenu.mAnswer = -1;
    bank->DoPopup();
    EXPECT_EQ(f.mMenu.mTree, "PRESET,");
    EXPECT_EQ(bank->GetNameTable().GetElements(), std::vector<std::string>({"PRESET", "SONG"}));
    Connect();
    bank->DoPopup();
    EXPECT_EQ(f.mMenu.mTree, "PRESET,SONG");
    EXPECT_EQ(f.mMenu.mChecked, 1);
}

TEST(SelectBankCombo, NeedsItsEditValue)
{
    CKeywordFactory factory;
    factory.Add<CSelectPatternBankCombo>();
    struct Case {
        std::string mExtra;
        std::string mMonitor;
    };
    const Case cases[] = {
        {"", "isEditValueRef is invalid for selectBankPattern. : b : \n"},
        {"<isEditValueRef>vs.no.such</isEditValueRef>",
         "isEditValueRef is invalid for selectBankPattern. : b : vs.no.such\n"},
    };
    for (const Case& c : cases) {
        CEditorFramework f;
        EXPECT_FALSE(f.BuildEditor(Combo("selectBankPattern", "b", 0, "vs.patternEdit.currentBank", c.mExtra)));
        EXPECT_NE(f.mMonitor.find(c.mMonitor), std::string::npos) << "[" << f.mMonitor << "]";
    }
}
