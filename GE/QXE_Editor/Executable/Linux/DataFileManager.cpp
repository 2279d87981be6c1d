/*
 * Tracks which file the editor's data file was opened from or saved to, and carries out open,
 * save, save-as and close for it. Reads and writes go through DataFile(). mSpec and mSpecified
 * record the current file only after a read or write has succeeded. The window title is rebuilt
 * from the file name and the root struct's modified flag after each change and by a 100 ms timer.
 * Close asks about unsaved changes and cancels when no answer can be had.
 */
#include "GE/QXE_Editor/Executable/Linux/DataFileManager.h"

#include "GE/LibLinux/PP_Supports/CustomFileDesignator.h"
#include "GE/QXE_Editor/Executable/Linux/DefaultLocation.h"
#include "GE/QXE_Editor/Executable/Linux/EditorApp.h"
#include "GE/Zul/Control/ZulTipBar.h"
#include "GE/Zul/FrameWork/Linux/BaseZulWindow.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulDataFile.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulX.h"
#include "Platform/Draw/ShiftJis.h"
#include "Platform/Ui/Alert.h"

#include <filesystem>
#include <fstream>

namespace {

// Error numbers passed to HandleErrorA for a failed open and a failed save-as.
constexpr int kReadError = 4;
constexpr int kWriteError = 5;
constexpr const char* kDataFileLocation = "Default Location Data File";
constexpr unsigned long kTextType = 0x54455854;  // 'TEXT'

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Everything after the last slash: "/a/b/song.txt" gives "song.txt", and a path with no slash
    // is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CDataFileManager::CDataFileManager() {
    // The timer is added only when the UI is already initialised; otherwise no periodic title
    // refresh runs.
    if (Platform::Ui::IsInitialized())
        mTimer = Platform::Ui::AddTimeout(100, [this] {
            SpendTime();
            return true;
        });
}

CDataFileManager::~CDataFileManager() { Platform::Ui::RemoveSource(mTimer); }

std::string CDataFileManager::GetFileName(bool specified) const {
    if (!specified) return mDefaultName;
    std::string name;
    Draw::Utf8ToShiftJis(NameOf(mSpec.mPath), name);
    return name;
}

bool CDataFileManager::IsModified() const {
    // Only a root struct carries the modified flag; any other struct, or none, counts as
    // unmodified.
    const auto* root = dynamic_cast<const CZulRootStruct*>(DataFile().GetStruct());
    return root != nullptr && root->IsModified();
}

bool CDataFileManager::UsesFileSpec(const GT::FSSpec& spec) const {
    if (!mSpecified) return false;
    std::error_code error;
    // equivalent compares the files themselves and sets error when either file is missing; the
    // paths are then compared as text.
    if (std::filesystem::equivalent(spec.mPath, mSpec.mPath, error)) return true;
    return spec.mPath == mSpec.mPath;
}

bool CDataFileManager::Read(const GT::FSSpec& spec, bool report) {
    std::ifstream in(spec.mPath, std::ios::binary);
    if (!in.is_open()) {
        if (report) HandleErrorA(kReadError);
        return false;
    }
    return DataFile().ReadStructData(in);
}

bool CDataFileManager::Open(const GT::FSSpec& spec, bool report) {
    // Cleared first, so a failed read leaves no file recorded, although mSpec still holds the old
    // path.
    mSpecified = false;
    if (!Read(spec, report)) return false;
    mSpec = spec;
    mSpecified = true;
    UpdateWindowDescriptor();
    return true;
}

bool CDataFileManager::Save(bool report) {
    // A data file never saved before goes through save-as, which asks for a name.
    if (!mSpecified) return SaveAs(true);
    // Written beside the file and renamed over it: a save that fails half-way leaves the
    // file as it was. The data file reports its own failures (error 5).
    (void)report;
    if (!DataFile().Write(mSpec.mPath)) return false;
    UpdateWindowDescriptor();
    return true;
}

bool CDataFileManager::SaveAs(bool report) {
    try {
        std::string proposed = GetFileName(mSpecified);
        // A name without a dot gets the default extension unless the result would pass 255
        // characters, so "Drums" becomes "Drums" plus mDefaultExtension.
        if (proposed.find('.') == std::string::npos && proposed.size() + mDefaultExtension.size() <= 255)
            proposed += mDefaultExtension;
        GT::FSSpec folder;
        if (mSpecified) {
            const auto slash = mSpec.mPath.rfind('/');
            // The dialog opens in the current file's folder; a bare name gives an empty folder.
            folder.mPath = slash == std::string::npos ? std::string() : mSpec.mPath.substr(0, slash);
        } else {
            // With no current file, the dialog opens in the folder last remembered under this key.
            LoadDefaultLocation(folder, kDataFileLocation);
        }
        GT::FSSpec chosen;
        // Returns false when no file was chosen, and nothing is written then.
        if (!AskSaveFile(proposed, folder, chosen)) return false;
        // The chosen file (an existing one included) and the current one stay untouched until
        // the new file is complete; only then is it recorded as the manager's file.
        if (!DataFile().Write(chosen.mPath)) return false;
        mSpec = chosen;
        mSpecified = true;
        UpdateWindowDescriptor();
        // Only a completed save moves the remembered folder.
        SaveDefaultLocation(chosen, kDataFileLocation);
        return true;
    } catch (...) {
        // Any exception while naming, asking or writing is reported as write error 5 when report
        // is set.
        if (report) HandleErrorA(kWriteError);
        return false;
    }
}

bool CDataFileManager::AskSaveFile(const std::string& proposedName, const GT::FSSpec& folder, GT::FSSpec& chosen) {
    CCustomFileDesignator designator;
    bool replacing = false;
    return designator.AskSaveFile(proposedName, kTextType, chosen, replacing, folder, 0);
}

bool CDataFileManager::Close(bool quitting) {
    // An unmodified file closes without a question.
    if (IsModified()) {
        switch (AskSaveChanges(quitting)) {
        case kAnswerSave:
            if (!Save(true)) return false;
            break;
        case kAnswerDontSave: break;
        default: return false;  // Cancel, or no question could be asked
        }
    }
    mSpecified = false;
    UpdateWindowDescriptor();
    return true;
}

int CDataFileManager::AskSaveChanges(bool quitting) {
    // A tip over the question would hide it.
    if (CZulTipBar* tip = Zul().GetTipBar()) {
        // Hidden and repainted at once, so the tip is gone before the alert runs.
        tip->SetVisible(false);
        tip->Update();
    }
    Platform::Ui::SAlert alert;
    alert.kind = Platform::Ui::EAlertKind::Caution;
    const std::string name = Draw::ShiftJisToUtf8(GetFileName(mSpecified));
    alert.message = "Do you want to save the changes you made in the document \"" + name + "\" before " +
                    (quitting ? "quitting?" : "closing?");
    alert.buttons = {{"Save", false}, Platform::Ui::CancelButton(), {"Don't Save", false}};
    // The answers follow the button order above: 1 Save, 2 Cancel, 3 Don't Save.
    switch (Platform::Ui::RunAlert(alert)) {
    case 1: return kAnswerSave;
    case 3: return kAnswerDontSave;
    case 2: return kAnswerCancel;
    default: return 0;  // no alert could be shown
    }
}

std::string CDataFileManager::MakeAppName() const { return CEditorApp::kAppName; }

std::string CDataFileManager::MakeWindowDescriptor() const {
    // Gives, for example, "<app name> - song.txt *" while modified; the file name part is
    // GetFileName's Shift_JIS text.
    std::string title = MakeAppName() + " - " + GetFileName(mSpecified);
    if (IsModified()) title += " *";
    return title;
}

void CDataFileManager::UpdateWindowDescriptor() { CMainZulWindow::UpdateDescriptor(MakeWindowDescriptor()); }

void CDataFileManager::SpendTime() { UpdateWindowDescriptor(); }

CDataFileManager& DataFileManager() {
    // Built on first use, so the title timer exists only if the UI was initialised before that
    // first call.
    static CDataFileManager manager;
    return manager;
}
