// The framework root: reading the script's top level, creating the managers in order, tearing
// down, and the window-position file.

#include "ZulTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A view layer that keeps what it is given and carries root panels by name.
class CTestViewManager : public IZulViewManager {
public:
    // One root panel as this fake keeps it: the name taken from its definition, whether it is
    // open, and its window place, which starts at 0,0.
    struct SPanel {
        std::string mName;
        bool mOpen = false;
        long mX = 0;
        long mY = 0;
    };

    // The log is held by reference and shared with the MIDI fake, so one test can check which
    // layer logged first; it must outlive the manager.
    explicit CTestViewManager(std::vector<std::string>& log) : mLog(log) {}

    void AddPanelTypeDef(const CZulTypeDef& def) override { mTypes.push_back(def); }
    void AddRootPanelDef(const CZulDef& def) override { mDefs.push_back(def); }
    // Logs its turn, records whether the buffers can already resolve vs.common.tempo (true only if
    // buffers are built before the views), then adds one panel per root panel definition in
    // arrival order. A definition with several name elements keeps the last one. Returns
    // mCreateAnswer so a test can make creation fail.
    bool Create(CZulBufferManager& buffers, CZulResourceManager&) override
    {
        mLog.push_back("views");
        CZulValue* v = nullptr;
        mSawValues = buffers.NameToValue(CZulName("vs.common.tempo"), v);
        for (const CZulDef& def : mDefs) {
            SPanel panel;
            for (const CZulElementDef& e : def.mElements) {
                if (e.mName == "name") {
                    panel.mName = e.mContent;
                }
            }
            mPanels.push_back(panel);
        }
        return mCreateAnswer;
    }
    void Initialize() override { mLog.push_back("views initialized"); }
    void SetMonitorOut(CZulTextOut* out) override { mMonitor = out; }
    // Only the count of modified values is kept, enough to see that a refresh reached the views.
    void Update(const std::vector<CZulValue*>& values) override { mUpdated = values.size(); }
    std::size_t GetRootPanelCount() const override { return mPanels.size(); }
    std::string GetRootPanelName(std::size_t i) const override { return mPanels[i].mName; }
    bool IsRootPanelOpen(std::size_t i) const override { return mPanels[i].mOpen; }
    void CloseRootPanel(std::size_t i) override
    {
        mPanels[i].mOpen = false;
        // Clearing mOpen lets a test see that writing preferences closed the panel, and the +1000
        // shows in the written file: a panel set to x 5 is written as 1005.
        mPanels[i].mX += 1000; // closing records the window's final place
    }
    void GetWindowPosition(std::size_t i, long& x, long& y) const override
    {
        x = mPanels[i].mX;
        y = mPanels[i].mY;
    }
    void SetWindowPosition(std::size_t i, long x, long y) override
    {
        mPanels[i].mX = x;
        mPanels[i].mY = y;
    }

    std::vector<CZulTypeDef> mTypes;
    std::vector<CZulDef> mDefs;
    std::vector<SPanel> mPanels;
    CZulTextOut* mMonitor = nullptr;
    // Set to false to drive the root's "Unable to create view manager." path.
    bool mCreateAnswer = true;
    bool mSawValues = false;
    // 99 marks that Update has not run yet; after one modified value it becomes 1.
    std::size_t mUpdated = 99;
    std::vector<std::string>& mLog;
};

// MIDI layer fake that collects midiIn and midiOut definitions and logs its creation and
// initialization; its Create always succeeds.
class CTestMidiManager : public IZulMidiManager {
public:
    explicit CTestMidiManager(std::vector<std::string>& log) : mLog(log) {}
    void AddMidiInDef(const CZulDef& def) override { mIns.push_back(def); }
    void AddMidiOutDef(const CZulDef& def) override { mOuts.push_back(def); }
    bool Create(IZulBufferManager*) override
    {
        mLog.push_back("midi");
        return true;
    }
    void Initialize() override { mLog.push_back("midi initialized"); }
    void SetMonitorOut(CZulTextOut*) override {}

    std::vector<CZulDef> mIns;
    std::vector<CZulDef> mOuts;
    std::vector<std::string>& mLog;
};

// Names the folder after the run's random seed and the current test's name, so repeated or
// parallel runs do not share a preferences file. The trailing slash matters because the root
// appends the file name directly to the data folder.
std::string TempFolder()
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("zul-root-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
    return path.string() + "/";
}

} // namespace

TEST(ZulRoot, ReadsTheTopLevelIntoTheManagersLists)
{
    CTestFramework framework;
    std::vector<std::string> log;
    // An empty script is read without error.
    EXPECT_TRUE(framework.Read(""));
    const std::string body =
        "<structType><name>n</name><type>T</type><struct><type>S</type></struct></structType>"
        "<struct><type>T</type><a>1</a></struct><struct><type>T</type><a>2</a></struct>"
        "<panelType><type>P</type><panel><type>Q</type></panel><control><type>knob</type></control></panelType>"
        "<panel><name>main</name></panel><midiIn><name>i</name></midiIn><midiOut><name>o</name></midiOut>"
        "<midiStruct><name>m</name></midiStruct>";
    // The XML declaration, the comments (one holding non-ASCII bytes) and the script wrapper are
    // passed over; only the tags inside script reach the lists.
    ASSERT_TRUE(framework.Read("<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\n<!-- \x83\x5C -->\n<script>" + body +
                               "<!-- x --></script>"));
    CZulBufferManager& buffers = framework.mZul->mBufferManager;
    ASSERT_EQ(buffers.StructTypeDefs().size(), 1u);
    EXPECT_EQ(buffers.StructTypeDefs()[0].mType, "T"); // "type" after the other elements
    ASSERT_EQ(buffers.RootStructDefs().size(), 2u);
    // Root structs keep file order, so the second one holds a = 2.
    EXPECT_EQ(buffers.RootStructDefs()[1].mElements.front().mContent, "2");
    EXPECT_EQ(buffers.MidiStructDefs().size(), 1u);

    // Definitions read before the layers were installed are handed over on installation.
    auto views = std::make_unique<CTestViewManager>(log);
    CTestViewManager* viewsSeen = views.get();
    // Installing the view layer hands it the panel type and the single root panel read earlier,
    // along with a monitor output.
    framework.mZul->SetViewManager(std::move(views));
    ASSERT_EQ(viewsSeen->mTypes.size(), 1u);
    // The panel type's child panel went to the struct children and its control to the value
    // children.
    EXPECT_EQ(viewsSeen->mTypes[0].mChildStructDefs.size(), 1u);
    EXPECT_EQ(viewsSeen->mTypes[0].mChildValueDefs.size(), 1u);
    EXPECT_EQ(viewsSeen->mDefs.size(), 1u);
    EXPECT_NE(viewsSeen->mMonitor, nullptr);
    auto midi = std::make_unique<CTestMidiManager>(log);
    CTestMidiManager* midiSeen = midi.get();
    framework.mZul->SetMidiManager(std::move(midi));
    EXPECT_EQ(midiSeen->mIns.size(), 1u);
    EXPECT_EQ(midiSeen->mOuts.size(), 1u);

    // A tag with attributes is an unknown tag and stops the reading.
    framework.mMonitor.clear();
    EXPECT_FALSE(framework.Read("<struct name=\"x\"></struct><struct><type>late</type></struct>"));
    // The message repeats the whole tag text, attributes included.
    EXPECT_EQ(framework.mMonitor, "Unknown tag. : struct name=\"x\"\n");
    // Reading stopped at the unknown tag, so the struct after it was never added and the count
    // stays at two.
    EXPECT_EQ(buffers.RootStructDefs().size(), 2u);
}

TEST(ZulRoot, CreatesTheManagersInOrderAndTearsDown)
{
    CTestFramework framework;
    std::vector<std::string> log;
    framework.mZul->SetViewManager(std::make_unique<CTestViewManager>(log));
    framework.mZul->SetMidiManager(std::make_unique<CTestMidiManager>(log));
    // A raw pointer for inspection only; the framework owns the manager.
    auto* views = dynamic_cast<CTestViewManager*>(framework.mZul->GetViewManager());
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml") + "<panel><name>main</name></panel>"))
        << framework.mMonitor;
    // Build creates the MIDI layer before the views.
    EXPECT_EQ(log, (std::vector<std::string>{"midi", "views"}));
    // The buffers already answered a name lookup while the views were being created.
    EXPECT_TRUE(views->mSawValues);
    EXPECT_EQ(&BufferManager(), &Zul().mBufferManager);
    // Build also points the global accessors and CZulBuffer's static buffer manager at this
    // framework's buffers.
    EXPECT_EQ(CZulBuffer::sBufferManager, &framework.mZul->mBufferManager);

    framework.mZul->mBufferManager.ModifyValueInteger(framework.Value("vs.common.tempo"), 3);
    framework.mZul->mBufferManager.UpdateView();
    // One modified value reaches the views as a list of one.
    EXPECT_EQ(views->mUpdated, 1u);

    // Initialize acts as a reset here: the MIDI layer is the last to log, and the monitor, the
    // buffers' values, the string tables and the factory are all gone afterwards.
    framework.mZul->Initialize();
    EXPECT_EQ(log.back(), "midi initialized");
    EXPECT_EQ(framework.mZul->GetMonitorOut(), nullptr);
    EXPECT_EQ(framework.Value("vs.common.tempo"), nullptr);
    EXPECT_EQ(framework.mZul->mResourceManager.FindStringTable("onOff"), nullptr);
    EXPECT_EQ(framework.mZul->mResourceManager.GetFactory(), nullptr);

    CTestFramework failing;
    failing.mZul->SetViewManager(std::make_unique<CTestViewManager>(log));
    dynamic_cast<CTestViewManager*>(failing.mZul->GetViewManager())->mCreateAnswer = false;
    // A view layer whose Create answers false makes Build fail with this single monitor line.
    EXPECT_FALSE(failing.Build("<panel><name>main</name></panel>"));
    EXPECT_EQ(failing.mMonitor, "Unable to create view manager.\n");

    CTestFramework noMidi;
    // A script that defines a MIDI output while no MIDI layer is installed cannot build.
    EXPECT_FALSE(noMidi.Build("<midiOut><name>o</name></midiOut>"));
    EXPECT_EQ(noMidi.mMonitor, "Unable to create MIDI manager.\n");
}

TEST(ZulRoot, WindowPositionsRoundTrip)
{
    const std::string folder = TempFolder();
    std::vector<std::string> log;
    {
        CTestFramework framework;
        // Preferences are read from and written to the data folder.
        framework.mZul->mDataFolder = folder;
        framework.mZul->SetViewManager(std::make_unique<CTestViewManager>(log));
        // The second panel has a non-ASCII name, so the check below shows that names are written
        // byte for byte.
        ASSERT_TRUE(framework.Build("<panel><name>main</name></panel><panel><name>\x83\x5C</name></panel>"));
        auto* views = dynamic_cast<CTestViewManager*>(framework.mZul->GetViewManager());
        EXPECT_EQ(framework.mZul->WindowPositionFileName(), folder + "WindowPosition.txt");
        // Panel 0 stays closed and is written as set. Panel 1 is open, so WritePreference closes
        // it first, and the fake's close adds 1000 to its x.
        views->SetWindowPosition(0, 12, -34);
        views->mPanels[1].mOpen = true;
        views->SetWindowPosition(1, 5, 6);
        framework.mZul->WritePreference();
        EXPECT_FALSE(views->mPanels[1].mOpen);
    }
    {
        std::ifstream in(folder + "WindowPosition.txt", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // Each panel takes two lines: its name, then x,y with no space.
        EXPECT_EQ(text.str(), "main\n12,-34\n\x83\x5C\n1005,6\n");
    }
    {
        std::ofstream out(folder + "WindowPosition.txt", std::ios::binary | std::ios::trunc);
        // The first "1, 2" for main parses; "none" names no panel and is skipped. The later main
        // pair "0x10,020" reads hex 16 and octal 16, ignores the trailing text and replaces the
        // first pair. "7 ,8" fails because of the space before the comma.
        out << "main\n1, 2\nnone\n5,5\nmain\n0x10,020 and more\n" << "\x83\x5C\n7 ,8\n";
    }
    CTestFramework framework;
    framework.mZul->mDataFolder = folder;
    framework.mZul->SetViewManager(std::make_unique<CTestViewManager>(log));
    ASSERT_TRUE(framework.Build("<panel><name>main</name></panel><panel><name>\x83\x5C</name></panel>"));
    auto* views = dynamic_cast<CTestViewManager*>(framework.mZul->GetViewManager());
    // Panel 1 is moved to 99,99 first, so a line that does not parse visibly leaves it where it
    // is.
    views->SetWindowPosition(1, 99, 99);
    framework.mZul->ReadPreference();
    EXPECT_EQ(views->mPanels[0].mX, 16); // the later pair wins
    EXPECT_EQ(views->mPanels[0].mY, 16);
    EXPECT_EQ(views->mPanels[1].mX, 99); // "7 ,8" does not parse
    {
        std::ofstream out(folder + "WindowPosition.txt", std::ios::binary | std::ios::trunc);
        // The 300-character name line exceeds the reader's limit, so the later "main 3,4" is never
        // applied.
        out << std::string(300, 'm') << "\n1,1\nmain\n3,4\n";
    }
    framework.mZul->ReadPreference(); // a line too long ends the reading
    EXPECT_EQ(views->mPanels[0].mX, 16);
    std::filesystem::remove_all(folder);
    framework.mZul->ReadPreference(); // no file: nothing changes
    EXPECT_EQ(views->mPanels[0].mX, 16);

    // Without a data folder neither file is looked for in the working folder.
    const std::string work = TempFolder();
    std::filesystem::create_directories(work);
    const auto cwd = std::filesystem::current_path();
    // Switching the working folder puts a WindowPosition.txt where a relative path would find it.
    std::filesystem::current_path(work);
    std::ofstream("WindowPosition.txt", std::ios::binary) << "main\n40,50\n";
    framework.mZul->mDataFolder.clear();
    framework.mZul->ReadPreference();
    EXPECT_EQ(views->mPanels[0].mX, 16);
    // With no data folder, writing leaves the planted file exactly as it was.
    framework.mZul->WritePreference();
    std::ifstream kept("WindowPosition.txt", std::ios::binary);
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_EQ(text.str(), "main\n40,50\n");
    // The working folder is restored before the temporary one is removed, so the process is not
    // left in a deleted directory.
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(work);
}
