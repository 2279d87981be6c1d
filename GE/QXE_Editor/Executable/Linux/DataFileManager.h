#pragma once
// The host's single-document manager of the framework's parameter data file: the file it
// was read from or saved to, the main window's title with the file's name and a modified
// mark, and the save-changes question on close. Nothing in this editor creates it.

#include "Library/GT/Linux/FileSystem.h"
#include "Platform/Ui/Loop.h"

#include <string>

class CDataFileManager {
public:
    // Answers of the save-changes question.
    enum EAnswer { kAnswerSave = 1, kAnswerCancel = 2, kAnswerDontSave = 3 };

    CDataFileManager();
    virtual ~CDataFileManager();
    CDataFileManager(const CDataFileManager&) = delete;
    CDataFileManager& operator=(const CDataFileManager&) = delete;

    // The name (Shift_JIS) of the file when `specified`, the default name otherwise.
    virtual std::string GetFileName(bool specified) const;
    virtual bool IsModified() const;
    virtual bool IsSpecified() const { return mSpecified; }
    virtual bool UsesFileSpec(const GT::FSSpec& spec) const;
    virtual bool Open(const GT::FSSpec& spec, bool report);
    virtual bool Save(bool report);
    virtual bool SaveAs(bool report);
    // False when the close is cancelled: by the user, by a failed save, or by a question that
    // could not be asked. Only Don't Save discards the changes.
    virtual bool Close(bool quitting);
    virtual int AskSaveChanges(bool quitting);
    virtual void UpdateWindowDescriptor();
    virtual std::string MakeWindowDescriptor() const;
    virtual std::string MakeAppName() const;
    // The periodic step: the title follows the data.
    virtual void SpendTime();

    bool Read(const GT::FSSpec& spec, bool report);
    void SetDefaultExtensionName(const std::string& extension) { mDefaultExtension = extension; }
    const GT::FSSpec& GetFileSpec() const { return mSpec; }

protected:
    // The save dialog: the file chosen for `proposedName` starting in `folder`; false when
    // the user cancelled.
    virtual bool AskSaveFile(const std::string& proposedName, const GT::FSSpec& folder, GT::FSSpec& chosen);

private:
    GT::FSSpec mSpec;
    bool mSpecified = false;
    std::string mDefaultName = "Untitled";
    std::string mDefaultExtension;
    Platform::Ui::SourceId mTimer = 0;
};

// The one manager, made on first use.
CDataFileManager& DataFileManager();
