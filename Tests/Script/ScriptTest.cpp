// The editor's script as the build ships it: read and built by the real framework, with every
// picture it names loaded from the build's script folder. The editor's controls that stand
// above the framework are built by their own classes where this tree has them; the others by
// stand-ins that check what their attributes name (values, pictures, writers, tables).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "GE/Zul/Control/ZulKnobControl.h"
#include "GE/Zul/Control/ZulPopEditControl.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/FrameWork/ScriptParser.h"
#include "GE/Zul/FrameWork/ZulDef.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"
#include "General/Com/Controls/Buttons.h"
#include "General/Com/Controls/ComboControl.h"
#include "General/Com/Controls/DecimalEditControl.h"
#include "General/Com/Controls/QXNameListControls.h"
#include "General/Com/Controls/VoiceMonitor.h"
#include "General/Com/Controls/ZoomControls.h"
#include "Platform/Draw/PngFile.h"
#include "Tests/GE/Zul/Control/ViewTestSupport.h"

// Once the editor core is in the tree, its own controls read their attributes.
#if __has_include("GE/QXE_Editor/Executable/Com/DomainControls.h")
#define QX_HAVE_EDITOR_CORE 1
#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/ConnectButton.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/QXE_Editor/Executable/Com/WriteButton.h"
#else
#define QX_HAVE_EDITOR_CORE 0
#endif

namespace {

// Ends with a slash because file names are appended to it directly, and the state bitmaps are
// pointed at it.
const std::string kScriptFolder = std::string(QX_BINARY_DIR) + "/Script/QXE/";

// Read in binary so the Shift_JIS bytes arrive as stored; a missing script yields an empty string,
// which SetUp rejects.
std::string ReadScriptText()
{
    std::ifstream in(kScriptFolder + "Script.xml", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The editor's control keywords, in the order its control factory compares them.
const std::vector<std::string> kEditorKeywords = {
    "patternMatrixEdit", "arrangeEdit", "connectButton", "nameEdit", "noteDrumPad", "tempoKnob",
    "zoomBar", "zoomButton", "decimalEdit", "combo", "selectBankPattern", "selectBankArrange",
    "selectBankDrumKit", "selectPresetPattern", "selectPresetArrange", "selectSongPattern",
    "selectSongArrange", "selectDrumKit", "selectKitListener", "timeSigCombo", "writeButton",
    "commandButton", "playButton", "playControl", "panControl", "currentToneListener",
    "modifiedListener", "numberStatic", "velocityEdit", "rectButton", "circleButton",
    "currentKitTone", "dragSymbol", "songNameList", "patternNameList", "arrangeNameList",
    "drumKitNameList", "selectToneCopyList", "silkText", "voiceMonitor"};

// Checks one attribute that names something the framework must hold.
bool CheckReference(const CZulElementDef& element, const std::string& owner)
{
    const std::string& tag = element.mName;
    const std::string& text = element.mContent;
    // A case-sensitive suffix test. The size check comes first, so a tag shorter than the tail
    // gives false instead of handing compare a wrapped-around position, which would throw.
    auto endsWith = [&tag](const std::string& tail) {
        return tag.size() >= tail.size() && tag.compare(tag.size() - tail.size(), tail.size(), tail) == 0;
    };
    CZulResourceManager* resources = CZulResource::sResourceManager;
    // Starts true, so a tag that matches none of the reference suffixes names nothing to look up
    // and passes.
    bool found = true;
    // The ValueRef test comes first, so any tag ending in it, such as isEditValueRef, is resolved
    // as a named value, and the result of Associate decides.
    if (endsWith("ValueRef")) {
        CZulValueRef ref{CZulName(text)};
        found = ref.Associate();
    } else if (tag == "bitmapRef" || endsWith("PictureRef")) {
        found = resources->FindBitmap(text) != nullptr;
    } else if (endsWith("WriterRef")) {
        found = resources->FindTextWriter(text) != nullptr;
    } else if (endsWith("StringTableRef")) {
        found = resources->FindStringTable(text) != nullptr;
    }
    // A miss is recorded as a test failure naming the owner, tag and text, and false is also
    // returned so that the caller's conversion fails.
    if (!found) {
        ADD_FAILURE() << owner << ": " << tag << " names nothing: " << text;
    }
    return found;
}

// Takes "isEditValueRef", which the bank combos and number statics need.
bool TakeEditValue(CZulElementDefs& elements, const std::string& owner)
{
    bool given = false;
    // Every isEditValueRef is checked and erased, so the base class's conversion that follows is
    // not handed it. The first one that names nothing returns false at once and leaves itself and
    // any later ones in place. Two valid copies both go, and the attribute counts as given.
    for (auto it = elements.begin(); it != elements.end();) {
        if (it->mName == "isEditValueRef") {
            if (!CheckReference(*it, owner)) {
                return false;
            }
            given = true;
            it = elements.erase(it);
        } else {
            ++it;
        }
    }
    // A control of these keywords without the attribute fails its conversion.
    if (!given) {
        ADD_FAILURE() << owner << " has no isEditValueRef";
    }
    return given;
}

// A control the editor core or the edit views provide: its common attributes as any control's,
// every other attribute checked for what it names and taken.
class CStandIn : public CZulControl {
public:
    explicit CStandIn(std::string type) : mType(std::move(type)) {}
    const std::string& GetType() const override { return mType; }
    bool ConvertFromElementDefs(CZulElementDefs& elements) override
    {
        // The base conversion runs first for the attributes every control has. Writing
        // CheckReference(...) && ok keeps checking after a failure, so one build reports every bad
        // reference, not just the first.
        if (!CZulControl::ConvertFromElementDefs(elements)) {
            return false;
        }
        bool ok = true;
        for (const CZulElementDef& element : elements) {
            ok = CheckReference(element, mType + " " + mName) && ok;
            mAttributes.insert(element.mName);
        }
        elements.clear();
        return ok;
    }
    void Draw(UL::ADrawInfo*) override {}
    std::set<std::string> mAttributes;

private:
    std::string mType;
};

// A class of this tree answering an editor keyword whose own class adds no attributes.
template <class Base> class CTyped : public Base {
public:
    // Base is a class of this tree. The wrapper only reports the script's keyword as its type and,
    // when editValue is set, takes isEditValueRef before Base's conversion sees the rest; for
    // example, selectBankPattern builds a combo that requires that attribute.
    explicit CTyped(std::string type, bool editValue = false) : mType(std::move(type)), mEditValue(editValue) {}
    const std::string& GetType() const override { return mType; }
    bool ConvertFromElementDefs(CZulElementDefs& elements) override
    {
        if (mEditValue && !TakeEditValue(elements, mType)) {
            return false;
        }
        return Base::ConvertFromElementDefs(elements);
    }

private:
    std::string mType;
    bool mEditValue;
};

// The abstract selection combos need their list getters. These return no list, and the script is
// still built and opened with them.
class CPresetPatterns : public ASelectPresetPatternCombo {
public:
    const CPatterns* GetPresetPatterns() const override { return nullptr; }
};
class CSongPatterns : public ASelectSongPatternCombo {
public:
    const CPatterns* GetSongPatterns() const override { return nullptr; }
};
class CSongArranges : public ASelectSongArrangeCombo {
public:
    const CArranges* GetSongArranges() const override { return nullptr; }
};
class CDrumKits : public ASelectDrumKitCombo {
public:
    // Written ::CDrumKits because inside this class the plain name means the class itself;
    // fromSong is set on every call, as an out parameter.
    const ::CDrumKits* GetDrumKits(bool& fromSong) const override
    {
        fromSong = false;
        return nullptr;
    }
};

class CScriptControlFactory : public CZulControlFactory {
public:
    CScriptControlFactory() : CZulControlFactory(Registered) {}

    std::unique_ptr<CZulControl> CreateControl(const std::string& type) const override
    {
        mAsked.insert(type);
#if QX_HAVE_EDITOR_CORE
        // With the editor core, its class wins for any keyword it knows. A null from it falls
        // through to the lines below: the tree's classes, then CTyped wrappers, then a CStandIn
        // for any editor keyword left, and the framework's own types last.
        if (std::unique_ptr<CZulControl> control = CreateCoreControl(type)) {
            return control;
        }
#endif
        if (type == "rectButton") return std::make_unique<CRectButton>();
        if (type == "circleButton") return std::make_unique<CCircleButton>();
        if (type == "combo") return std::make_unique<CComboControl>();
        if (type == "decimalEdit") return std::make_unique<CDecimalEditControl>();
        if (type == "zoomBar") return std::make_unique<CZoomBar>();
        if (type == "zoomButton") return std::make_unique<CZoomButton>();
        if (type == "voiceMonitor") return std::make_unique<CVoiceMonitor>();
        if (type == "selectPresetPattern") return std::make_unique<CPresetPatterns>();
        if (type == "selectPresetArrange") return std::make_unique<ASelectPresetArrangeCombo>();
        if (type == "selectSongPattern") return std::make_unique<CSongPatterns>();
        if (type == "selectSongArrange") return std::make_unique<CSongArranges>();
        if (type == "selectDrumKit") return std::make_unique<CDrumKits>();
        if (type == "songNameList") return std::make_unique<ASongNameListControl>();
        if (type == "patternNameList") return std::make_unique<APatternNameListControl>();
        if (type == "arrangeNameList") return std::make_unique<AArrangeNameListControl>();
        if (type == "drumKitNameList") return std::make_unique<ADrumKitNameListControl>();
        // selectToneCopyList has no list class of its own here, so a drum kit name list stands in
        // and reports the keyword as its type.
        if (type == "selectToneCopyList") return std::make_unique<CTyped<ADrumKitNameListControl>>(type);
        // These four buttons are rect buttons that report their own keyword.
        if (type == "connectButton" || type == "commandButton" || type == "playButton" || type == "writeButton")
            return std::make_unique<CTyped<CRectButton>>(type);
        if (type == "noteDrumPad") return std::make_unique<CTyped<CCircleButton>>(type);
        if (type == "tempoKnob") return std::make_unique<CTyped<CZulKnobControl>>(type);
        if (type == "nameEdit") return std::make_unique<CTyped<CZulPopEditControl>>(type);
        if (type == "velocityEdit") return std::make_unique<CTyped<CDecimalEditControl>>(type);
        if (type == "currentKitTone" || type == "timeSigCombo") return std::make_unique<CTyped<CComboControl>>(type);
        // The bank combos and numberStatic pass true: they must carry isEditValueRef, which is
        // taken before the base conversion.
        if (type == "selectBankPattern" || type == "selectBankArrange" || type == "selectBankDrumKit")
            return std::make_unique<CTyped<CComboControl>>(type, true);
        if (type == "numberStatic") return std::make_unique<CTyped<CZulStaticTextControl>>(type, true);
        if (std::find(kEditorKeywords.begin(), kEditorKeywords.end(), type) != kEditorKeywords.end())
            return std::make_unique<CStandIn>(type);
        // Keywords outside the editor's list go to the framework's own factory.
        return CZulControlFactory::CreateControl(type);
    }

    // Every keyword the framework asked for, once each however often it was asked; mutable because
    // CreateControl is const.
    mutable std::set<std::string> mAsked;

private:
#if QX_HAVE_EDITOR_CORE
    // Returns null for keywords the core has no class for, among them patternMatrixEdit,
    // arrangeEdit, dragSymbol and plain controls such as combo or rectButton.
    static std::unique_ptr<CZulControl> CreateCoreControl(const std::string& type)
    {
        if (type == "connectButton") return std::make_unique<CConnectButton>();
        if (type == "nameEdit") return std::make_unique<CNameEdit>();
        if (type == "noteDrumPad") return std::make_unique<CNoteDrumPad>();
        if (type == "tempoKnob") return std::make_unique<CTempoKnob>();
        if (type == "selectBankPattern") return std::make_unique<CSelectPatternBankCombo>();
        if (type == "selectBankArrange") return std::make_unique<CSelectArrangeBankCombo>();
        if (type == "selectBankDrumKit") return std::make_unique<CSelectDrumKitBankCombo>();
        if (type == "selectPresetPattern") return std::make_unique<CSelectPresetPatternCombo>();
        if (type == "selectPresetArrange") return std::make_unique<CSelectPresetArrangeCombo>();
        if (type == "selectSongPattern") return std::make_unique<CSelectSongPatternCombo>();
        if (type == "selectSongArrange") return std::make_unique<CSelectSongArrangeCombo>();
        if (type == "selectDrumKit") return std::make_unique<CSelectDrumKitCombo>();
        if (type == "selectKitListener") return std::make_unique<CSelectKitListener>();
        if (type == "timeSigCombo") return std::make_unique<CSelectTimeSigCombo>();
        if (type == "writeButton") return std::make_unique<CWriteButton>();
        if (type == "commandButton") return std::make_unique<CCommandButton>();
        if (type == "playButton") return std::make_unique<CPlayButton>();
        if (type == "playControl") return std::make_unique<CPlayControl>();
        if (type == "panControl") return std::make_unique<CPanControl>();
        if (type == "currentToneListener") return std::make_unique<CCurrentToneListener>();
        if (type == "modifiedListener") return std::make_unique<CModifiedListener>();
        if (type == "numberStatic") return std::make_unique<CNumberStatic>();
        if (type == "velocityEdit") return std::make_unique<CVelocityEdit>();
        if (type == "currentKitTone") return std::make_unique<CCurrentKitTone>();
        if (type == "songNameList") return std::make_unique<CReadSongModalList>();
        if (type == "patternNameList") return std::make_unique<CWritePatternModalList>();
        if (type == "arrangeNameList") return std::make_unique<CWriteArrangeModalList>();
        if (type == "drumKitNameList") return std::make_unique<CWriteDrumKitModalList>();
        if (type == "selectToneCopyList") return std::make_unique<CToneCopyModalList>();
        if (type == "silkText") return std::make_unique<CSilkText>();
        return nullptr;
    }
#endif
};

// Every control definition of the script's panel types, as (panel type, keyword, elements).
struct SControlDef {
    // The type named in the enclosing panelType, or empty when the control came before that type.
    std::string mPanelType;
    CZulDef mDef;
    // Returns the first element with the tag, or an empty string when there is none. An attribute
    // given empty reads the same as a missing one, and callers test empty().
    std::string Content(const std::string& tag) const
    {
        for (const CZulElementDef& e : mDef.mElements) {
            if (e.mName == tag) {
                return e.mContent;
            }
        }
        return "";
    }
};

std::vector<SControlDef> ReadControlDefs(const std::string& script)
{
    std::vector<SControlDef> defs;
    std::istringstream in(script);
    CScriptParser top(in);
    std::string tag;
    std::string content;
    // The same parser runs twice. The outer pass reads the script's top-level tags and handles
    // only panelType; each panelType's content is parsed again for its type and controls. Reading
    // stops when GetTag gives an empty tag.
    while (!top.GetTag(tag).empty()) {
        if (tag != "panelType") {
            continue;
        }
        std::istringstream typeIn(top.GetContent(content));
        CScriptParser type(typeIn);
        std::string typeName;
        std::string inner;
        while (!type.GetTag(inner).empty()) {
            std::string text;
            type.GetContent(text);
            if (inner == "type") {
                typeName = text;
            } else if (inner == "control") {
                // Each control takes the panel type read so far, so within a panelType the type
                // must come before its controls.
                SControlDef def{typeName, {}};
                def.mDef.Read(text);
                defs.push_back(std::move(def));
            }
        }
    }
    return defs;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mScript = ReadScriptText();
        ASSERT_FALSE(mScript.empty()) << "no script in " << kScriptFolder;
        // Picture names in the script resolve against the build's script folder. TearDown sets the
        // folder back to empty so that later tests do not load from it.
        CZulStateBitmap::SetDirectoryName(kScriptFolder);
    }
    void TearDown() override { CZulStateBitmap::SetDirectoryName(""); }

    bool Build()
    {
        // The return value says whether the script was built. mMonitor, which the failure messages
        // print, must stay empty even when the build succeeded.
        const bool built = mFramework.Build(mScript);
        EXPECT_EQ(mFramework.mMonitor, "");
        return built;
    }

    std::string mScript;
    // Declared before the framework, so it is constructed before and destroyed after it.
    CScriptControlFactory mFactory;
    CViewFramework mFramework;
};

TEST_F(ScriptTest, IsShiftJisWithTheDeclarationTheReaderExpects)
{
    // rfind from position 0 matches only at the very start, so the declaration must be the
    // script's first bytes.
    EXPECT_EQ(mScript.rfind("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", 0), 0u);
    // Labels and tips are English: plain ASCII, which Shift_JIS keeps byte for byte.
    EXPECT_TRUE(std::all_of(mScript.begin(), mScript.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
}

TEST_F(ScriptTest, BuildsEveryPanelWithTheFrameworkAndOpensThem)
{
    ASSERT_TRUE(Build()) << mFramework.mMonitor;
    std::vector<std::string> names;
    for (const auto& panel : mFramework.mViews->RootPanels()) {
        names.push_back(panel->GetName());
    }
    // The expected list fixes the order as well as the set: main first, then the modal panels.
    EXPECT_EQ(names, (std::vector<std::string>{"main", "readSong", "writePattern", "writeArrange", "writeDrumKit", "toneCopy"}));

#if QX_HAVE_EDITOR_CORE
    EXPECT_NE(dynamic_cast<CConnectButton*>(mFramework.Control("main.connect")), nullptr);
    EXPECT_NE(dynamic_cast<CSilkText*>(mFramework.Control("main.patternTitle")), nullptr);
#endif
    // Opening loads the background and every control's pictures and binds every reference.
    ASSERT_TRUE(mFramework.mViews->OpenRootPanel("main"));
    EXPECT_TRUE(mFramework.Panel("main")->IsOpen());
    for (const char* modal : {"readSong", "writePattern", "writeArrange", "writeDrumKit", "toneCopy"}) {
        SCOPED_TRACE(modal);
        // Opening a modal root panel succeeds yet leaves it shut. Setting its vs.panel value to 1
        // opens it with its list control, and 0 shuts it again.
        ASSERT_TRUE(mFramework.mViews->OpenRootPanel(modal));
        EXPECT_FALSE(mFramework.Panel(modal)->IsOpen()) << "a modal panel stays shut until its value opens it";
        mFramework.Change(std::string("vs.panel.") + modal, 1);
        EXPECT_TRUE(mFramework.Panel(modal)->IsOpen());
        EXPECT_NE(mFramework.Control(std::string(modal) + ".list"), nullptr);
        mFramework.Change(std::string("vs.panel.") + modal, 0);
        EXPECT_FALSE(mFramework.Panel(modal)->IsOpen());
    }
    EXPECT_EQ(mFramework.mMonitor, "");
}

TEST_F(ScriptTest, EveryPictureItNamesLoadsWithWholeStates)
{
    ASSERT_TRUE(Build()) << mFramework.mMonitor;
    const auto& bitmaps = CZulResource::sResourceManager->Bitmaps();
    // Requiring at least 20 pictures keeps a script whose pictures never registered from passing
    // on an empty map.
    EXPECT_GE(bitmaps.size(), 20u);
    for (const auto& [name, bitmap] : bitmaps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(bitmap->CreateBitmap()) << bitmap->GetFilePath();
        const GT::CSizeT<long> size = bitmap->GetSize();
        const GT::CSizeT<long> state = bitmap->GetStateSize();
        EXPECT_GT(state.width, 0);
        EXPECT_GT(state.height, 0);
        // A strip stacks its states vertically: a button of 3 states, each 20 pixels high, is a
        // bitmap 60 pixels high. Any remainder would mean a cut state.
        EXPECT_EQ(size.height, state.height * bitmap->GetStateCount()) << "the strip holds whole states";
        bitmap->DestroyBitmap();
    }
    // The panel backgrounds are the panels' sizes; the screens fit 1366 x 768 with room for the
    // desktop's bars and the window frame.
    EXPECT_EQ(CZulResource::sResourceManager->FindBitmap("mainBack")->GetStateCount(), 1);
    for (const auto& panel : mFramework.mViews->RootPanels()) {
        const GT::CRectT<long> r = panel->GetRect();
        // Limits of 1300 by 680 leave 66 pixels across and 88 down of a 1366 by 768 screen for the
        // frame and the desktop's bars.
        EXPECT_LE(r.right - r.left, 1300) << panel->GetName();
        EXPECT_LE(r.bottom - r.top, 680) << panel->GetName();
    }

    Draw::CImage icon;
    // The icon is read from the build's script folder, and it must be square at 128 pixels.
    ASSERT_TRUE(Draw::ReadPngFile(kScriptFolder + "qx410tr-editor.png", icon));
    EXPECT_EQ(icon.Width(), 128);
    EXPECT_EQ(icon.Height(), 128);
}

TEST_F(ScriptTest, DefinesTheEditorsNamedValuesWithTheirEncodings)
{
    ASSERT_TRUE(Build()) << mFramework.mMonitor;
    using E = CZulValueSpec::EType;
    struct Case {
        const char* name;
        E type;
    };
    const Case cases[] = {
        {"vs.common.songName", CZulValueSpec::TypeString},       {"vs.common.tempo", CZulValueSpec::TypeInt2x7},
        {"vs.common.volume", CZulValueSpec::TypeInt1x7},         {"vs.patternEdit.currentBank", CZulValueSpec::TypeInt1x7},
        {"vs.arrangeEdit.currentBank", CZulValueSpec::TypeInt1x7}, {"vs.drumKitEdit.currentBank", CZulValueSpec::TypeInt1x7},
        {"vs.patternEdit.currentNumber", CZulValueSpec::TypeInt2x7}, {"vs.arrangeEdit.currentNumber", CZulValueSpec::TypeInt1x7},
        {"vs.drumKitEdit.currentNumber", CZulValueSpec::TypeInt1x7}, {"vs.patternEdit.update", CZulValueSpec::TypeInt1x7},
        {"vs.arrangeEdit.update", CZulValueSpec::TypeInt1x7},    {"vs.drumKitEdit.update", CZulValueSpec::TypeInt1x7},
        {"vs.patternEdit.isEdit", CZulValueSpec::TypeInt1x7},    {"vs.arrangeEdit.isEdit", CZulValueSpec::TypeInt1x7},
        {"vs.drumKitEdit.isEdit", CZulValueSpec::TypeInt1x7},    {"vs.patternEdit.name", CZulValueSpec::TypeString},
        {"vs.patternEdit.length", CZulValueSpec::TypeInt2x7},    {"vs.patternEdit.timeSig", CZulValueSpec::TypeInt1x7},
        {"vs.patternEdit.velocity", CZulValueSpec::TypeInt5x7},  {"vs.patternEdit.tickResolution", CZulValueSpec::TypeInt2x7},
        {"vs.patternEdit.visibleMeasure", CZulValueSpec::TypeInt2x7}, {"vs.arrangeEdit.name", CZulValueSpec::TypeString},
        {"vs.arrangeEdit.cellWidth", CZulValueSpec::TypeInt1x7}, {"vs.drumKitEdit.noteNumber", CZulValueSpec::TypeInt1x7},
        {"vs.drumKitEdit.pan", CZulValueSpec::TypeInt1x7},       {"vs.panel.readSong", CZulValueSpec::TypeInt1x7},
        {"vs.panel.writePattern", CZulValueSpec::TypeInt1x7},    {"vs.panel.writeArrange", CZulValueSpec::TypeInt1x7},
        {"vs.panel.writeDrumKit", CZulValueSpec::TypeInt1x7},    {"vs.panel.toneCopy", CZulValueSpec::TypeInt1x7},
    };
    // Fixes the count, so a case dropped from the table fails here instead of going unchecked.
    ASSERT_EQ(std::size(cases), 30u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZulValue* value = mFramework.Value(c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Spec()->mType, c.type);
    }

    // Names are eight characters, blank at start.
    for (const char* name : {"vs.common.songName", "vs.patternEdit.name", "vs.arrangeEdit.name"}) {
        // Eight spaces: a blank name still has its full width.
        EXPECT_EQ(mFramework.Value(name)->GetString(), "        ") << name;
    }
    // No selected note is -1, below the velocity's range, and must read back as -1.
    CZulValue* velocity = mFramework.Value("vs.patternEdit.velocity");
    // SetIntegerDirect stores -1 although the lower bound is 1, and GetInteger must give it back
    // as it is, as the editor's mark for no selected note.
    velocity->SetIntegerDirect(-1);
    EXPECT_EQ(velocity->GetInteger(), -1);
    EXPECT_LT(velocity->GetInteger(), velocity->Spec()->mLower);

    // Ranges the editor relies on: banks are groups 0 to 2, 327 preset patterns, 50 preset
    // arrangements, 9 preset kits, the kit's notes 24 to 88, pan shown 0 to 100, the tempo
    // from 25.0 to 250.0 beats per minute, the volume in hundredths, 32 time signatures.
    struct Range {
        const char* name;
        long lower, upper;
    };
    // Tempo is kept in tenths, so 250 to 2500 is 25.0 to 250.0 beats per minute. Numbers count
    // from 0, so 327 preset patterns end at 326 and 50 arrangements at 49.
    const Range ranges[] = {
        {"vs.patternEdit.currentBank", 0, 2}, {"vs.patternEdit.currentNumber", 0, 326},
        {"vs.arrangeEdit.currentNumber", 0, 49}, {"vs.drumKitEdit.currentNumber", 0, 8},
        {"vs.drumKitEdit.noteNumber", 24, 88}, {"vs.drumKitEdit.pan", 0, 100}, {"vs.common.tempo", 250, 2500},
        {"vs.common.volume", 0, 100}, {"vs.patternEdit.timeSig", 0, 31}, {"vs.patternEdit.velocity", 1, 127},
    };
    for (const Range& r : ranges) {
        const CZulValueSpec* spec = mFramework.Value(r.name)->Spec();
        EXPECT_EQ(spec->mLower, r.lower) << r.name;
        EXPECT_EQ(spec->mUpper, r.upper) << r.name;
    }
    // 1200 tenths is a starting tempo of 120.0 beats per minute.
    EXPECT_EQ(mFramework.Value("vs.common.tempo")->GetInteger(), 1200);
    for (const char* panel : {"vs.panel.readSong", "vs.panel.writePattern", "vs.panel.writeArrange", "vs.panel.writeDrumKit",
                              "vs.panel.toneCopy"}) {
        EXPECT_EQ(mFramework.Value(panel)->GetInteger(), 0) << panel << " starts shut";
    }
}

TEST_F(ScriptTest, UsesEveryEditorKeywordAndReachesEveryCommandAndFunctor)
{
    // Reads the control definitions straight from the text, without a build, so this test holds
    // with the core or without it.
    const std::vector<SControlDef> defs = ReadControlDefs(mScript);
    ASSERT_FALSE(defs.empty());
    std::set<std::string> used;
    // A keyword may call many functions, so a multimap keeps every pair; controls without a
    // function are left out.
    std::multimap<std::string, std::string> functionsByKeyword;
    for (const SControlDef& def : defs) {
        used.insert(def.mDef.mType);
        const std::string function = def.Content("function");
        if (!function.empty()) {
            functionsByKeyword.emplace(def.mDef.mType, function);
        }
    }
    for (const std::string& keyword : kEditorKeywords) {
        EXPECT_TRUE(used.count(keyword)) << keyword << " is not used";
    }
    const std::vector<std::string> framework = CZulControlFactory::GetFrameworkTypes();
    for (const std::string& keyword : used) {
        // A keyword is known when the editor's list or the framework's own types hold it; anything
        // else in the script would reach no class.
        const bool known = std::find(kEditorKeywords.begin(), kEditorKeywords.end(), keyword) != kEditorKeywords.end() ||
                           std::find(framework.begin(), framework.end(), keyword) != framework.end();
        EXPECT_TRUE(known) << keyword << " is no control keyword";
    }

    // Looks only among the functions of controls with that keyword, so a command placed on the
    // wrong kind of button does not count.
    auto calledBy = [&functionsByKeyword](const std::string& keyword, const std::string& function) {
        auto [first, last] = functionsByKeyword.equal_range(keyword);
        return std::any_of(first, last, [&function](const auto& entry) { return entry.second == function; });
    };
    // The domain's commands run from the command, connect and write buttons.
    for (const char* command : {"ReadSongPanel", "ToneLoad", "ToneCopyPanel", "ClearPattern", "ImportPattern", "ClearArrange",
                                "ToneToNoAssign"}) {
        EXPECT_TRUE(calledBy("commandButton", command)) << command;
    }
    EXPECT_TRUE(calledBy("connectButton", "Connect"));
    for (const char* command : {"WritePatternPanel", "WriteArrangePanel", "WriteDrumKitPanel"}) {
        EXPECT_TRUE(calledBy("writeButton", command)) << command;
    }
    for (const char* play : {"PlayPattern", "StopPattern", "PlayArrange", "StopArrange"}) {
        EXPECT_TRUE(calledBy("playButton", play)) << play;
    }
    // The functors registered at start-up are called by the modal panels' buttons.
    for (const char* functor : {"ReadSong", "WriteDrumKit", "ToneCopy", "WritePattern", "ExportPattern", "WriteArrange",
                                "ExportArrange"}) {
        EXPECT_TRUE(calledBy("rectButton", functor)) << functor;
    }
}

TEST_F(ScriptTest, TablesShownForAValueCoverEveryIndexOfIt)
{
    ASSERT_TRUE(Build()) << mFramework.mMonitor;
    int checked = 0;
    for (const SControlDef& def : ReadControlDefs(mScript)) {
        const std::string table = def.Content("stringTableRef");
        const std::string value = def.Content("valueRef");
        // Only controls that name both a table and a value are checked; all the others are
        // skipped.
        if (table.empty() || value.empty()) {
            continue;
        }
        SCOPED_TRACE(def.Content("name"));
        const CZulStringTable* strings = CZulResource::sResourceManager->FindStringTable(table);
        ASSERT_NE(strings, nullptr);
        ASSERT_NE(mFramework.Value(value), nullptr);
        // Each row of the table stands for one index of the value, so a value with 4 indexes needs
        // a table of 4 rows.
        EXPECT_EQ(strings->GetElementCount(), mFramework.Value(value)->Spec()->GetIndexRange());
        ++checked;
    }
    // Requiring at least four such controls means a parse that finds none cannot pass.
    EXPECT_GE(checked, 4);
    // The step combo's rows stand for ticks per cell through the number table.
    CZulValue* resolution = mFramework.Value("vs.patternEdit.tickResolution");
    EXPECT_EQ(resolution->GetInteger(), 24);
    EXPECT_EQ(resolution->GetIndex(), 3);
    resolution->SetIndexC(0);
    // 24 ticks per cell sits at row 3 of the number table, and row 0 stands for 96: the value
    // keeps ticks while the combo shows rows.
    EXPECT_EQ(resolution->GetInteger(), 96);
}

TEST_F(ScriptTest, EveryNamedValueIsShownOrWatchedByAControl)
{
    ASSERT_TRUE(Build()) << mFramework.mMonitor;
    const std::vector<SControlDef> defs = ReadControlDefs(mScript);
    std::set<std::string> referenced;
    for (const SControlDef& def : defs) {
        for (const CZulElementDef& e : def.mDef.mElements) {
            const std::string& tag = e.mName;
            // The size check before compare keeps tags shorter than eight characters from handing
            // compare a wrapped-around position.
            if (tag.size() >= 8 && tag.compare(tag.size() - 8, 8, "ValueRef") == 0) {
                referenced.insert(e.mContent);
            }
        }
    }
    // Values the editor's controls bind by themselves, and those only the editor core writes
    // (the update marks, the visible measure the grid reports) or reads (the song's name shown
    // in the header, the panel values the modal panels open on).
    const std::set<std::string> boundByCode = {"vs.patternEdit.update", "vs.arrangeEdit.update", "vs.drumKitEdit.update",
                                               "vs.patternEdit.visibleMeasure"};
    std::string script = mScript;
    for (const char* name :
         {"vs.common.songName", "vs.common.tempo", "vs.common.volume", "vs.patternEdit.currentBank", "vs.arrangeEdit.currentBank",
          "vs.drumKitEdit.currentBank", "vs.patternEdit.currentNumber", "vs.arrangeEdit.currentNumber",
          "vs.drumKitEdit.currentNumber", "vs.patternEdit.isEdit", "vs.arrangeEdit.isEdit", "vs.drumKitEdit.isEdit",
          "vs.patternEdit.name", "vs.patternEdit.length", "vs.patternEdit.timeSig", "vs.patternEdit.velocity",
          "vs.patternEdit.tickResolution", "vs.arrangeEdit.name", "vs.arrangeEdit.cellWidth", "vs.drumKitEdit.noteNumber",
          "vs.drumKitEdit.pan", "vs.panel.readSong", "vs.panel.writePattern", "vs.panel.writeArrange", "vs.panel.writeDrumKit",
          "vs.panel.toneCopy"}) {
        // The brackets require the name to be an element's whole content, so a longer name that
        // starts with it, or a prefix of it, does not count as a match.
        EXPECT_NE(script.find(std::string(">") + name + "<"), std::string::npos) << name << " is bound by no control or panel";
    }
    for (const std::string& name : boundByCode) {
        // The values bound by code need only exist in the framework; no control has to name them.
        EXPECT_NE(mFramework.Value(name), nullptr) << name;
    }
}

}  // namespace
