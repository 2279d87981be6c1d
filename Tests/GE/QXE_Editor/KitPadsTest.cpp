// The drum kit's pads and the current note's pan on a card: after every way the working kit
// changes, each pad shows whether its note sounds in the working kit, as a press on a pad
// would have it show, and the pan is that of the current note of the working kit.

#include "EditorTestSupport.h"

#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/SelectControls.h"
#include "GE/Zul/FrameWork/ZulFunctionManager.h"
#include "General/Com/Tone.h"
#include "Library/GT/Com/FormatString.h"
#include "Tests/GeneralControls/KeywordFactory.h"

#include <functional>

using namespace EditorTest;

namespace {

// The notes of the main window's pads.
const std::vector<long> kPadNotes = {49, 51, 46, 42, 50, 48, 45, 41, 36, 38, 31, 56};

// Whether a kit note sounds: a pad shows the full look for it, the pale one otherwise.
bool Sounds(const CDrumKit::CNote* note)
{
    const CTone* tone = note != nullptr ? note->GetTone() : nullptr;
    return tone != nullptr && !tone->mWaveId.empty();
}

std::string Describe(long note, const CDrumKit::CNote* kitNote)
{
    if (kitNote == nullptr) {
        return std::to_string(note) + " none";
    }
    return GT::FormatString("%ld %s tone %d/%d", note, Sounds(kitNote) ? "full" : "pale", kitNote->mToneGroup,
                            kitNote->mToneNumber);
}

struct KitPads : ::testing::Test {
    KitPads()
    {
        mFactory.Add<CNoteDrumPad>()
            .Add<CSelectKitListener>()
            .Add<CSelectSongArrangeCombo>(ASelectSongArrangeCombo::Type())
            .Add<CCurrentToneListener>()
            .Add<CPanControl>();
    }
    void SetUp() override
    {
        std::string controls =
            "<control><type>selectKitListener</type><name>kl</name><position>0,0</position><size>1,1</size></control>"
            "<control><type>selectSongArrange</type><name>sa</name><position>10,0</position><size>60,12</size>"
            "<textWriterRef>w0</textWriterRef><valueRef>vs.arrangeEdit.currentNumber</valueRef></control>"
            "<control><type>currentToneListener</type><name>tone</name><position>0,0</position><size>1,1</size>"
            "<valueRef>vs.drumKitEdit.noteNumber</valueRef></control>"
            "<control><type>panControl</type><name>pan</name><position>0,0</position><size>1,1</size>"
            "<valueRef>vs.drumKitEdit.pan</valueRef></control>";
        for (std::size_t i = 0; i < kPadNotes.size(); ++i) {
            controls += GT::FormatString("<control><type>noteDrumPad</type><name>pad%ld</name><position>%ld,200"
                                         "</position><bitmapRef>btn4</bitmapRef><valueRef>vs.drumKitEdit.noteNumber"
                                         "</valueRef><pressValue>%ld</pressValue></control>",
                                         kPadNotes[i], 10 + 30 * static_cast<long>(i), kPadNotes[i]);
        }
        ASSERT_TRUE(f.BuildEditor(controls)) << f.mMonitor;
        // "ANOTHER" current: its first arrangement plays the first preset kit, whose pads all sound; of the
        // song's first kit only the notes 36 and 49 sound, of its second 38 and 49.
        mRoot = f.AddDevice("QXDISK");
        ASSERT_TRUE(f.Start());
        ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        f.TakeError();
        ASSERT_EQ(f.String("vs.common.songName"), "ANOTHER ");
    }
    CNoteDrumPad* Pad(long note) const { return f.Get<CNoteDrumPad>("pad" + std::to_string(note)); }
    // What the pads and the pan show.
    std::string Shown() const
    {
        std::string text;
        for (long note : kPadNotes) {
            const CNoteDrumPad* pad = Pad(note);
            text += Describe(note, pad->HasNote() ? &pad->GetNote() : nullptr) + "\n";
        }
        return text + "pan " + std::to_string(f.Integer("vs.drumKitEdit.pan"));
    }
    // What they show for the working kit.
    std::string Expected() const
    {
        const CDrumKit& kit = Model().GetTemporaryDrumKit();
        std::string text;
        for (long note : kPadNotes) {
            text += Describe(note, kit.GetKitNote(note)) + "\n";
        }
        const CDrumKit::CNote* current = kit.GetKitNote(f.Integer("vs.drumKitEdit.noteNumber"));
        return text + "pan " + std::to_string(current != nullptr ? PanToValue(current->mPan) : -1);
    }
    void SelectNote(long note) { f.Change("vs.drumKitEdit.noteNumber", note - 24); }
    // The musician's way of having the pads look again: a press on the current note's pad.
    void PressCurrentPad()
    {
        const GT::CRectT<long>& rect = Pad(f.Integer("vs.drumKitEdit.noteNumber"))->GetRect();
        f.Click(rect.left + 2, rect.top + 2);
    }
    void ChooseKit(long bank, long number)
    {
        f.Change("vs.drumKitEdit.currentBank", bank);
        f.Change("vs.drumKitEdit.currentNumber", number);
    }
    long SongIndex(const std::string& name) const
    {
        const auto& songs = Model().GetSongInfos();
        for (std::size_t i = 0; i < songs.size(); ++i) {
            if (songs[i].GetName() == name) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }
    CKeywordFactory mFactory;
    CEditorFramework f;
    std::string mRoot;
};

} // namespace

TEST_F(KitPads, ShowTheWorkingKitAfterEachWayItChanges)
{
    CTempFolder files;
    const std::string wav = files.Folder() + "tone.wav";
    ASSERT_EQ(EditorTest::Run("sox -q -n -r 44100 -b 16 -c 1 '" + wav + "' synth 0.3 sine 440"), 0);
    struct SWay {
        const char* mWhat;
        std::function<void()> mPrepare;
        std::function<void()> mChange;
        bool mLooksChange; // whether some pad or the pan shows otherwise afterwards
    };
    const SWay ways[] = {
        {"a kit chosen from the list", [&] { ChooseKit(1, 0); }, [&] { f.Change("vs.drumKitEdit.currentNumber", 1); },
         true},
        {"the kit's bank", [] {}, [&] { f.Change("vs.drumKitEdit.currentBank", 1); }, true},
        {"Read Song", [&] { ChooseKit(1, 0); },
         [&] {
             CDomain::DoCommandFunction("ReadSongPanel");
             CReadSongModalList::sSelectedIndex = SongIndex("MY SONG ");
             FunctionManager().Call("ReadSong", "", -1);
         },
         true},
        {"an arrangement that brings its kit", [] {}, [&] { f.Change("vs.arrangeEdit.currentNumber", 1); }, true},
        {"Load Tone",
         [&] {
             ChooseKit(1, 0);
             SelectNote(38);
         },
         [&] {
             f.mHost.mChosen = wav;
             CDomain::DoCommandFunction("ToneLoad");
         },
         true},
        {"Unassign", [&] { SelectNote(36); }, [] { CDomain::DoCommandFunction("ToneToNoAssign"); }, true},
        {"Tone Copy",
         [&] {
             ChooseKit(1, 0);
             SelectNote(38);
         },
         [] {
             CDomain::DoCommandFunction("ToneCopyPanel");
             CToneCopyModalList::sSelectedGroup = 0;
             CToneCopyModalList::sSelectedKit = 0;
             FunctionManager().Call("ToneCopy", "", -1);
         },
         true},
        {"a refused discard that puts the choice back", [] { CDomain::DoCommandFunction("ToneToNoAssign"); },
         [&] {
             f.mAnswers->mAnswers[16] = 1;
             ChooseKit(1, 0);
         },
         false},
        {"DISCONNECT", [&] { ChooseKit(1, 0); }, [] { CDomain::DoCommandFunction("Connect"); },
         true},
        {"CONNECT", [] { CDomain::DoCommandFunction("Connect"); }, [] { CDomain::DoCommandFunction("Connect"); },
         false},
        {"a pulled card", [&] { ChooseKit(1, 0); },
         [&] { DeviceChangeHandlerA().HandleDeviceChange(GT::IDeviceChangeHandler::TypeRemove, mRoot); }, true},
    };
    for (const SWay& way : ways) {
        SCOPED_TRACE(way.mWhat);
        // Each way from "ANOTHER" as read, note 36 current.
        ASSERT_TRUE(Model().ReadSong(SongIndex("ANOTHER "), true, false, false));
        SelectNote(36);
        ASSERT_EQ(Shown(), Expected());
        way.mPrepare();
        PressCurrentPad();
        const std::string before = Expected();
        way.mChange();
        EXPECT_EQ(f.TakeError(), "");
        EXPECT_EQ(Shown(), Expected());
        EXPECT_EQ(Expected() != before, way.mLooksChange) << Expected();
        // A press on the current note's pad shows nothing else.
        const std::string shown = Shown();
        PressCurrentPad();
        EXPECT_EQ(Shown(), shown);
        f.mAnswers->mAnswers.clear();
        if (!Domain().IsConnect()) {
            CDomain::DoCommandFunction("Connect");
            ASSERT_TRUE(Domain().IsConnect()) << f.TakeError();
        }
    }
}
