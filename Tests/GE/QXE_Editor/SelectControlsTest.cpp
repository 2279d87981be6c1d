// The selection and bank combos and the kit listener on a panel of the test script: choices
// travel as values into the model's working copies, a refused discard puts the choice back,
// and the bank combos show "PRESET", "SONG" or "EDIT".

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "Tests/GeneralControls/KeywordFactory.h"

#include <cstdio>

using namespace EditorTest;

namespace {

// Builds one control element of the test script: the type and name, a 60 by 12 box at x 10 and the
// given y, the text writer w0, the value it follows, and any extra elements appended inside the
// control.
std::string Combo(const std::string& type, const std::string& name, long y, const std::string& value,
                  const std::string& extra = std::string())
{
    return "<control><type>" + type + "</type><name>" + name + "</name><position>10," + std::to_string(y) +
           "</position><size>60,12</size><textWriterRef>w0</textWriterRef><valueRef>" + value + "</valueRef>" +
           extra + "</control>";
}

struct SelectControls : ::testing::Test {
    // The control types are registered in the constructor, so they exist before SetUp builds the
    // script that names them.
    SelectControls()
    {
        // Five combos take their key from an A class's Type(); the three bank combos and the kit
        // listener are added without one.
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
        // Seven combos stacked 15 apart, the preset and song pattern combos both following the
        // current pattern number, plus the kit listener; each bank combo also names the edit value
        // it needs to build.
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
    // Adds a device named QXDISK before the start so the domain connects; the second TakeError
    // empties the messages of the start so later checks see only their own.
    void Connect()
    {
        f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
    }
    // The text a named pop control holds, compared below with PRESET, SONG, EDIT or a kit name.
    std::string Text(const std::string& name) const { return f.Get<CZulPopControl>(name)->GetText(); }
    CKeywordFactory mFactory;
    CEditorFramework f;
};

} // namespace

TEST_F(SelectControls, ChoicesTakeEntitiesFromTheBankTheyName)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The song pattern combo keeps itself in a static pointer, which is the control named sp.
    EXPECT_EQ(CSelectSongPatternCombo::sSingletonObj, f.Get<CSelectSongPatternCombo>("sp"));
    // Song pattern 3 through its number value.
    f.Change("vs.patternEdit.currentNumber", 3);
    // After connecting the bank is the song's (1), so number 3 loads song pattern 3 into the
    // working copy and the bank combo reads SONG.
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetSong().GetPattern(3));
    EXPECT_EQ(Text("bp"), "SONG");
    // The preset bank: only the preset combo acts.
    f.Change("vs.patternEdit.currentBank", 0);
    // With bank 0, number 7 takes preset pattern 7.
    f.Change("vs.patternEdit.currentNumber", 7);
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(7));
    EXPECT_EQ(Text("bp"), "PRESET");
    // A drum kit of the song through the kit listener; the combo shows the bare name.
    f.Change("vs.drumKitEdit.currentBank", 1);
    // Bank 1 with number 2 loads the song kit named SongKit3.
    f.Change("vs.drumKitEdit.currentNumber", 2);
    EXPECT_EQ(Model().GetTemporaryDrumKit().GetName(), "SongKit3");
    EXPECT_EQ(Text("dk"), "SongKit3");
    // While the model writes the values itself, nothing is taken.
    {
        // The scope sets the flag for this block only; while it is set, number 9 does not replace
        // the working pattern.
        U::CFlagScope disabled(CDisableSetTemporary::sIsDisableSetTemporaryPattern);
        f.Change("vs.patternEdit.currentNumber", 9);
    }
    // The pattern stays preset 7 after the flag is cleared, since the change came while it was
    // set.
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(7));
}

TEST_F(SelectControls, ARefusedDiscardPutsTheChoiceBack)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The bank is the song's after connecting, so this takes song pattern 14.
    f.Change("vs.patternEdit.currentNumber", 14);
    const CPattern taken = Model().GetTemporaryPattern();
    {
        CModel::CPatternModifier edit(Model());
        // Renaming the working copy makes it an unwritten edit, so the bank combo shows EDIT.
        edit.Target().SetName("EDITED  ");
    }
    EXPECT_EQ(Text("bp"), "EDIT");
    // Answer 1 to question 16 refuses to throw the edit away.
    f.mAnswers->mAnswers[16] = 1;
    f.Change("vs.patternEdit.currentNumber", 21);
    // Exactly one question, 16, was asked for the change to 21.
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
    // The refused choice is put back: number 14, the bank still the song's, and the edited name
    // and notes kept.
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
    // Started with no device, so there is no song.
    ASSERT_TRUE(f.Start());
    f.TakeError();
    auto* bank = f.Get<CSelectBankCombo>("bp");
    ASSERT_NE(bank, nullptr);
    // A menu answer of -1 closes the popup without a choice, so the bank stays as it is.
    f.mMenu.mAnswer = -1;
    bank->DoPopup();
    // Only PRESET is offered while the name table still holds both names.
    EXPECT_EQ(f.mMenu.mTree, "PRESET,");
    EXPECT_EQ(bank->GetNameTable().GetElements(), std::vector<std::string>({"PRESET", "SONG"}));
    ASSERT_NO_FATAL_FAILURE(Connect());
    bank->DoPopup();
    // Once connected both banks are offered and item 1, SONG, is checked as the current bank.
    EXPECT_EQ(f.mMenu.mTree, "PRESET,SONG");
    EXPECT_EQ(f.mMenu.mChecked, 1);
}

// Building fails when the bank combo's edit value is absent or names no known value; the monitor
// names the type, the control and the reference given.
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
        // A fresh framework for each case so each monitor holds only its own message.
        CEditorFramework f;
        EXPECT_FALSE(f.BuildEditor(Combo("selectBankPattern", "b", 0, "vs.patternEdit.currentBank", c.mExtra)));
        EXPECT_NE(f.mMonitor.find(c.mMonitor), std::string::npos) << "[" << f.mMonitor << "]";
    }
}

namespace {

// A section as the editor's script lays it out: the bank combo, and in its place beside it the
// preset combo while the bank is the presets' or the song combo while it is the song's, each in a
// panel that its open condition shows.
struct SectionChoice : ::testing::Test {
    // Only the pattern and arrangement combos are registered; this script has no drum kit
    // controls.
    SectionChoice()
    {
        mFactory.Add<CSelectPresetPatternCombo>(ASelectPresetPatternCombo::Type())
            .Add<CSelectSongPatternCombo>(ASelectSongPatternCombo::Type())
            .Add<CSelectPresetArrangeCombo>(ASelectPresetArrangeCombo::Type())
            .Add<CSelectSongArrangeCombo>(ASelectSongArrangeCombo::Type())
            .Add<CSelectPatternBankCombo>()
            .Add<CSelectArrangeBankCombo>();
    }
    // Wraps one selection combo, always named c, in a panel type at x 80 whose open condition
    // decides when it shows; the combo is then found as the panel name plus ".c".
    static std::string Choice(const std::string& type, const std::string& name, const std::string& condition,
                              const std::string& combo, long y, const std::string& value)
    {
        return "<panelType><type>" + type + "</type><name>" + name + "</name><position>80," + std::to_string(y) +
               "</position><size>60,12</size><openCondition>" + condition + "</openCondition>" +
               "<control><type>" + combo + "</type><name>c</name><position>0,0</position><size>60,12</size>"
               "<textWriterRef>w0</textWriterRef><valueRef>" + value + "</valueRef></control></panelType>";
    }
    void SetUp() override
    {
        // Each bank combo is followed by two panel slots, PP and SP or PA and SA, which the panel
        // types below fill.
        const std::string controls =
            Combo("selectBankPattern", "bp", 0, "vs.patternEdit.currentBank",
                  "<isEditValueRef>vs.patternEdit.isEdit</isEditValueRef>") +
            "<panel><type>PP</type></panel><panel><type>SP</type></panel>" +
            Combo("selectBankArrange", "ba", 20, "vs.arrangeEdit.currentBank",
                  "<isEditValueRef>vs.arrangeEdit.isEdit</isEditValueRef>") +
            "<panel><type>PA</type></panel><panel><type>SA</type></panel>";
        // The condition with ",!" opens the preset panel while the bank value is 0; the plain one
        // opens the song panel while it is not.
        const std::string panels =
            Choice("PP", "presetPattern", "vs.patternEdit.currentBank,!", "selectPresetPattern", 0,
                   "vs.patternEdit.currentNumber") +
            Choice("SP", "songPattern", "vs.patternEdit.currentBank", "selectSongPattern", 0,
                   "vs.patternEdit.currentNumber") +
            Choice("PA", "presetArrange", "vs.arrangeEdit.currentBank,!", "selectPresetArrange", 20,
                   "vs.arrangeEdit.currentNumber") +
            Choice("SA", "songArrange", "vs.arrangeEdit.currentBank", "selectSongArrange", 20,
                   "vs.arrangeEdit.currentNumber");
        ASSERT_TRUE(f.BuildEditor(controls, panels)) << f.mMonitor;
    }
    // What the user reads in the pattern and the arrangement sections: the text the open combo
    // draws.
    std::string Shown(const std::string& section)
    {
        // Tries the preset panel first; the first open combo gives the answer, drawn or not.
        for (const char* bank : {"preset", "song"}) {
            auto* combo = f.Get<CZulPopControl>(bank + section + ".c");
            if (combo == nullptr || !combo->IsOpen())
                continue;
            // Draw records each drawing call as a text line in f.mDraws.mLines.
            f.Draw(combo);
            // Written into the combo's whole text area, 60 wide less the button.
            const std::string text = combo->GetText();
            for (const std::string& line : f.mDraws.mLines) {
                long left = 0, top = 0, right = 0, bottom = 0;
                char writer[16] = {};
                // A line counts only when it parses as a text draw with a box wider than 30 and
                // ends with the combo's text, so narrow draws and other text do not match.
                if (std::sscanf(line.c_str(), "text %15s %ld,%ld,%ld,%ld", writer, &left, &top, &right, &bottom) == 5 &&
                    right - left > 30 && line.size() >= text.size() &&
                    line.compare(line.size() - text.size(), text.size(), text) == 0)
                    return text;
            }
            // Open, but its text was not drawn in the wide box.
            return "(not drawn) " + text;
        }
        // Neither combo is open.
        return "(none shown)";
    }
    // Formats a row as the combos name entries, the number shown one higher: slot 4 with "S%03ld :
    // %s" gives "S005 : " and the name; a row longer than 63 characters is cut.
    static std::string Row(const char* format, long n, const std::string& name)
    {
        char row[64];
        std::snprintf(row, sizeof row, format, n + 1, name.c_str());
        return row;
    }
    CKeywordFactory mFactory;
    CEditorFramework f;
};

TEST_F(SectionChoice, TheComboShownNamesTheEntryLoadedInEitherBank)
{
    f.AddDevice("QXDISK");
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    f.TakeError();
    const CQXCollection& song = Model().GetSong();
    const CQXCollection& preset = Model().GetPreset();
    // The card's current song is read at the start: its first pattern and arrangement, by slot.
    ASSERT_EQ(f.Integer("vs.patternEdit.currentBank"), 1);
    EXPECT_EQ(Shown("Pattern"), Row("S%03ld : %s", 0, song.GetPattern(0)->GetName()));
    ASSERT_EQ(f.Integer("vs.arrangeEdit.currentBank"), 1);
    EXPECT_EQ(Shown("Arrange"), Row("S%ld : %s", 0, song.GetArrange(0)->GetName()));

    f.Change("vs.patternEdit.currentNumber", 4);
    EXPECT_EQ(Shown("Pattern"), Row("S%03ld : %s", 4, song.GetPattern(4)->GetName()));
    EXPECT_EQ(Model().GetTemporaryPattern(), *song.GetPattern(4));

    // The bank switched: the preset of that number is what the section holds and names.
    f.Change("vs.patternEdit.currentBank", 0);
    EXPECT_EQ(Shown("Pattern"), Row("P%03ld : %s", 4, preset.GetPattern(4)->GetName()));
    EXPECT_EQ(Model().GetTemporaryPattern(), *preset.GetPattern(4));
    f.Change("vs.patternEdit.currentBank", 1);
    EXPECT_EQ(Shown("Pattern"), Row("S%03ld : %s", 4, song.GetPattern(4)->GetName()));
    EXPECT_EQ(Model().GetTemporaryPattern(), *song.GetPattern(4));

    // With edits not written, switching the bank asks first; refused, the bank and the edits stay.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("EDITED  ");
    }
    f.mAnswers->mAnswers[16] = 1;
    // Refusing question 16 keeps bank 1 and the edited copy, and the song combo still names song
    // pattern 4 as stored, not the edited name.
    f.Change("vs.patternEdit.currentBank", 0);
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
    EXPECT_EQ(f.Integer("vs.patternEdit.currentBank"), 1);
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "EDITED  ");
    EXPECT_EQ(Shown("Pattern"), Row("S%03ld : %s", 4, song.GetPattern(4)->GetName()));

    f.Change("vs.arrangeEdit.currentNumber", 3);
    EXPECT_EQ(Shown("Arrange"), Row("S%ld : %s", 3, song.GetArrange(3)->GetName()));
    f.Change("vs.arrangeEdit.currentBank", 0);
    // The preset arrangement row is checked only for its name and a leading P.
    EXPECT_NE(Shown("Arrange").find(preset.GetArrange(3)->GetName()), std::string::npos) << Shown("Arrange");
    EXPECT_EQ(Shown("Arrange").rfind("P", 0), 0u) << Shown("Arrange");
}

TEST_F(SectionChoice, AfterAWriteTheComboNamesTheSlotWritten)
{
    // This test writes to the device, so it needs a tmpfs card and is skipped with the refusal
    // reason otherwise.
    if (f.AddTmpfsDevice("QXDISK").empty()) {
        QX_NEED_MISSING(f.mMountRefusal);
    }
    ASSERT_TRUE(f.Start());
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    f.TakeError();
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("NEWGROOV");
    }
    // Opens the write panel, picks slot index 6 and runs WritePattern, expecting an empty result
    // and no error message.
    CDomain::DoCommandFunction("WritePatternPanel");
    CWritePatternModalList::sSelectedIndex = 6;
    EXPECT_EQ(FunctionManager().Call("WritePattern", "", -1), "");
    EXPECT_EQ(f.TakeError(), "");
    // After the write the song is read again, so slot 6 holds the new name.
    ASSERT_NE(Model().GetSong().GetPattern(6), nullptr) << "the song loaded after the write";
    ASSERT_EQ(Model().GetSong().GetPattern(6)->GetName(), "NEWGROOV");
    // Bank and number follow the written slot, which the combo shows as S007, one above index 6.
    EXPECT_EQ(f.Integer("vs.patternEdit.currentBank"), 1);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), 6);
    EXPECT_EQ(Shown("Pattern"), "S007 : NEWGROOV");
    // Again into the slot shown: its number stays, its name changes.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("SECONDGR");
    }
    CDomain::DoCommandFunction("WritePatternPanel");
    // Writing into the same slot keeps number 6; only the name shown changes.
    CWritePatternModalList::sSelectedIndex = 6;
    EXPECT_EQ(FunctionManager().Call("WritePattern", "", -1), "");
    EXPECT_EQ(f.TakeError(), "");
    EXPECT_EQ(Shown("Pattern"), "S007 : SECONDGR");
}

} // namespace
