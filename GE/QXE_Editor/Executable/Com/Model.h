#pragma once
// The editor's one document: the preset library, the song read from the device's volume, the
// list of songs found there and the three working copies (pattern, arrangement, drum kit) that
// the edit views change. Every change goes through it; it announces changes to its listeners as
// model events and mirrors its state into the editor's named values ("vs.").
//
// The "isEdit" values are the authority on unsaved edits. Edits go through the modification
// scopes below, whose closing marks the working copy edited and hands the previews a fresh copy.

#include "General/Com/Arrange.h"
#include "General/Com/DrumKit.h"
#include "General/Com/Pattern.h"
#include "General/Com/Preset.h"
#include "General/Com/Song.h"
#include "General/Verso/QXReader.h"
#include "GE/QXE_Editor/Executable/Com/TextCode.h"
#include "General/Com/Controls/Utilities.h"

#include <string>
#include <vector>

class CSynthesizeGenerator;
class CZulValue;

class CModelEvent {
public:
    enum ESubject {
        eInitialize = 1,
        eConnect = 2,
        eTemporaryPattern = 3,
        eTemporaryArrange = 4,
        eTemporaryDrumKit = 5,
        eReadSong = 6,
        ePlayControl = 7,
        eClearPattern = 8,
        eClearArrange = 9,
        eWritePattern = 10,
        ePreviewStateArrangeStop = 11,
        ePreviewStatePatternStop1 = 12,
        ePreviewStatePatternStop2 = 13,
        ePreviewStatePatternStop3 = 14,
        ePreviewStatePatternPlay = 15,
    };

    explicit CModelEvent(ESubject subject, long argument = -1) : mSubject(subject), mArgument(argument) {}
    virtual ~CModelEvent() = default;

    ESubject GetSubject() const { return mSubject; }
    long GetArgument() const { return mArgument; }

private:
    ESubject mSubject;
    long mArgument;
};

// Receives model events. A listener registers itself (CModel::AddListener) and leaves the list
// when it is destroyed, so the model never calls a listener that is gone.
class IModelEventListener {
public:
    IModelEventListener() = default;
    IModelEventListener(const IModelEventListener&) = delete;
    IModelEventListener& operator=(const IModelEventListener&) = delete;
    virtual ~IModelEventListener();
    virtual void Handle(const CModelEvent& event, long first, long second);
};

// Set while the model writes the bank and number values of one kind itself; the selection
// controls then take nothing into the working copy.
struct CDisableSetTemporary {
    static bool sIsDisableSetTemporaryPattern;
    static bool sIsDisableSetTemporaryArrange;
    static bool sIsDisableSetTemporaryDrumKit;
};

class CModel {
public:
    // eGroupNone announces no collection: listeners read -1, a plain refresh. Without a negative
    // enumerator the type is unsigned, and -1 reaches them as a group of 0 or more.
    enum EGroup { eGroupNone = -1, eGroupPreset = 0, eGroupSong = 1, eGroupTemporary = 2 };

    // Opened on the model; every use of Target() marks the scope changed (when it is enabled).
    // Closing a changed scope marks the target edited and refreshes the views.
    class AModifier {
    public:
        explicit AModifier(CModel& model);
        AModifier(const AModifier&) = delete;
        AModifier& operator=(const AModifier&) = delete;
        virtual ~AModifier() = default;
        bool IsChanged() const { return mIsChanged; }

    protected:
        void Use()
        {
            if (mIsEnabled) {
                mIsChanged = true;
            }
        }
        CModel& mModel;
        bool mIsChanged = false;
        bool mIsEnabled = true;
    };
    class CPatternModifier : public AModifier {
    public:
        explicit CPatternModifier(CModel& model) : AModifier(model) {}
        ~CPatternModifier() override;
        CPattern& Target()
        {
            Use();
            return mModel.mTemporaryPattern;
        }
    };
    class CArrangeModifier : public AModifier {
    public:
        explicit CArrangeModifier(CModel& model) : AModifier(model) {}
        ~CArrangeModifier() override;
        CArrange& Target()
        {
            Use();
            return mModel.mTemporaryArrange;
        }
    };
    class CDrumKitModifier : public AModifier {
    public:
        explicit CDrumKitModifier(CModel& model) : AModifier(model) {}
        ~CDrumKitModifier() override;
        CDrumKit& Target()
        {
            Use();
            return mModel.mTemporaryDrumKit;
        }
    };
    class CSongModifier : public AModifier {
    public:
        explicit CSongModifier(CModel& model) : AModifier(model) {}
        ~CSongModifier() override;
        CSong& Target()
        {
            Use();
            return mModel.mSong;
        }
    };

    // While open (and enabled) the working-copy operations ask no question; a preset answer in
    // mConfirmAnswer decides instead (3 keeps the working copy). Closing forgets the answer.
    class CDisableConfirmScope : public U::CFlagScope {
    public:
        CDisableConfirmScope(CModel& model, bool enabled, long answer = -1);
        ~CDisableConfirmScope() override;

    private:
        long* mConfirmAnswer;
    };

    CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;
    virtual ~CModel();
    virtual void Compose() {}

    bool Initialize();
    bool IsInitialized() const { return mIsInitialized; }

    // Listeners, called in registration order.
    void AddListener(IModelEventListener& listener);
    void RemoveListener(IModelEventListener& listener);
    void Fire(const CModelEvent& event, long first, long second);

    bool IsModified() const;
    void UpdateModified();
    bool IsEditPattern() const;
    bool IsEditDrumKit() const;
    bool IsEditArrange(bool withDrumKit) const;
    bool IsDestroyConfirm(QXE::ECode code, bool isOkCancel) const;

    // Collections by group: the preset library (0) or the loaded song (1, null and message 26
    // when none is loaded and isShowError).
    const CQXCollection* GetCollection(EGroup group, bool isShowError) const;
    const CPattern* GetClipPattern(EGroup group, long& index) const;
    const CArrange* GetClipArrange(EGroup group, long& index) const;
    const CDrumKit* GetClipDrumKit(EGroup group, long& index) const;
    bool IsValidDrumKit(EGroup group, long index) const;
    const CPattern* GetMapablePattern(EGroup group, long index) const;

    // True when the working arrangement or drum kit needs the loaded song to sound.
    bool IsDependSong() const;
    static bool IsDependSong(const CArrange& arrange);
    static bool IsDependSong(const CDrumKit& kit);
    static bool IsDependSong(const CPattern&) { return false; }

    // Working copies.
    bool SetTemporaryPattern(EGroup group, long index, bool isAsk, bool isOkCancel);
    bool SetTemporaryArrange(EGroup group, long index, bool isAsk, bool isOkCancel, bool isWithDrumKit);
    void SetTemporaryDrumKit(EGroup group, long index, bool isAsk, bool isOkCancel, bool isFire);
    void CopyTemporaryArrange(const CArrange& source, bool isSetTempo, bool isAdjust);
    bool ClearPattern(bool isAsk);
    bool ClearArrange(bool isAsk);
    void InitializeTemporary(EGroup group, bool isWithDrumKit);
    void InitializeTemporarySub(EGroup group, bool isPattern, bool isArrange, bool isDrumKit, bool isWithDrumKit);
    void FireUpdateTemporaryPattern(EGroup group, long index, bool isFire);
    void FireUpdateTemporaryPattern();
    void FireUpdateTemporaryArrange(bool isWithDrumKit);
    // Whether the length or time-signature value holds what it was given for the working
    // pattern's measure count or code: a value that cannot hold the pattern's own shows it
    // clamped, and only a change the user makes is an edit.
    bool IsPatternLengthAsShown(long measure, long value) const { return mShownLength.Holds(measure, value); }
    bool IsPatternTimeSigAsShown(long code, long value) const { return mShownTimeSig.Holds(code, value); }

    // Song operations.
    bool LoadPresetWave(const std::string& path);
    // `unreadable`: see CQXReader::ReadSongInfos.
    bool ReadSongInfos(const std::string& rootPath, std::string& currentSongPath, std::string* unreadable = nullptr);
    bool CheckSongAtRead(bool isAsk);
    bool ReadSong(long index, bool isDisableConfirm, bool isKeepTemporary, bool isCleanSongTones);
    bool ReadSong(const std::string& folderPath, bool isDisableConfirm, bool isKeepTemporary, bool isCleanSongTones);
    void ClearSong(bool isCleanSongTones, bool isInitializeTemporary);
    // The song's volume went away: the song is dropped without touching its files; the working
    // copies keep their contents and edit flags, except an arrangement or kit that stood on the
    // song, which is taken from the preset library again. A copy kept from one of the song's
    // slots counts as edited from then on.
    void ForgetSong();
    void UpdateAtChangeSong();
    void SetKiaName(bool isForFile);
    bool CheckSongAtWrite(bool isAsk);
    bool CheckSongAtWritePattern(bool isAsk);
    bool CheckSongAtWriteArrange(bool isAsk);
    bool CheckSongAtWriteDrumKit(bool isAsk);
    bool CheckSongAtToneLoad();
    void WritePattern(long slot);
    void WriteArrange(long slot);
    void WriteDrumKit(long slot);
    void ImportPattern(const std::string& path);
    void ToneLoad(const std::string& path);
    void ToneCopy(const CDrumKit* source);
    void ToneToNoAssign();
    long GetCurrentTonePan(long noteNumber) const;
    bool ChangeCurrentTonePan(long pan, bool isModify);
    bool ReadProfile(const std::string&) { return true; }
    bool WriteProfile() const { return true; }

    static const std::string& PrefixSongKitName();
    static const std::string& PrefixSongKitNameQX0();

    // Hands the previews fresh copies of the working copies; their copies are taken at the call,
    // so every change is followed by this, for what it changed.
    enum EPreview { ePreviewPattern = 1, ePreviewArrange = 2, ePreviewDrumKit = 4, ePreviewAll = 7 };
    void UpdatePreviews(int which = ePreviewAll) const;

    bool IsSongLoaded() const { return !mSong.GetName().empty(); }
    const CPreset& GetPreset() const { return mPreset; }
    const CSong& GetSong() const { return mSong; }
    const CSongInfos& GetSongInfos() const { return mSongInfos; }
    const CPattern& GetTemporaryPattern() const { return mTemporaryPattern; }
    const CArrange& GetTemporaryArrange() const { return mTemporaryArrange; }
    const CDrumKit& GetTemporaryDrumKit() const { return mTemporaryDrumKit; }
    long GetCurrentSongIndex() const { return mCurrentSongIndex; }
    long GetLastWritePatternIndex() const { return mLastWritePatternIndex; }
    long GetLastWriteArrangeIndex() const { return mLastWriteArrangeIndex; }
    long GetLastWriteDrumKitIndex() const { return mLastWriteDrumKitIndex; }
    long GetConfirmAnswer() const { return mConfirmAnswer; }
    void SetConfirmAnswer(long answer) { mConfirmAnswer = answer; }
    bool IsDisableModifier() const { return mIsDisableModifier; }
    void SetDisableModifier(bool disable) { mIsDisableModifier = disable; }
    bool IsDisableConfirm() const { return mIsDisableConfirm; }
    bool IsClearingArrange() const { return mIsClearingArrange; }
    bool IsClearingSong() const { return mIsClearingSong; }

private:
    friend class IModelEventListener;
    enum EKind { eKindPattern, eKindArrange, eKindDrumKit };

    bool AskDiscard(EKind kind, bool isEdited, bool isAsk, bool isOkCancel);
    void RevertSelection(EKind kind);
    // Hands the preview the working kit, then lists the current note number as changed, so that
    // the controls of the current note refresh from the kit as it is now at the next refresh.
    void AnnounceCurrentNote() const;

    struct SShownValue {
        long pattern = 0;
        long value = 0;
        bool set = false;
        bool Holds(long p, long v) const { return set && p == pattern && v == value; }
    };
    SShownValue mShownLength;
    SShownValue mShownTimeSig;
    bool mIsRevertingPattern = false;
    long mLastPatternBank = -1;
    long mLastPatternNumber = -1;
    bool mIsRevertingArrange = false;
    long mLastArrangeBank = -1;
    long mLastArrangeNumber = -1;
    bool mIsRevertingDrumKit = false;
    long mLastDrumKitBank = -1;
    long mLastDrumKitNumber = -1;
    std::vector<IModelEventListener*> mListeners;
    bool mIsInitialized = false;
    CPreset mPreset;
    CSong mSong;
    CSongInfos mSongInfos;
    CPattern mTemporaryPattern;
    CArrange mTemporaryArrange;
    CDrumKit mTemporaryDrumKit;
    long mCurrentSongIndex = -1;
    long mLastWritePatternIndex = -1;
    long mLastWriteArrangeIndex = -1;
    long mLastWriteDrumKitIndex = -1;
    bool mIsSettingArrangeKit = false;
    bool mIsDisableModifier = false;
    bool mIsInitializingTemporary = false;
    bool mIsClearingSong = false;
    bool mIsClearingArrange = false;
    bool mIsSettingPattern = false;
    bool mIsSettingArrange = false;
    bool mIsSettingDrumKit = false;
    bool mIsDisableConfirm = false;
    long mConfirmAnswer = -1;
    bool mIsDisableSetDrumKit = false;
};

CModel& Model();

// The synthesizer the previews sound on: the preview's output's, else the player's.
CSynthesizeGenerator& EditorSynthesizer();
