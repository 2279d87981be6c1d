// Panels of every domain control built and torn down twice, with every model and preview event
// fired at the controls while they live and after they are gone; meant to run under the
// sanitizers as well.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/ConnectButton.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/QXE_Editor/Executable/Com/WriteButton.h"
#include "Tests/GeneralControls/KeywordFactory.h"

using namespace EditorTest;

namespace {

// Builds a button element bound to a function and a bitmap, with no valueRef; x is always 100 and
// only y varies.
std::string PlainButton(const std::string& type, const std::string& name, long y, const std::string& function,
                   const std::string& bitmap)
{
    return "<control><type>" + type + "</type><name>" + name + "</name><position>100," + std::to_string(y) +
           "</position><bitmapRef>" + bitmap + "</bitmapRef><function>" + function + "</function></control>";
}

// The panel script holds one control of each keyword the factory registers, with playButton used
// twice for play and stop, so that every domain control is built and later destroyed.
std::string AllControls()
{
    const std::string writer = "<textWriterRef>w0</textWriterRef>";
    // Only the bank combo also gets an isEditValueRef, which the other combos are not given.
    return Control("selectPresetPattern", "pp", 0, "vs.patternEdit.currentNumber", writer) +
           Control("selectSongPattern", "sp", 15, "vs.patternEdit.currentNumber", writer) +
           Control("selectBankPattern", "bp", 30, "vs.patternEdit.currentBank",
                   writer + "<isEditValueRef>vs.patternEdit.isEdit</isEditValueRef>") +
           Control("selectPresetArrange", "pa", 45, "vs.arrangeEdit.currentNumber", writer) +
           Control("selectSongArrange", "sa", 60, "vs.arrangeEdit.currentNumber", writer) +
           Control("selectDrumKit", "dk", 75, "vs.drumKitEdit.currentNumber", writer) +
           Control("selectKitListener", "kl", 0, "") + Control("playControl", "play", 0, "vs.common.volume") +
           Control("currentToneListener", "tone", 0, "vs.drumKitEdit.noteNumber") +
           Control("panControl", "pan", 0, "vs.drumKitEdit.pan") + Control("modifiedListener", "modified", 0, "") +
           Control("nameEdit", "name", 90, "vs.patternEdit.name", writer) +
           Control("timeSigCombo", "timeSig", 105, "vs.patternEdit.timeSig", writer) +
           PlainButton("connectButton", "connect", 0, "Connect", "btn3") +
           PlainButton("writeButton", "write", 20, "WritePatternPanel", "btn5") +
           PlainButton("playButton", "playP", 40, "PlayPattern", "btn4") +
           PlainButton("playButton", "stopP", 60, "StopPattern", "btn4") +
           PlainButton("commandButton", "clear", 80, "ClearPattern", "btn3");
}

// Fires each model subject from eInitialize to ePreviewStatePatternPlay in enum order, with -1 for
// both indexes, then both preview events. It is called once while the panel lives and once after
// it is gone.
void FireEverything()
{
    // The loop counts up through the int values of the enum, so it reaches every subject only if
    // they lie contiguously between these two.
    for (int subject = CModelEvent::eInitialize; subject <= CModelEvent::ePreviewStatePatternPlay; ++subject) {
        Model().Fire(CModelEvent(static_cast<CModelEvent::ESubject>(subject)), -1, -1);
    }
    CPreview::IListener::Fire(CPreview::IListener::EventStarted);
    CPreview::IListener::Fire(CPreview::IListener::EventStopped);
}

} // namespace

TEST(Lifetime, PanelsBuiltTwiceAndEventsAfterThem)
{
    CKeywordFactory factory;
    factory.Add<CSelectPresetPatternCombo>(ASelectPresetPatternCombo::Type())
        .Add<CSelectSongPatternCombo>(ASelectSongPatternCombo::Type())
        .Add<CSelectPresetArrangeCombo>(ASelectPresetArrangeCombo::Type())
        .Add<CSelectSongArrangeCombo>(ASelectSongArrangeCombo::Type())
        .Add<CSelectDrumKitCombo>(ASelectDrumKitCombo::Type())
        .Add<CSelectPatternBankCombo>()
        .Add<CSelectKitListener>()
        .Add<CPlayControl>()
        .Add<CPanControl>()
        .Add<CCurrentToneListener>()
        .Add<CModifiedListener>()
        .Add<CNameEdit>()
        .Add<CSelectTimeSigCombo>()
        .Add<CCommandButton>()
        .Add<CPlayButton>()
        .Add<CConnectButton>()
        .Add<CWriteButton>();
    // The second round checks that statics left by the first panel, such as the singleton
    // pointers, are reset and can be set up again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            // The framework lives only in this block, so leaving it tears the panel down before
            // the checks below.
            CEditorFramework f;
            ASSERT_TRUE(f.BuildEditor(AllControls())) << f.mMonitor;
            f.AddDevice("QXDISK");
            ASSERT_TRUE(f.Start());
            ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
            EXPECT_NE(CSelectSongPatternCombo::sSingletonObj, nullptr);
            FireEverything();
            // Starting and stopping a pattern play drives the preview listeners of the live
            // controls.
            Domain().PlayPattern(false);
            Domain().StopIfPlay();
            // Any question asked during the teardown gets the answer 1.
            f.mAnswers->mDefault = 1;
        }
        // A destroyed combo must clear its singleton pointer, or the events fired next would reach
        // freed memory.
        EXPECT_EQ(CSelectSongPatternCombo::sSingletonObj, nullptr);
        EXPECT_EQ(CSelectSongArrangeCombo::sSingletonObj, nullptr);
        // Nothing of the panels is called any more.
        FireEverything();
    }
}
