#pragma once
// The editor's application: its names and codes, the splash, the script beside the program,
// the menu bar with Quit, the manual and the about box, the data folder, the message language
// and the calls into the editor core.

#include "GE/QXE_Editor/Executable/Linux/MacZul.h"
#include "Library/GT/Linux/DriveChangeNotifier.h"

#include <memory>
#include <string>

namespace Platform::Ui {
class CDialogWindow;
}

class CEditorApp : public CMacZul {
public:
    static constexpr const char* kAppName = "QX-410TR Rhythm Editor";
    static constexpr const char* kPrefFileName = "QX-410TR Rhythm Editor Prefs";
    static constexpr unsigned long kCreator = 0x51785245; // 'QxRE'
    static constexpr unsigned long kPrefType = 0x70726566; // 'pref'
    static constexpr const char* kScriptLocation = ":Script:QXE:Script.xml";
    static constexpr long kSplashMilliseconds = 3000;
    static constexpr long kAboutOkMessage = 900;
    static constexpr const char* kBuildText = "1002";

    // `dataFolder` is the data folder this copy may use (see DataFolder()), empty when it runs
    // without one.
    explicit CEditorApp(std::string dataFolder);
    ~CEditorApp() override;

    bool AttemptQuitSelf(unsigned long saveOption) override;
    unsigned long GetAppCreator() const override { return kCreator; }

    // The Help menu's manual: message 9 of the current page, beside the program, handed to the
    // desktop's application for PDF files. A manual that is missing, or that no application
    // opens, is named in an alert, so that the musician can find it and open it by hand.
    virtual void DoHelp();
    virtual void ShowAboutBox();
    // "Version " and the program's version; with Control held, the build and processor too.
    static std::string VersionCaption(const std::string& build, bool controlDown);
    // The notice from the word "Copyright" on; empty without it.
    static std::string NoticeCaption(const std::string& infoString);
    // The manual's path relative to the program's folder for the message page.
    static std::string ManualPath();
    // The alert's text, in UTF-8, for the manual at `path` (UTF-8) that is missing or that no
    // application could open.
    static std::string ManualNotOpenedText(bool missing, const std::string& path);
    // The editor's data folder ("WindowPosition.txt", the editor's own files, the lock of
    // the one running copy), ending in "/"; empty when the user's data folder is unknown.
    static std::string DataFolder();
    // The same path as it would be, without making anything; empty without a home folder.
    static std::string WantedDataFolder();

protected:
    void Initialize() override;
    void InitializeApp() override;
    void InitializeZul() override;
    void UninitializeApp() override;
    void AbortStart() override;
    void SavePreference() override;

private:
    void SetupMenus();
    void FinishStart();

    std::unique_ptr<GT::CDriveChangeNotifier> mDriveChangeNotifier;
    std::string mDataFolder;
    bool mCoreStarted = false;
};
