// The document model on its own: listeners, modification scopes, collections by group, working
// copies with their discard question, and the notes of the working kit.

#include "EditorTestSupport.h"

using namespace EditorTest;

namespace {

// Builds the default editor and starts it, then drops any startup error so that each test's
// TakeError sees only its own.
struct ModelFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildEditor()) << f.mMonitor;
        ASSERT_TRUE(f.Start());
        f.TakeError();
    }
    CEditorFramework f;
};

// Registers itself with the model on construction and logs each event as name, subject number,
// colon and first index; for example "a2:7" is listener a, subject eConnect, first 7. mOnHandle
// lets a test act while the event is still being delivered.
struct CCountingListener : IModelEventListener {
    explicit CCountingListener(std::vector<std::string>* log, std::string name) : mLog(log), mName(std::move(name))
    {
        Model().AddListener(*this);
    }
    void Handle(const CModelEvent& event, long first, long) override
    {
        mLog->push_back(mName + std::to_string(event.GetSubject()) + ":" + std::to_string(first));
        if (mOnHandle) {
            mOnHandle();
        }
    }
    std::vector<std::string>* mLog;
    std::string mName;
    std::function<void()> mOnHandle;
};

} // namespace

TEST(Accessor, BindsTheThirtyNamedValues)
{
    CEditorFramework f;
    ASSERT_TRUE(f.BuildEditor()) << f.mMonitor;
    CBufferAccessor::Setup();
    // Every EValue from 0 up to eValueCount must be bound, and to the same object the framework
    // finds under that value's name.
    for (int i = 0; i < CBufferAccessor::eValueCount; ++i) {
        const auto which = static_cast<CBufferAccessor::EValue>(i);
        ASSERT_NE(BufferAccessor().Get(which), nullptr) << CBufferAccessor::Name(which);
        EXPECT_EQ(BufferAccessor().Get(which), f.Value(CBufferAccessor::Name(which)));
    }
    EXPECT_EQ(BufferAccessor().VsArrangeMapItemWidth(), f.Value("vs.arrangeEdit.cellWidth"));
    EXPECT_TRUE(f.mMonitor.empty()) << f.mMonitor;
}

TEST(Accessor, AValueTheScriptLacksIsReportedAndNeverUsed)
{
    CEditorFramework f;
    std::string script = ReadViewFixture("Editor/Core.xml");
    const std::string line =
        "  <value><type>int1x7</type><name>toneCopy</name><range>0,1</range><default>0</default></value>\n";
    // The line must be present before it is erased, so a changed fixture fails here and cannot
    // pass without the removal.
    ASSERT_NE(script.find(line), std::string::npos);
    script.erase(script.find(line), line.size());
    ASSERT_TRUE(f.Build(script + "<panelType><type>M</type><name>main</name><size>40,30</size></panelType>"
                                 "<panel><type>M</type></panel>") &&
                f.mViews->OpenRootPanel("main"))
        << f.mMonitor;
    ASSERT_TRUE(f.Start());
    // The missing value leaves the accessor null and is named in the monitor; the three calls
    // below use it and must still run through.
    EXPECT_EQ(BufferAccessor().VsPanelToneCopy(), nullptr);
    EXPECT_NE(f.mMonitor.find("vs.panel.toneCopy"), std::string::npos) << f.mMonitor;
    CDomain::DoCommandFunction("ToneCopyPanel");
    CDomain::DoCommandFunction("ToneToNoAssign");
    FunctionManager().Call("ToneCopy", "", -1);
}

TEST_F(ModelFixture, ListenersInOrderAndGoneWhenDestroyed)
{
    std::vector<std::string> log;
    auto first = std::make_unique<CCountingListener>(&log, "a");
    auto second = std::make_unique<CCountingListener>(&log, "b");
    Model().Fire(CModelEvent(CModelEvent::eConnect), 7, -1);
    EXPECT_EQ(log, std::vector<std::string>({"a2:7", "b2:7"}));
    log.clear();
    // A listener destroyed while the event travels is not called afterwards.
    first->mOnHandle = [&] { second.reset(); };
    Model().Fire(CModelEvent(CModelEvent::eConnect), 1, -1);
    EXPECT_EQ(log, std::vector<std::string>({"a2:1"}));
    first.reset();
    log.clear();
    Model().Fire(CModelEvent(CModelEvent::eConnect), 1, -1);
    EXPECT_TRUE(log.empty());
}

// An unused modifier marks nothing, and a used one marks nothing while modifiers are disabled.
// Only a Target() call with modifiers enabled sets isEdit and the modified flags.
TEST_F(ModelFixture, ScopesMarkOnlyWhenUsedAndEnabled)
{
    {
        CModel::CDrumKitModifier unused(Model());
    }
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    Model().SetDisableModifier(true);
    {
        CModel::CPatternModifier disabled(Model());
        disabled.Target().SetName("X");
    }
    Model().SetDisableModifier(false);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
    EXPECT_FALSE(Model().IsModified());
    {
        CModel::CArrangeModifier used(Model());
        used.Target();
    }
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 1);
    EXPECT_TRUE(Model().GetTemporaryArrange().IsModified());
    EXPECT_TRUE(Model().IsModified());
}

TEST_F(ModelFixture, CollectionsByGroup)
{
    long index = 120;
    // With no song, the song group yields null and reports text 26, while GetMapablePattern yields
    // null silently.
    EXPECT_EQ(Model().GetClipPattern(CModel::eGroupSong, index), nullptr);
    EXPECT_EQ(f.TakeError(), f.Text(26));
    EXPECT_EQ(Model().GetMapablePattern(CModel::eGroupSong, 3), nullptr);
    EXPECT_EQ(f.TakeError(), "");
    index = 400;
    // Index 400 is clamped to 326, and the clamped value is written back into the index argument.
    EXPECT_EQ(Model().GetClipPattern(CModel::eGroupPreset, index), Model().GetPreset().GetPattern(326));
    EXPECT_EQ(index, 326);
    index = -1;
    EXPECT_EQ(Model().GetClipPattern(CModel::eGroupPreset, index), nullptr);
    EXPECT_EQ(Model().GetCollection(CModel::eGroupTemporary, true), nullptr);
}

TEST_F(ModelFixture, SongGroupWithoutASong)
{
    CEventLog events;
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, 7, false, false));
    const std::string name = Model().GetTemporaryPattern().GetName();
    events.mEvents.clear();
    // Without a song, the working pattern is emptied but keeps its name, fires eClearPattern then
    // eTemporaryPattern, and counts as edited.
    EXPECT_TRUE(Model().SetTemporaryPattern(CModel::eGroupSong, 5, true, true));
    EXPECT_EQ(events.Subjects(), std::vector<int>({CModelEvent::eClearPattern, CModelEvent::eTemporaryPattern}));
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), name);
    EXPECT_TRUE(Model().GetTemporaryPattern().GetNotes().empty());
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    // An edited pattern is only cleared for a song pattern after the question.
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetName("MINE");
    }
    // An answer of 1 to question 16 refuses the discard, so the edited "MINE" stays.
    f.mAnswers->mAnswers[16] = 1;
    EXPECT_FALSE(Model().SetTemporaryPattern(CModel::eGroupSong, 5, true, true));
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
    EXPECT_EQ(Model().GetTemporaryPattern().GetName(), "MINE");
    // A song kit without a song: the preset library's first kit.
    Model().SetTemporaryDrumKit(CModel::eGroupSong, 3, false, false, false);
    EXPECT_EQ(Model().GetTemporaryDrumKit().GetName(), Model().GetPreset().GetDrumKit(0)->GetName());
    EXPECT_EQ(f.Integer("vs.drumKitEdit.currentBank"), 0);
}

TEST_F(ModelFixture, RefusingTheDiscardQuestionKeepsEverything)
{
    ASSERT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, 7, false, false));
    {
        CModel::CPatternModifier edit(Model());
        CPattern::EError error;
        edit.Target().AddNoteByEdit(SEQNote{0, 10, 40, 90}, error);
    }
    const CPattern edited = Model().GetTemporaryPattern();
    // A combo moved the selection; the model is asked and the user cancels.
    f.Change("vs.patternEdit.currentNumber", 20);
    f.mAnswers->mAnswers[16] = 1;
    EXPECT_FALSE(Model().SetTemporaryPattern(CModel::eGroupPreset, 20, true, true));
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({16}));
    EXPECT_EQ(f.mAnswers->mAlerts.back().mType, CZulTextOut::DialogTypeOkCancel);
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    EXPECT_EQ(f.Integer("vs.patternEdit.currentNumber"), 7);
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 1);
    // Not shown counts as refused.
    f.mHost.mAlertOnScreen = true;
    EXPECT_FALSE(Model().SetTemporaryPattern(CModel::eGroupPreset, 20, true, false));
    f.mHost.mAlertOnScreen = false;
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    // A preset answer of 3 keeps it without a question; -1 replaces it without one.
    {
        // Preset answer 3 keeps the edit without asking; when the scope ends the stored answer
        // goes back to -1.
        CModel::CDisableConfirmScope scope(Model(), true, 3);
        EXPECT_FALSE(Model().SetTemporaryPattern(CModel::eGroupPreset, 20, true, true));
    }
    EXPECT_EQ(Model().GetConfirmAnswer(), -1);
    EXPECT_EQ(Model().GetTemporaryPattern(), edited);
    {
        // Without a preset answer the scope replaces the copy without asking; only the one
        // question from earlier is counted, and the disabled flag ends with the scope.
        CModel::CDisableConfirmScope scope(Model(), true);
        EXPECT_TRUE(Model().SetTemporaryPattern(CModel::eGroupPreset, 20, true, true));
    }
    EXPECT_FALSE(Model().IsDisableConfirm());
    EXPECT_EQ(f.mAnswers->Codes().size(), 1u);
    EXPECT_EQ(Model().GetTemporaryPattern(), *Model().GetPreset().GetPattern(20));
    EXPECT_EQ(f.Integer("vs.patternEdit.isEdit"), 0);
}

TEST_F(ModelFixture, ClearingTheArrangementKeepsNameAndKit)
{
    ASSERT_TRUE(Model().SetTemporaryArrange(CModel::eGroupPreset, 3, false, false, true));
    const CArrange before = Model().GetTemporaryArrange();
    ASSERT_TRUE(Model().ClearArrange(false));
    const CArrange& after = Model().GetTemporaryArrange();
    EXPECT_EQ(after.GetName(), before.GetName());
    EXPECT_EQ(after.GetKitNumber(), before.GetKitNumber());
    ASSERT_EQ(after.GetMaps().size(), 1u);
    // A cleared arrangement holds one map: measure 0, tempo 1200 and pattern 313.
    EXPECT_EQ(after.GetMaps()[0].measure, 0);
    EXPECT_EQ(after.GetMaps()[0].tempo, 1200);
    EXPECT_EQ(after.GetMaps()[0].patternNumber, 313);
    EXPECT_EQ(f.Integer("vs.arrangeEdit.isEdit"), 1);
    // The command confirms first and puts the tempo at 120.0.
    f.Change("vs.common.tempo", 100);
    f.mAnswers->mAnswers[10] = 0;
    CDomain::DoCommandFunction("ClearArrange");
    EXPECT_EQ(f.Integer("vs.common.tempo"), 1200);
    // An index beyond the list takes the last arrangement; the event carries the index asked.
    CEventLog events;
    {
        CModel::CDisableConfirmScope scope(Model(), true);
        // Index 90 is beyond the list, so the last arrangement, 49, is taken; the event carries 0
        // as first and the 90 asked for as second.
        ASSERT_TRUE(Model().SetTemporaryArrange(CModel::eGroupPreset, 90, false, false, false));
    }
    EXPECT_EQ(f.Integer("vs.arrangeEdit.currentNumber"), 49);
    ASSERT_FALSE(events.mEvents.empty());
    EXPECT_EQ(events.mEvents[0].mFirst, 0);
    EXPECT_EQ(events.mEvents[0].mSecond, 90);
}

TEST_F(ModelFixture, AKitTakenIntoTheWorkingCopyIsAnExactCopy)
{
    for (long kit = 0; kit < static_cast<long>(Model().GetPreset().GetDrumKits().size()); ++kit) {
        Model().SetTemporaryDrumKit(CModel::eGroupPreset, kit, false, false, false);
        EXPECT_TRUE(Model().GetTemporaryDrumKit().GetNotes() == Model().GetPreset().GetDrumKit(kit)->GetNotes()) << kit;
        // The preset kits sound these notes among their 18 too.
        for (long note : {27L, 35L, 40L, 75L}) {
            const CDrumKit::CNote* n = Model().GetTemporaryDrumKit().GetKitNote(note);
            ASSERT_NE(n, nullptr);
            EXPECT_NE(n->mToneGroup, CDrumKit::kNoTone) << kit << " " << note;
            EXPECT_NE(n->GetTone(), nullptr) << kit << " " << note;
        }
    }
}

TEST_F(ModelFixture, PanChangesOnlyWhenAsked)
{
    // The note value holds the note minus 24, so 38 is set as 14.
    f.Change("vs.drumKitEdit.noteNumber", 38 - 24);
    const long pan = Model().GetCurrentTonePan(38);
    ASSERT_GE(pan, 0);
    EXPECT_EQ(Model().GetCurrentTonePan(20), -1);
    // Setting the same pan with marking asked for returns false, yet still marks the kit as
    // edited.
    EXPECT_FALSE(Model().ChangeCurrentTonePan(pan, true));
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 1); // marked even when unchanged
    f.Change("vs.drumKitEdit.isEdit", 0);
    // A different pan without marking returns true and leaves isEdit at 0; 500 is then clamped to
    // 127.
    EXPECT_TRUE(Model().ChangeCurrentTonePan(pan == 0 ? 1 : 0, false));
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), 0);
    EXPECT_TRUE(Model().ChangeCurrentTonePan(500, false));
    EXPECT_EQ(Model().GetCurrentTonePan(38), 127);
}

TEST_F(ModelFixture, FirstEditWithoutASongShowsTheNoticeOnce)
{
    ASSERT_TRUE(Model().ClearPattern(false));
    // Two calls raise notice 17 only once while the pattern has no song.
    Domain().NoticeIsEditValueUpdate();
    Domain().NoticeIsEditValueUpdate();
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({17}));
    EXPECT_EQ(f.mAnswers->mAlerts[0].mType, CZulTextOut::DialogTypeOk);
    // During an event the notice waits until the event is over.
    f.mAnswers->mAlerts.clear();
    const std::string root = f.AddDevice("QXDISK");
    CDomain::DoCommandFunction("Connect");
    ASSERT_TRUE(Domain().IsConnect());
    // Answers 0 to questions 11 and 10 let the second Connect command disconnect, which arms the
    // notice again.
    f.mAnswers->mAnswers[11] = 0;
    f.mAnswers->mAnswers[10] = 0;
    CDomain::DoCommandFunction("Connect"); // a disconnect re-arms it
    ASSERT_FALSE(Domain().IsConnect());
    ASSERT_TRUE(Model().ClearPattern(false));
    f.mAnswers->mAlerts.clear();
    {
        // While a dispatch scope is open the notice is held back, and it is shown once the scope
        // closes.
        CZulViewManager::CDispatchScope event;
        Domain().NoticeIsEditValueUpdate();
        EXPECT_TRUE(f.mAnswers->mAlerts.empty());
    }
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({17}));
}
