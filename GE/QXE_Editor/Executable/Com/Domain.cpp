#include "GE/QXE_Editor/Executable/Com/Domain.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/DomainControls.h"
#include "GE/QXE_Editor/Executable/Com/PlayButton.h"
#include "GE/QXE_Editor/Executable/Com/TextCode.h"
#include "GE/Zul/Control/ZulViewManager.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulPopupMenu.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "General/Com/BufferedWaveSamples.h"
#include "General/Com/Controls/Utilities.h"
#include "General/Com/PlayerMac.h"
#include "General/Com/Preview.h"
#include "General/Com/Previewer.h"
#include "General/Com/SynthesizeGenerator.h"
#include "Library/GT/Com/FileSystemAbstract.h"
#include "Library/GT/Com/PathSplitter.h"
#include "Library/GT/Com/TextCodeTable.h"
#include "Library/GT/Com/TextOut.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using A = CBufferAccessor;

IDomainHost* sHost = nullptr;

// While 1, the first edit made without a loaded song is answered with message 17.
int sNoticeIsEdit = 1;

// The song path read from "Pref.$$$"; the editor does not reopen the last song.
std::string sPreferenceSongPath;

// How often the audio output is looked after: sound comes back soon after the sound server does,
// and the idle program stays quiet.
constexpr double kOutputKeepSeconds = 1.0;

unsigned long CurrentTempo()
{
    const long tempo = ValueInteger(NamedValue(A::eTempo), 1200);
    return tempo > 0 ? static_cast<unsigned long>(tempo) : 1200;
}

void RemoveAllVoices()
{
    CSynthesizeGenerator& synth = EditorSynthesizer();
    CSynthesizeGenerator::CModifier lock(synth);
    synth.RemoveAllVoices(lock.mLocker);
}

// The player's one diagnostic line goes to the framework's monitor output.
class CMonitorTextOut : public GT::ITextOut {
public:
    void Write(const std::string& text) override
    {
        if (CZulTextOut* monitor = EditorRoot().GetMonitorOut()) {
            monitor->Write(text);
        }
    }
};

GT::ITextOut* MonitorTextOut()
{
    static CMonitorTextOut sOut;
    return &sOut;
}

bool OpenFileDialog(const std::vector<std::string>& extensions, const std::string& section, std::string& path)
{
    IDomainHost* host = GetDomainHost();
    if (host == nullptr) {
        return false;
    }
    std::string start;
    if (!host->LoadDefaultLocation(section, start)) {
        start.clear();
    }
    std::string chosen;
    if (!host->AskOpenOneFile(extensions, start, chosen) || chosen.empty()) {
        return false;
    }
    host->SaveDefaultLocation(section, GT::CPathSplitter(chosen, '/').GetDirectoryName());
    path = chosen;
    return true;
}

bool IsOneOf(long n, long count)
{
    return n >= 0 && n < count;
}

bool AlertOnScreen()
{
    return sHost != nullptr && sHost->IsAlertOnScreen();
}

} // namespace

// --- Host services -------------------------------------------------------------------------

void SetDomainHost(IDomainHost* host)
{
    sHost = host;
    QXE::SetAlertOnScreenQuery(host != nullptr ? &AlertOnScreen : nullptr);
}

IDomainHost* GetDomainHost()
{
    return sHost;
}

void UpdateMainPanelTitle(const std::string& title)
{
    if (sHost != nullptr) {
        // The window's descriptor holds at most 255 characters.
        sHost->UpdateMainPanelTitle(title.substr(0, 255));
    }
}

bool OpenFileDialogSMF(bool, std::string& path)
{
    return OpenFileDialog({".mid"}, "Default Location SMF", path);
}

bool OpenFileDialogWAV(bool, std::string& path)
{
    // ".aif" also admits ".aiff" by the chooser's match rule.
    return OpenFileDialog({".wav", ".aif"}, "Default Location WAV", path);
}

// --- Names ---------------------------------------------------------------------------------

const std::string& CDomain::GetProductName()
{
    static const std::string sName = "QX-410TR Rhythm Editor";
    return sName;
}

const std::string& CDomain::GetCompanyName()
{
    static const std::string sName = "VELT";
    return sName;
}

const std::string& CDomain::GetEditorName()
{
    static const std::string sName = "QX-410TR Rhythm Editor";
    return sName;
}

const std::string& CDomain::GetRrefFileName()
{
    static const std::string sName = "Pref.$$$";
    return sName;
}

// --- Start-up and shut-down ----------------------------------------------------------------

void CDomain::InitializeTextCodeTable()
{
    GT::CTextCodeTable& table = *TextCodeTable();
    table.Initialize();
    for (long i = 0; i < QXE::GetTextCodeCount(); ++i) {
        const QXE::STextCode* row = QXE::TextCode(i);
        table.Add(GT::CTextCodeTable::PageEnglish, row->mCode, row->mEnglish);
        table.Add(GT::CTextCodeTable::PageJapanese, row->mCode, row->mJapanese);
    }
}

bool CDomain::Initialize(const std::string&)
{
    mIsInitialized = false;
    CBufferAccessor::Setup();
    InitializeTextCodeTable();
    if (!Model().IsInitialized() && !Model().Initialize()) {
        return false;
    }
    if (!Model().LoadPresetWave(EditorRoot().mScriptFolder + "qx410wavE.dat")) {
        // Without the preset waves nothing would sound; the host's message tells no more.
        QXE::ErrorDialog(22);
        return false;
    }
    U::ModifyStringValue(BufferAccessor().VsSongName(), "        ", 8, nullptr, false);
    U::FireUpdateByValue(NamedValue(A::eCurrentBankDrumKit), nullptr);
    U::FireUpdateByValue(NamedValue(A::eCurrentNumberDrumKit), nullptr);
    U::FireUpdateByValue(NamedValue(A::eDrumKitNoteNumber), nullptr);

    const std::pair<const char*, IZulFunctor*> functors[] = {
        {"ReadSong", &mFunctor.mReadSong},         {"WriteDrumKit", &mFunctor.mWriteDrumKit},
        {"ToneCopy", &mFunctor.mToneCopy},         {"WritePattern", &mFunctor.mWritePattern},
        {"ExportPattern", &mFunctor.mExportPattern}, {"WriteArrange", &mFunctor.mWriteArrange},
        {"ExportArrange", &mFunctor.mExportArrange},
    };
    for (const auto& [name, functor] : functors) {
        if (!FunctionManager().Contains(name)) {
            FunctionManager().Add(name, *functor);
        }
    }
    // Without the data folder there is nowhere to keep them: never the working folder.
    mPreferencesPath = EditorRoot().mDataFolder.empty() ? std::string() : EditorRoot().mDataFolder + GetRrefFileName();

    Connect(true);

    SPreferences preferences;
    ReadPreferences(mPreferencesPath, preferences);
    sPreferenceSongPath = preferences.mSongPath;
    // Both clamped to the values' ranges: the file comes from outside.
    if (preferences.mVolume != -1) {
        U::ModifyIntegerValue(NamedValue(A::eVolume), preferences.mVolume, nullptr, true, false);
    }
    if (preferences.mCellWidth != -1) {
        U::ModifyIntegerValue(NamedValue(A::eArrangeMapItemWidth), preferences.mCellWidth, nullptr, true, false);
    }

    Model().InitializeTemporary(Model().IsSongLoaded() ? CModel::eGroupSong : CModel::eGroupPreset, true);
    Model().UpdateModified();
    Model().Fire(CModelEvent(CModelEvent::eInitialize), -1, -1);
    mIsInitialized = true;

    APlayer::SetMonitorOutProvider(&MonitorTextOut);
    CPlayer::EError error = CPlayer::eNoError;
    if (!Player()->Start(&error)) {
        QXE::ErrorDialog(36);
    }
    // Sound lost later (the sound server went away or restarted) is told once, with the same
    // message, and comes back by itself once a server is there again.
    if (const IZulPeriodicTimerFactory* timers = IZulPeriodicTimerFactory::Get()) {
        mOutputKeeper = timers->Create([] {
            if (Player()->KeepOutput()) {
                QXE::ErrorDialog(36);
            }
        });
        mOutputKeeper->Install(kOutputKeepSeconds);
    }
    U::ModifyIntegerValue(U::FindZulValue("vs.panel.debugSection"), 0, nullptr, false, false);
    U::ModifyIntegerValue(U::FindZulValue("vs.panel.debugPanel"), 0, nullptr, false, false);
    RefreshViews();
    return true;
}

bool CDomain::Finalize()
{
    mIsInitialized = false;
    mOutputKeeper.reset();
    Player()->Stop();
    if (!mPreferencesPath.empty()) {
        SPreferences preferences;
        preferences.mVolume = ValueInteger(NamedValue(A::eVolume), -1);
        preferences.mCellWidth = ValueInteger(NamedValue(A::eArrangeMapItemWidth), -1);
        preferences.mSongPath = Model().GetSong().GetInfo().GetFolderPath();
        WritePreferences(mPreferencesPath, preferences);
    }
    BufferedWaveSamples().RemoveAll();
    return true;
}

bool CDomain::AskQuitApplication()
{
    StopIfPlay();
    if (!Model().IsModified()) {
        return true;
    }
    return QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 12, CZulTextOut::DialogIconCaution) == 0;
}

CZulStruct* CDomain::FileModelStruct() const
{
    const CZulStructs& roots = EditorRoot().mBufferManager.GetRootStructs();
    return roots.empty() ? nullptr : roots[0];
}

// --- Connection ----------------------------------------------------------------------------

std::string CDomain::GetRootPathQX0() const
{
    return mRootPath.empty() ? std::string() : mRootPath + CQXCollection::QXPath();
}

std::string CDomain::GetMainPanelTitle() const
{
    return IsConnect() ? GetEditorName() + " - " + GetRootPathQX0() : GetEditorName();
}

bool CDomain::Connect(bool isAutomatic)
{
    StopIfPlay();
    std::string path;
    {
        CZulWaitCursor busy;
        std::vector<std::pair<std::string, std::string>> candidates;
        path = CQXCollection::FindDrive(candidates);
        if (path.empty()) {
            path = CQXCollection::FindDrive(candidates);
        }
        if (path.empty() && !candidates.empty()) {
            if (isAutomatic) {
                QXE::ErrorDialog(30);
                return false;
            }
            CZulPopupMenu* menu = EditorRoot().GetPopupMenu();
            long chosen = -1;
            if (menu != nullptr) {
                CZulPopupMenu::CItems items;
                for (const auto& candidate : candidates) {
                    items.Add(candidate.second, false, true);
                }
                chosen = menu->Popup(items, -1, nullptr, false);
            }
            if (!IsOneOf(chosen, static_cast<long>(candidates.size()))) {
                QXE::ErrorDialog(28);
                return false;
            }
            path = candidates[static_cast<std::size_t>(chosen)].first;
        }
    }
    CZulWaitCursor busy;
    if (path.empty()) {
        QXE::ErrorDialog(29);
        return false;
    }
    mRootPath = path;
    mRootMountId = GT::GetDriveMountId(path);
    Model().Fire(CModelEvent(CModelEvent::eConnect), -1, -1);
    UpdateMainPanelTitle(GetMainPanelTitle());
    std::string currentSong;
    std::string unreadable;
    Model().ReadSongInfos(GetRootPathQX0(), currentSong, &unreadable);
    if (!unreadable.empty()) {
        // The device's current song is there but does not read: said, and the card stays
        // connected with no song loaded, as when the song's own files do not read. The listing
        // went on through the other songs after the failure, so its error is not known here:
        // the file is asked again.
        QXE::UnreadableDialog(unreadable, GT::ReadFailedOnDamagedVolume(GetRootPathQX0() + unreadable, 0));
        return true;
    }
    const auto& songs = Model().GetSongInfos();
    const bool listed = std::any_of(songs.begin(), songs.end(),
                                    [&currentSong](const auto& song) { return song.GetFolderPath() == currentSong; });
    if (!listed) {
        DisconnectSub(false, false, eDisconnectReadFailed);
        if (!isAutomatic) {
            QXE::ErrorDialog(28);
        }
        return false;
    }
    // A current song that does not read leaves the card connected with no song loaded (the
    // read has said which file failed): Read Song still reaches the others.
    Model().ReadSong(currentSong, true, !isAutomatic, false);
    return true;
}

void CDomain::Disconnect(bool isAsk, bool isEject)
{
    DisconnectSub(isAsk, isEject, eDisconnectRequested);
}

void CDomain::DisconnectSub(bool isAsk, bool isEject, EDisconnect how)
{
    StopIfPlay();
    if (isAsk) {
        const QXE::ECode code = Model().IsModified() ? 11 : 10;
        if (QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, code, CZulTextOut::DialogIconCaution) != 0) {
            return;
        }
    }
    CZulWaitCursor busy;
    // Another card in the connected one's place was never read: neither its tones are tidied
    // nor is it ejected.
    if (how == eDisconnectRequested && !mRootPath.empty() && GT::GetDriveMountId(mRootPath) != mRootMountId) {
        how = eDisconnectRemoved;
    }
    ClosePanels();
    sNoticeIsEdit = 0;
    if (how == eDisconnectRequested) {
        Model().ClearSong(true, true);
    } else {
        // The volume is gone or its song unreadable: no file is touched there, and what does
        // not stand on the song keeps its edits.
        Model().ForgetSong();
    }
    sNoticeIsEdit = 1;
    // The state change is complete before the eject request, which runs the main loop while
    // it waits and so may deliver the unmount notice of this very volume.
    const std::string root = mRootPath;
    mRootPath.clear();
    mRootMountId = 0;
    Model().Fire(CModelEvent(CModelEvent::eConnect), -1, -1);
    UpdateMainPanelTitle(GetMainPanelTitle());
    if (isEject && how == eDisconnectRequested && !root.empty()) {
        GT::PrepareEject(root);
    }
}

void CDomain::ToggleConnect()
{
    if (IsConnect()) {
        Disconnect(true, true);
    } else {
        Connect(false);
    }
}

bool CDomain::RemoveDevice(const std::string& path)
{
    if (mRootPath.empty() || path != mRootPath) {
        return false;
    }
    DisconnectSub(false, false, eDisconnectRemoved);
    return true;
}

bool CDomain::CheckDeviceUnchanged()
{
    // The notice of a change in the mount table may come after the user's click, when the
    // program was busy or suspended while the card was swapped: the volume itself is asked.
    if (!IsConnect() || GT::GetDriveMountId(mRootPath) == mRootMountId) {
        return true;
    }
    DisconnectSub(false, false, eDisconnectRemoved);
    QXE::ErrorDialog(28);
    return false;
}

void CDomain::ClosePanels()
{
    for (A::EValue panel : {A::ePanelReadSong, A::ePanelWritePattern, A::ePanelWriteArrange, A::ePanelWriteDrumKit,
                            A::ePanelToneCopy}) {
        if (ValueInteger(NamedValue(panel)) != 0) {
            SetNamedInteger(panel, 0);
        }
    }
    RefreshViews();
}

// --- Commands ------------------------------------------------------------------------------

void CDomain::DoCommandFunction(const std::string& command)
{
    using FCommand = void (CDomain::*)();
    static const std::pair<const char*, FCommand> kCommands[] = {
        {"ReadSongPanel", &CDomain::FuncReadSongPanel},
        {"ToneLoad", &CDomain::FuncToneLoad},
        {"ToneCopyPanel", &CDomain::FuncToneCopyPanel},
        {"ClearPattern", &CDomain::FuncClearPattern},
        {"ImportPattern", &CDomain::FuncImportPattern},
        {"ClearArrange", &CDomain::FuncClearArrange},
        {"Connect", &CDomain::FuncConnect},
        {"WriteDrumKitPanel", &CDomain::FuncWriteDrumKitPanel},
        {"WritePatternPanel", &CDomain::FuncWritePatternPanel},
        {"WriteArrangePanel", &CDomain::FuncWriteArrangePanel},
        {"ToneToNoAssign", &CDomain::FuncToneToNoAssign},
    };
    for (const auto& [name, function] : kCommands) {
        if (command == name) {
            (Domain().*function)();
            return;
        }
    }
}

void CDomain::FuncReadSongPanel()
{
    StopIfPlay();
    {
        CZulWaitCursor busy;
        if (!IsConnect()) {
            QXE::ErrorDialog(28);
            return;
        }
        if (!CheckDeviceUnchanged()) {
            return;
        }
        std::string currentSong;
        if (!Model().ReadSongInfos(GetRootPathQX0(), currentSong)) {
            QXE::ErrorDialog(27);
            return;
        }
        if (!Model().CheckSongAtRead(true)) {
            return;
        }
    }
    CReadSongModalList::sSelectedIndex = Model().GetCurrentSongIndex();
    SetNamedInteger(A::ePanelReadSong, 1);
    RefreshViews();
}

void CDomain::FuncReadSong(bool isKeepTemporary, bool isCleanSongTones)
{
    StopIfPlay();
    {
        CZulWaitCursor busy;
        if (!IsConnect()) {
            QXE::ErrorDialog(28);
            return;
        }
        if (!CheckDeviceUnchanged()) {
            return;
        }
    }
    const long index = CReadSongModalList::sSelectedIndex;
    if (!IsOneOf(index, static_cast<long>(Model().GetSongInfos().size()))) {
        return;
    }
    ClosePanels();
    // A song that does not read says which file failed and leaves the loaded one as it was.
    Model().ReadSong(index, false, isKeepTemporary, isCleanSongTones);
}

void CDomain::FuncToneLoad()
{
    StopIfPlay();
    if (!Model().CheckSongAtToneLoad()) {
        return;
    }
    std::string path;
    // Checked after the chooser, which runs the main loop while it shows: the tone is written
    // into the song's folder at once.
    if (OpenFileDialogWAV(true, path) && CheckDeviceUnchanged()) {
        Model().ToneLoad(path);
    }
}

void CDomain::FuncToneCopyPanel()
{
    StopIfPlay();
    SetNamedInteger(A::ePanelToneCopy, 1);
    RefreshViews();
}

void CDomain::FuncToneCopy()
{
    StopIfPlay();
    SetNamedInteger(A::ePanelToneCopy, 0);
    RefreshViews();
    Model().ToneCopy(CToneCopyModalList::SelectedDrumKit());
}

void CDomain::FuncToneToNoAssign()
{
    SetNamedInteger(A::ePanelToneCopy, 0);
    RefreshViews();
    Model().ToneToNoAssign();
}

void CDomain::FuncClearPattern()
{
    StopIfPlay();
    if (QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution) == 0) {
        Model().ClearPattern(false);
    }
}

void CDomain::FuncClearArrange()
{
    StopIfPlay();
    if (QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution) == 0
        && Model().ClearArrange(false)) {
        U::ModifyIntegerValue(NamedValue(A::eTempo), 1200, nullptr, true, false);
        RefreshViews();
    }
}

void CDomain::FuncImportPattern()
{
    StopIfPlay();
    std::string path;
    if (OpenFileDialogSMF(true, path)) {
        Model().ImportPattern(path);
    }
}

void CDomain::FuncConnect()
{
    StopIfPlay();
    ToggleConnect();
}

void CDomain::FuncWritePatternPanel()
{
    StopIfPlay();
    // The panel lists the slots of the song read: not those of a card put in its place.
    if (!CheckDeviceUnchanged() || !Model().CheckSongAtWritePattern(true)) {
        return;
    }
    CWritePatternModalList::sSelectedIndex = Model().GetLastWritePatternIndex();
    SetNamedInteger(A::ePanelWritePattern, 1);
    RefreshViews();
}

void CDomain::FuncWriteArrangePanel()
{
    StopIfPlay();
    // The panel lists the slots of the song read: not those of a card put in its place.
    if (!CheckDeviceUnchanged() || !Model().CheckSongAtWriteArrange(true)) {
        return;
    }
    CWriteArrangeModalList::sSelectedIndex = Model().GetLastWriteArrangeIndex();
    SetNamedInteger(A::ePanelWriteArrange, 1);
    RefreshViews();
}

void CDomain::FuncWriteDrumKitPanel()
{
    StopIfPlay();
    // The panel lists the slots of the song read: not those of a card put in its place.
    if (!CheckDeviceUnchanged() || !Model().CheckSongAtWriteDrumKit(true)) {
        return;
    }
    CWriteDrumKitModalList::sSelectedIndex = Model().GetLastWriteDrumKitIndex();
    SetNamedInteger(A::ePanelWriteDrumKit, 1);
    RefreshViews();
}

namespace {

// A slot outside the song's list writes nothing; a protected song asks once more. The card is
// asked last, right before the write: the question runs the main loop while it shows.
bool MayWrite(long slot, long count)
{
    if (!IsOneOf(slot, count)) {
        return false;
    }
    if (Model().GetSong().GetInfo().IsProtected()
        && QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 15, CZulTextOut::DialogIconCaution) != 0) {
        return false;
    }
    return Domain().CheckDeviceUnchanged();
}

} // namespace

void CDomain::FuncWritePattern()
{
    StopIfPlay();
    const long slot = CWritePatternModalList::sSelectedIndex;
    if (MayWrite(slot, CPatterns::kSongPatternCount)) {
        Model().WritePattern(slot);
    }
}

void CDomain::FuncWriteArrange()
{
    StopIfPlay();
    const long slot = CWriteArrangeModalList::sSelectedIndex;
    if (MayWrite(slot, CArranges::kSongArrangeCount)) {
        Model().WriteArrange(slot);
    }
}

void CDomain::FuncWriteDrumKit()
{
    StopIfPlay();
    const long slot = CWriteDrumKitModalList::sSelectedIndex;
    if (MayWrite(slot, CDrumKits::kSongKitCount)) {
        Model().WriteDrumKit(slot);
    }
}

// --- Functors ------------------------------------------------------------------------------

std::string CDomain::CFunctor::CReadSong::operator()(const std::string&)
{
    SetNamedInteger(A::ePanelReadSong, 0);
    RefreshViews();
    Domain().FuncReadSong(false, true);
    return std::string();
}

std::string CDomain::CFunctor::CWriteDrumKit::operator()(const std::string&)
{
    SetNamedInteger(A::ePanelWriteDrumKit, 0);
    RefreshViews();
    Domain().FuncWriteDrumKit();
    return std::string();
}

std::string CDomain::CFunctor::CToneCopy::operator()(const std::string&)
{
    Domain().FuncToneCopy();
    return std::string();
}

std::string CDomain::CFunctor::CWritePattern::operator()(const std::string&)
{
    SetNamedInteger(A::ePanelWritePattern, 0);
    RefreshViews();
    Domain().FuncWritePattern();
    return std::string();
}

std::string CDomain::CFunctor::CExportPattern::operator()(const std::string&)
{
    Domain().StopIfPlay();
    return std::string();
}

std::string CDomain::CFunctor::CWriteArrange::operator()(const std::string&)
{
    SetNamedInteger(A::ePanelWriteArrange, 0);
    RefreshViews();
    Domain().FuncWriteArrange();
    return std::string();
}

std::string CDomain::CFunctor::CExportArrange::operator()(const std::string&)
{
    Domain().StopIfPlay();
    return std::string();
}

// --- Previews ------------------------------------------------------------------------------

void CDomain::PlayPattern(bool isRestartOnly)
{
    if (!Model().IsSongLoaded() && Model().IsDependSong()) {
        return;
    }
    if (isRestartOnly && !PatternPreviewer()->IsPlaying()) {
        return;
    }
    if (ArrangePreviewer()->IsPlaying()) {
        ArrangePreviewer()->Stop_();
    }
    PatternPreviewerPlay();
}

void CDomain::PatternPreviewerPlay()
{
    // Listeners still see the previous state during the event: the grid tells a start from a
    // restart by it.
    Model().Fire(CModelEvent(CModelEvent::ePreviewStatePatternPlay), -1, -1);
    mPatternPreviewState = CModelEvent::ePreviewStatePatternPlay;
    if (!PatternPreviewer()->IsPlaying()) {
        Model().UpdatePreviews();
        PatternPreviewer()->Play_(CurrentTempo());
    }
}

void CDomain::PlayArrange(bool isRestartOnly)
{
    if (!Model().IsSongLoaded() && Model().IsDependSong()) {
        return;
    }
    if (isRestartOnly && !ArrangePreviewer()->IsPlaying()) {
        return;
    }
    if (PatternPreviewer()->IsPlaying()) {
        PatternPreviewerStop();
    }
    ArrangePreviewerPlay();
}

void CDomain::ArrangePreviewerPlay()
{
    if (!ArrangePreviewer()->IsPlaying()) {
        Model().UpdatePreviews();
        ArrangePreviewer()->Play_(CurrentTempo());
    }
}

void CDomain::StopPattern(bool isFromButton)
{
    RemoveAllVoicesIfStoped();
    if (isFromButton && ArrangePreviewer()->IsPlaying()) {
        ArrangePreviewer()->Stop_();
    }
    PatternPreviewerStop();
}

void CDomain::StopArrange(bool isFromButton)
{
    RemoveAllVoicesIfStoped();
    if (isFromButton && PatternPreviewer()->IsPlaying()) {
        PatternPreviewerStop();
    }
    if (ArrangePreviewer()->IsPlaying()) {
        ArrangePreviewer()->Stop_();
    } else {
        Model().Fire(CModelEvent(CModelEvent::ePreviewStateArrangeStop), -1, -1);
    }
}

void CDomain::ArrangePreviewerStop()
{
    ArrangePreviewer()->Stop_();
}

void CDomain::PatternPreviewerStop()
{
    const bool isButton = CPlayButton::sIsScopeButtonFuncPattern;
    switch (mPatternPreviewState) {
    case CModelEvent::ePreviewStatePatternPlay: {
        CPatternPreviewer& previewer = *PatternPreviewer();
        long tick = -1;
        const long frame = previewer.GetPreviewFrame();
        if (frame >= 0) {
            tick = Preview()->FrameToParseTick(frame);
            if (previewer.GetFragmentMode()) {
                tick += static_cast<long>(previewer.GetFragmentStart());
            }
        }
        Model().Fire(CModelEvent(CModelEvent::ePreviewStatePatternStop1), tick, -1);
        mPatternPreviewState = CModelEvent::ePreviewStatePatternStop1;
        break;
    }
    case CModelEvent::ePreviewStatePatternStop1:
        if (isButton) {
            Model().Fire(CModelEvent(CModelEvent::ePreviewStatePatternStop2), -1, -1);
            mPatternPreviewState = CModelEvent::ePreviewStatePatternStop2;
        }
        break;
    case CModelEvent::ePreviewStatePatternStop2:
    case CModelEvent::ePreviewStatePatternStop3:
        if (isButton) {
            Model().Fire(CModelEvent(CModelEvent::ePreviewStatePatternStop3), -1, -1);
            mPatternPreviewState = CModelEvent::ePreviewStatePatternStop3;
        }
        break;
    default:
        break;
    }
    PatternPreviewer()->Stop_();
}

void CDomain::StopIfPlay()
{
    if (ArrangePreviewer()->IsPlaying()) {
        ArrangePreviewer()->Stop_();
    }
    if (PatternPreviewer()->IsPlaying()) {
        PatternPreviewerStop();
    }
    RemoveAllVoices();
}

void CDomain::RemoveAllVoicesIfStoped()
{
    if (!PatternPreviewer()->IsPlaying() && !ArrangePreviewer()->IsPlaying()) {
        RemoveAllVoices();
    }
}

void CDomain::FirePreviewStatePattern(CModelEvent::ESubject subject, long first, long second)
{
    Model().Fire(CModelEvent(subject), first, second);
    mPatternPreviewState = subject;
}

void CDomain::NoticeIsEditValueUpdate()
{
    if (!mIsInitialized || !Model().IsModified() || sNoticeIsEdit == 0 || Model().IsSongLoaded()) {
        return;
    }
    sNoticeIsEdit = 0;
    // Shown after the event that made the edit, never from inside a view update.
    auto notice = [] { QXE::TextDialog(CZulTextOut::DialogTypeOk, 17, CZulTextOut::DialogIconCaution); };
    if (auto* views = dynamic_cast<CZulViewManager*>(EditorRoot().GetViewManager())) {
        views->Defer(notice);
    } else {
        notice();
    }
}

CDomain& Domain()
{
    static CDomain sDomain;
    return sDomain;
}
