// The editor's control factory: its keywords before the framework's, the framework's still
// reachable, unknown keywords refused, and registration for the factory's lifetime.

#include "ViewsTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/ControlFactory.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"
#include "General/Com/Controls/ComboControl.h"

#include <set>

using namespace EditorTest;

// Walks every editor keyword through the factory and checks that each builds a control reporting
// that same keyword. It then tries the abstract list keywords, the shared "combo" keyword, a
// framework-only keyword, a case-changed keyword and an unknown one.
TEST(ControlFactory, EveryKeywordBuildsItsClass)
{
    CControlFactory factory;
    // GetEditorTypes is static, so the list is read without going through the factory instance.
    const std::vector<std::string> types = CControlFactory::GetEditorTypes();
    EXPECT_EQ(types.front(), "patternMatrixEdit");
    // Copying the list into a set and comparing sizes fails if any keyword appears twice.
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()).size(), types.size());
    for (const std::string& type : types) {
        // The unique_ptr owns each control, so each one is destroyed at the end of its loop pass.
        const std::unique_ptr<CZulControl> control = factory.CreateControl(type);
        ASSERT_NE(control, nullptr) << type;
        EXPECT_EQ(control->GetType(), type);
    }
    // Abstract list keywords build the panels' concrete lists.
    EXPECT_NE(dynamic_cast<CReadSongModalList*>(factory.CreateControl("songNameList").get()), nullptr);
    // Each dynamic_cast works on a temporary unique_ptr that lives until the end of the full
    // expression, so the control exists while it is cast and compared.
    EXPECT_NE(dynamic_cast<CWriteDrumKitModalList*>(factory.CreateControl("drumKitNameList").get()), nullptr);
    // The editor's "combo" wins over the framework's pop-up combo.
    EXPECT_NE(dynamic_cast<CComboControl*>(factory.CreateControl("combo").get()), nullptr);
    // "slider" is not among the editor's keywords, so a non-null control of that type shows the
    // factory falls back to the framework's keywords.
    const std::unique_ptr<CZulControl> slider = factory.CreateControl("slider");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetType(), "slider");
    // Matching is case sensitive: this keyword differs from the first editor keyword only in its
    // capital P and still yields null.
    EXPECT_EQ(factory.CreateControl("PatternMatrixEdit"), nullptr);
    EXPECT_EQ(factory.CreateControl("noSuchControl"), nullptr);
}

// Constructing the factory makes it the one ControlFactory() returns. Destroying it clears
// CZulControlFactory::sInstance, after which ControlFactory() still answers but no longer builds
// the editor's keywords.
TEST(ControlFactory, RegisteredForItsLifetime)
{
    {
        CControlFactory factory;
        EXPECT_EQ(&ControlFactory(), &factory);
    }
    EXPECT_EQ(CZulControlFactory::sInstance, nullptr);
    EXPECT_EQ(ControlFactory().CreateControl("patternMatrixEdit"), nullptr);
}

namespace {

// Builds one control element at the given position; any size, references or values come only
// through extra.
std::string ControlAt(const std::string& type, long x, long y, const std::string& extra)
{
    // The counter is function-static and never reset, so names run c1, c2, ... across every call
    // in the process, and two calls to EveryKeyword never repeat a name.
    static int serial = 0;
    return "<control><type>" + type + "</type><name>c" + std::to_string(++serial) + "</name><position>" +
           std::to_string(x) + "," + std::to_string(y) + "</position>" + extra + "</control>";
}

// Every one of the editor's keywords once: the main panel with the views and controls, and a
// modal panel with the five lists sharing one set of row values.
std::pair<std::string, std::string> EveryKeyword()
{
    const std::string w = "<textWriterRef>w0</textWriterRef>";
    const std::string small = "<size>60,12</size>";
    const auto value = [](const std::string& name) { return "<valueRef>" + name + "</valueRef>"; };
    // The type argument is ignored; every button gets label L and writer w0, and buttons differ
    // only in function and bitmap.
    const auto button = [&](const std::string& /*type*/, const std::string& function, const std::string& bitmap) {
        return "<bitmapRef>" + bitmap + "</bitmapRef><function>" + function + "</function><label>L</label>" + w;
    };
    // Besides the grid from GridControl and the arrangeEdit timeline, the main panel takes 33
    // keywords through ControlAt, 35 in all; the five list keywords below bring the total to
    // forty.
    std::string main =
        GridControl() +
        "<control><type>arrangeEdit</type><name>arr</name><position>0,100</position><size>380,100</size>"
        "<embankmentLeft>60</embankmentLeft><embankmentRight>50</embankmentRight><embankmentTop>10</embankmentTop>" +
        w + "</control>" + ControlAt("connectButton", 0, 0, button("connectButton", "Connect", "btn3")) +
        ControlAt("nameEdit", 0, 0, small + w + value("vs.patternEdit.name")) +
        ControlAt("noteDrumPad", 0, 0, "<bitmapRef>btn4</bitmapRef>" + value("vs.drumKitEdit.noteNumber")) +
        ControlAt("tempoKnob", 0, 0, "<bitmapRef>knob</bitmapRef>" + value("vs.common.tempo")) +
        ControlAt("zoomBar", 0, 0, "<size>20,100</size><bitmapRef>sknob</bitmapRef>" + value("vs.arrangeEdit.cellWidth")) +
        ControlAt("zoomButton", 0, 0, "<bitmapRef>btn2</bitmapRef><deltaValue>1</deltaValue>" +
                                        value("vs.arrangeEdit.cellWidth")) +
        ControlAt("decimalEdit", 0, 0, "<size>40,20</size>" + w + value("vs.common.volume")) +
        ControlAt("combo", 0, 0, small + w + value("vs.common.volume")) +
        ControlAt("selectBankPattern", 0, 0,
                small + w + value("vs.patternEdit.currentBank") + "<isEditValueRef>vs.patternEdit.isEdit</isEditValueRef>") +
        ControlAt("selectBankArrange", 0, 0,
                small + w + value("vs.arrangeEdit.currentBank") + "<isEditValueRef>vs.arrangeEdit.isEdit</isEditValueRef>") +
        ControlAt("selectBankDrumKit", 0, 0,
                small + w + value("vs.drumKitEdit.currentBank") + "<isEditValueRef>vs.drumKitEdit.isEdit</isEditValueRef>") +
        ControlAt("selectPresetPattern", 0, 0, small + w + value("vs.patternEdit.currentNumber")) +
        ControlAt("selectPresetArrange", 0, 0, small + w + value("vs.arrangeEdit.currentNumber")) +
        ControlAt("selectSongPattern", 0, 0, small + w + value("vs.patternEdit.currentNumber")) +
        ControlAt("selectSongArrange", 0, 0, small + w + value("vs.arrangeEdit.currentNumber")) +
        ControlAt("selectDrumKit", 0, 0, small + w + value("vs.drumKitEdit.currentNumber")) +
        ControlAt("selectKitListener", 0, 0, small) +
        ControlAt("timeSigCombo", 0, 0, small + w + value("vs.patternEdit.timeSig")) +
        ControlAt("writeButton", 0, 0, button("writeButton", "WritePatternPanel", "btn5")) +
        ControlAt("commandButton", 0, 0, button("commandButton", "ClearPattern", "btn3")) +
        ControlAt("playButton", 0, 0, button("playButton", "PlayPattern", "btn4")) +
        ControlAt("playControl", 0, 0, small + value("vs.common.volume")) +
        ControlAt("panControl", 0, 0, small + value("vs.drumKitEdit.pan")) +
        ControlAt("currentToneListener", 0, 0, small + value("vs.drumKitEdit.noteNumber")) +
        ControlAt("modifiedListener", 0, 0, small) +
        ControlAt("numberStatic", 0, 0, small + w + value("vs.patternEdit.length") + "<isEditValueRef>vs.patternEdit.isEdit</isEditValueRef>") +
        ControlAt("velocityEdit", 0, 0, small + w + value("vs.patternEdit.velocity") + "<decimalDivision>1</decimalDivision>") +
        ControlAt("rectButton", 0, 0, "<bitmapRef>btn2</bitmapRef>") +
        ControlAt("circleButton", 0, 0, "<bitmapRef>btn2</bitmapRef>" + value("vs.common.volume")) +
        ControlAt("currentKitTone", 0, 0, small + w + value("vs.drumKitEdit.noteNumber")) +
        ControlAt("dragSymbol", 0, 0, "<bitmapRef>btn3</bitmapRef>" + value("vs.patternEdit.isEdit")) +
        ControlAt("silkText", 0, 0, small + w + "<text>KICK</text>") +
        ControlAt("voiceMonitor", 0, 0, "<size>40,20</size>" + w + value("vs.common.volume"));
    std::string lists;
    long y = 0;
    for (const char* type : {"songNameList", "patternNameList", "arrangeNameList", "drumKitNameList", "selectToneCopyList"}) {
        // All five lists share kListRowRefs and the writers w0 to w3, with the inactive writers
        // reusing w2 and w3.
        lists += ControlAt(type, 0, y,
                         "<size>200,50</size><rowHeight>20</rowHeight><columnWidths>50</columnWidths>" + w +
                             "<headerWriterRef>w1</headerWriterRef><currentWriterRef>w2</currentWriterRef>"
                             "<selectWriterRef>w3</selectWriterRef><inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef>"
                             "<inactiveSelectWriterRef>w3</inactiveSelectWriterRef>" +
                             kListRowRefs);
        // Each list is 50 high and starts 55 below the previous one, so the five sit at y 0, 55,
        // 110, 165 and 220 without overlapping inside the 300-high panel.
        y += 55;
    }
    // The second string puts kListRowValuesScript before a panel type N named modal, opened only
    // while vs.panel.readSong is set, and then places one panel of that type.
    return {main, std::string(kListRowValuesScript) +
                      "<panelType><type>N</type><name>modal</name><size>300,300</size>"
                      "<openCondition>vs.panel.readSong</openCondition>" +
                      lists + "</panelType><panel><type>N</type></panel>"};
}

} // namespace

// Builds the full script, then counts the distinct names GetEditorTypes returns. The two lookups
// check that the panel-qualified names "main.grid" and "main.arr" resolve to the expected types.
TEST(ControlFactory, AScriptNamingAllFortyKeywordsBuilds)
{
    CViewsFramework f;
    const auto [main, lists] = EveryKeyword();
    ASSERT_TRUE(f.BuildViews(main, lists)) << f.mMonitor;
    std::set<std::string> built;
    for (const std::string& type : CControlFactory::GetEditorTypes()) {
        built.insert(type);
    }
    EXPECT_EQ(built.size(), 40u);
    EXPECT_EQ(f.Control("main.grid")->GetType(), "patternMatrixEdit");
    EXPECT_EQ(f.Control("main.arr")->GetType(), "arrangeEdit");
}

TEST(ControlFactory, AScriptNamingTheEditorsKeywordsBuilds)
{
    CViewsFramework f;
    std::string controls = GridControl();
    // A framework keyword beside the editor's, and one nobody knows with its monitor line.
    controls += "<control><type>slider</type><name>sl</name><position>360,0</position><size>20,100</size>"
                "<bitmapRef>sknob</bitmapRef><valueRef>vs.common.volume</valueRef></control>";
    ASSERT_TRUE(f.BuildViews(controls)) << f.mMonitor;
    EXPECT_EQ(f.Control("main.grid")->GetType(), "patternMatrixEdit");
    EXPECT_NE(f.Control("main.sl"), nullptr);

    // A fresh framework keeps the refused build apart from the one above; the failed build must
    // leave a monitor line naming the unknown keyword.
    CViewsFramework g;
    EXPECT_FALSE(g.BuildViews("<control><type>noSuchControl</type><name>x</name><position>0,0</position>"
                              "<size>1,1</size></control>"));
    EXPECT_NE(g.mMonitor.find("noSuchControl"), std::string::npos) << g.mMonitor;
}

// Builds every keyword and lets the framework go out of scope. It then fires every model event
// subject, a preview start and a drag end, calls that would reach any destroyed control still
// registered.
TEST(ControlFactory, DestroyedViewsHearNothingMore)
{
    {
        CViewsFramework f;
        const auto [main, lists] = EveryKeyword();
        ASSERT_TRUE(f.BuildViews(main, lists)) << f.mMonitor;
    }
    // The grid, the timeline and the symbol left the model's, the preview's and the drag
    // symbol's lists with their panel.
    for (int subject = CModelEvent::eInitialize; subject <= CModelEvent::ePreviewStatePatternPlay; ++subject) {
        // Every integer from eInitialize through ePreviewStatePatternPlay is cast to ESubject and
        // fired, with -1 and -1 as the call's two further arguments.
        Model().Fire(CModelEvent(static_cast<CModelEvent::ESubject>(subject)), -1, -1);
    }
    CPreview::IListener::Fire(CPreview::IListener::EventStarted);
    CDragSymbol::IListener::Fire(CDragSymbol::IListener::eDragEnd);
    // Only the drag symbol's list is inspected directly; the model and preview lists are checked
    // only by the fires above completing.
    EXPECT_TRUE(CDragSymbol::IListener::sListeners.empty());
}
