// The domain's modal lists on modal panels opened by the panel values, and the command, play,
// connect and write buttons.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/CommandButton.h"
#include "GE/QXE_Editor/Executable/Com/ConnectButton.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "GE/QXE_Editor/Executable/Com/WriteButton.h"
#include "General/Com/Previewer.h"
#include "Tests/GeneralControls/KeywordFactory.h"

using namespace EditorTest;

namespace {

// The list's row values and a modal panel "modal" whose open condition is the panel value.
std::string ModalPanel(const std::string& type, const std::string& panelValue)
{
    // The list is reached as "modal.l"; the inactive writers reuse w2 and w3, and the row values
    // and row references come from the shared script pieces.
    return std::string(kListRowValuesScript) +
           "<panelType><type>N</type><name>modal</name><size>300,300</size><openCondition>" +
           panelValue + "</openCondition><control><type>" + type +
           "</type><name>l</name><position>0,0</position><size>200,220</size><rowHeight>20</rowHeight>"
           "<columnWidths>50</columnWidths><textWriterRef>w0</textWriterRef><headerWriterRef>w1</headerWriterRef>"
           "<currentWriterRef>w2</currentWriterRef><selectWriterRef>w3</selectWriterRef>"
           "<inactiveCurrentWriterRef>w2</inactiveCurrentWriterRef><inactiveSelectWriterRef>w3</inactiveSelectWriterRef>" +
           kListRowRefs + "</control></panelType>"
           "<panel><type>N</type></panel>";
}

// Buttons sit at x 10 at the given y, so the tests click at (15, y + 5) to hit them.
std::string Button(const std::string& type, const std::string& name, long y, const std::string& function,
                   const std::string& bitmap)
{
    return "<control><type>" + type + "</type><name>" + name + "</name><position>10," + std::to_string(y) +
           "</position><bitmapRef>" + bitmap + "</bitmapRef><function>" + function + "</function><label>L</label>"
           "<textWriterRef>w0</textWriterRef></control>";
}

struct DomainControls : ::testing::Test {
    DomainControls()
    {
        // The name-list keywords, such as patternNameList, are registered to build the modal
        // subclasses, which is why List's dynamic_cast finds them.
        mFactory.Add<CReadSongModalList>(ASongNameListControl::Type())
            .Add<CWritePatternModalList>(APatternNameListControl::Type())
            .Add<CWriteArrangeModalList>(AArrangeNameListControl::Type())
            .Add<CWriteDrumKitModalList>(ADrumKitNameListControl::Type())
            .Add<CToneCopyModalList>()
            .Add<CCommandButton>()
            .Add<CPlayButton>()
            .Add<CConnectButton>()
            .Add<CWriteButton>();
    }
    // Places five buttons at y 0 to 80: connect, write, play, stop and clear, then the modal panel
    // that holds the list.
    bool Build(const std::string& listType, const std::string& panelValue)
    {
        const std::string buttons = Button("connectButton", "connect", 0, "Connect", "btn3") +
                                    Button("writeButton", "write", 20, "WritePatternPanel", "btn5") +
                                    Button("playButton", "play", 40, "PlayPattern", "btn4") +
                                    Button("playButton", "stop", 60, "StopPattern", "btn4") +
                                    Button("commandButton", "clear", 80, "ClearPattern", "btn3");
        return f.BuildEditor(buttons, ModalPanel(listType, panelValue));
    }
    void Connect()
    {
        // The device is added before Start so that the start connects to it automatically.
        f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
    }
    // dynamic_cast gives null when the control is missing or of another class, which the tests
    // assert against.
    template <class T> T* List() const { return dynamic_cast<T*>(f.Control("modal.l")); }
    CKeywordFactory mFactory;
    CEditorFramework f;
};

} // namespace

TEST_F(DomainControls, WritePanelOpensAtTheSlotWrittenLastAndWritesOnDoubleClick)
{
    ASSERT_TRUE(Build("patternNameList", "vs.panel.writePattern")) << f.mMonitor;
    ASSERT_NO_FATAL_FAILURE(Connect());
    {
        CModel::CPatternModifier edit(Model());
        edit.Target().SetClipName("FIRST");
    }
    // Before any write the panel opens at row 1 and remembers slot 0.
    f.Click(15, 25); // the write button
    ASSERT_EQ(f.Integer("vs.panel.writePattern"), 1);
    auto* list = List<CWritePatternModalList>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetRows().size(), 100u);
    // Rows are numbered from 1 and slots from 0: row 1 stands for slot 0, so SetValues(1, 13)
    // selects slot 12.
    EXPECT_EQ(CWritePatternModalList::sSelectedIndex, 0);
    list->SetValues(1, 13);
    EXPECT_EQ(CWritePatternModalList::sSelectedIndex, 12);
    // A double click writes to the selected slot and closes the panel by setting its value back to
    // 0.
    list->HandleDblClk();
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);
    EXPECT_EQ(f.TakeError(), "");
    ASSERT_NE(Model().GetSong().GetPattern(12), nullptr) << "the song loaded after the write";
    // Names are padded to eight characters: "FIRST" is stored with three trailing spaces.
    EXPECT_EQ(Model().GetSong().GetPattern(12)->GetName(), "FIRST   ");
    // The next opening selects row 13 again.
    f.Click(15, 25);
    // Reopening places the current row at the slot written last plus one.
    EXPECT_EQ(f.Integer("ml.l.current"), 13);
    EXPECT_EQ(CWritePatternModalList::sSelectedIndex, 12);
}

TEST_F(DomainControls, ReadSongListReadsTheChosenSong)
{
    ASSERT_TRUE(Build("songNameList", "vs.panel.readSong")) << f.mMonitor;
    ASSERT_NO_FATAL_FAILURE(Connect());
    CDomain::DoCommandFunction("ReadSongPanel");
    ASSERT_EQ(f.Integer("vs.panel.readSong"), 1);
    auto* list = List<CReadSongModalList>();
    ASSERT_NE(list, nullptr);
    // The read list opens on the song currently loaded, and its row 1 is song index 0.
    EXPECT_EQ(CReadSongModalList::sSelectedIndex, Model().GetCurrentSongIndex());
    list->SetValues(1, 1);
    EXPECT_EQ(CReadSongModalList::sSelectedIndex, 0);
    list->HandleDblClk();
    EXPECT_EQ(f.Integer("vs.panel.readSong"), 0);
    EXPECT_EQ(Model().GetSong().GetName(), Model().GetSongInfos()[0].GetName());
}

TEST_F(DomainControls, ToneCopyKeepsItsRowAndSurvivesAnUnmount)
{
    ASSERT_TRUE(Build("selectToneCopyList", "vs.panel.toneCopy")) << f.mMonitor;
    ASSERT_NO_FATAL_FAILURE(Connect());
    CDomain::DoCommandFunction("ToneCopyPanel");
    auto* list = List<CToneCopyModalList>();
    ASSERT_NE(list, nullptr);
    const std::size_t presets = Model().GetPreset().GetDrumKits().size();
    // The rows hold the preset kits plus five more, and row presets + 2 maps to the song's kit at
    // index 1.
    ASSERT_EQ(list->GetRows().size(), presets + 5);
    list->SetValues(1, static_cast<long>(presets) + 2); // the song's second kit
    EXPECT_EQ(CToneCopyModalList::SelectedDrumKit(), Model().GetSong().GetDrumKit(1));
    // Closed and opened again: the same row.
    f.Change("vs.panel.toneCopy", 0);
    CDomain::DoCommandFunction("ToneCopyPanel");
    EXPECT_EQ(f.Integer("ml.l.current"), static_cast<long>(presets) + 2);

    // The volume goes while the panel is open; confirming then copies nothing.
    EXPECT_TRUE(Domain().RemoveDevice(Domain().GetRootPath()));
    EXPECT_EQ(CToneCopyModalList::SelectedDrumKit(), nullptr);
    // The kit and its edit flag are captured so the checks below can show that neither the double
    // click nor a direct ToneCopy call changes anything.
    const CDrumKit kit = Model().GetTemporaryDrumKit();
    const long edited = f.Integer("vs.drumKitEdit.isEdit");
    EXPECT_EQ(f.Integer("vs.panel.toneCopy"), 0); // the disconnect closed the panel
    list->HandleDblClk();
    FunctionManager().Call("ToneCopy", "", -1);
    EXPECT_EQ(f.Integer("vs.panel.toneCopy"), 0);
    EXPECT_TRUE(Model().GetTemporaryDrumKit() == kit);
    EXPECT_EQ(f.Integer("vs.drumKitEdit.isEdit"), edited);
}

TEST_F(DomainControls, ConnectAndWriteButtonsFollowTheConnection)
{
    ASSERT_TRUE(Build("patternNameList", "vs.panel.writePattern")) << f.mMonitor;
    auto* connect = f.Get<CConnectButton>("connect");
    auto* write = f.Get<CWriteButton>("write");
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(f.Start());
    f.TakeError();
    // Without a device the connect button reads "CONNECT" and the write button is disabled.
    EXPECT_EQ(connect->GetText(), "CONNECT");
    EXPECT_FALSE(write->IsEnable());
    f.Click(15, 25); // a disabled write button takes nothing
    EXPECT_EQ(f.Integer("vs.panel.writePattern"), 0);
    EXPECT_EQ(f.TakeError(), "");

    const std::string root = f.AddDevice("QXDISK");
    f.mRedraws.Clear();
    f.Click(15, 5); // connect
    ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
    EXPECT_EQ(connect->GetText(), "DISCONNECT");
    EXPECT_TRUE(write->IsEnable());
    // Enabling the write button on connecting also redraws it.
    EXPECT_TRUE(f.Redrawn(write));
    // Unmounted: "CONNECT" again without a click.
    f.mRedraws.Clear();
    // A removal notice for the root disconnects and relabels the button without any click.
    DeviceChangeHandlerA().HandleDeviceChange(GT::IDeviceChangeHandler::TypeRemove, root);
    EXPECT_EQ(connect->GetText(), "CONNECT");
    EXPECT_TRUE(f.Redrawn(connect));
}

TEST_F(DomainControls, PlayAndStopButtons)
{
    ASSERT_TRUE(Build("patternNameList", "vs.panel.writePattern")) << f.mMonitor;
    ASSERT_TRUE(f.Start());
    f.TakeError();
    // IsStop follows the button's function: StopPattern makes it a stop button.
    EXPECT_FALSE(f.Get<CPlayButton>("play")->IsStop());
    EXPECT_TRUE(f.Get<CPlayButton>("stop")->IsStop());
    CEventLog events;
    f.Click(15, 45);
    EXPECT_TRUE(PatternPreviewer()->IsPlaying());
    for (int press = 0; press < 3; ++press) {
        f.Click(15, 65);
    }
    EXPECT_FALSE(PatternPreviewer()->IsPlaying());
    EXPECT_EQ(events.Subjects(), std::vector<int>({15, 12, 13, 14}));
    EXPECT_FALSE(CPlayButton::sIsScopeButtonFuncPattern);
    // A command button runs its command.
    f.mAnswers->mAnswers[10] = 1;
    f.Click(15, 85);
    EXPECT_EQ(f.mAnswers->Codes(), std::vector<int>({10}));
}
