#pragma once
// The editor core on the real framework, headless: a framework root built from the editor's
// test script (the 30 "vs." values), alerts answered from a table and recorded, the buffered
// error output the host shows after each event, a recording pop-up menu, a recording host
// (file chooser, remembered folders, window title), device folders made by the independent
// make_device_folder.py and listed as volumes, and a data folder of the test's own.

#include "Tests/GE/Zul/Control/ControlTestSupport.h"
#include "Tests/General/RunCommand.h"
#include "Tests/Support/TestNeeds.h"

#include "GE/QXE_Editor/Executable/Com/BufferAccessor.h"
#include "GE/QXE_Editor/Executable/Com/DeviceChangeHandler.h"
#include "GE/QXE_Editor/Executable/Com/Domain.h"
#include "GE/QXE_Editor/Executable/Com/Model.h"
#include "GE/QXE_Editor/Executable/Com/TextCode.h"
#include "General/Com/PlayerMac.h"
#include "Library/GT/Com/DeviceChangeHandlerI.h"
#include "Library/GT/Com/TextCodeTable.h"
#include "Library/GT/Linux/VolumeSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>
#include <vector>

namespace EditorTest {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "qx-editor-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder()
    {
        std::error_code error;
        fs::remove_all(mPath, error);
    }
    const fs::path& Path() const { return mPath; }
    std::string Folder() const { return mPath.string() + "/"; }

private:
    fs::path mPath;
};

inline std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string ReadText(const fs::path& path)
{
    const std::vector<char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Every file below a folder with its bytes, to tell that nothing changed.
inline std::map<std::string, std::vector<char>> Snapshot(const fs::path& root)
{
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
        }
    }
    return files;
}

// A small tmpfs mounted on a folder of its own for the life of the object.
class CTmpfs {
public:
    CTmpfs() { Mount(); }
    CTmpfs(const CTmpfs&) = delete;
    CTmpfs& operator=(const CTmpfs&) = delete;
    ~CTmpfs() { Unmount(); }
    bool Unmount()
    {
        if (mMounted && ::umount2(mFolder.Path().c_str(), MNT_DETACH) == 0) {
            mMounted = false;
            return true;
        }
        return false;
    }
    // Mounts a fresh tmpfs at the same place (after Unmount: another card put in).
    bool Mount()
    {
        if (::mount("tmpfs", mFolder.Path().c_str(), "tmpfs", 0, "size=8m") == 0) {
            mMounted = true;
        } else {
            mError = errno;
        }
        return mMounted;
    }
    bool IsMounted() const { return mMounted; }
    std::string Why() const { return std::string("mounting a tmpfs was refused: ") + std::strerror(mError); }
    std::string Path() const { return mFolder.Path().string(); }

private:
    CTempFolder mFolder;
    bool mMounted = false;
    int mError = 0;
};

// A second mount of a tmpfs card for the life of the object, through which a remount turns the
// file system both share read-only while the card's own mount stays read-write, as the kernel's
// FAT driver leaves a card it finds damaged.
class CSecondMount {
public:
    explicit CSecondMount(const std::string& card)
    {
        fs::create_directory(Path());
        if (::mount(card.c_str(), Path().c_str(), nullptr, MS_BIND, nullptr) == 0) {
            mMounted = true;
        } else {
            mError = errno;
        }
    }
    CSecondMount(const CSecondMount&) = delete;
    CSecondMount& operator=(const CSecondMount&) = delete;
    ~CSecondMount()
    {
        if (mMounted) {
            ::umount2(Path().c_str(), MNT_DETACH);
        }
    }
    bool IsMounted() const { return mMounted; }
    std::string Why() const { return std::string("a second mount of the card was refused: ") + std::strerror(mError); }
    // The file system read-only or writable again; false, with errno, where the remount is refused.
    bool SetFileSystemReadOnly(bool readOnly)
    {
        return ::mount(nullptr, Path().c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
    }

private:
    std::string Path() const { return mFolder.Folder() + "second"; }

    CTempFolder mFolder;
    bool mMounted = false;
    int mError = 0;
};

// The row values "ml.l.first" ... "ml.l.bottom" of a name list, and the list's tags that refer
// to them.
inline const char* const kListRowValuesScript =
    "<structType><type>L</type><name>l</name><address>$addr</address>"
    "<value><type>int2x7</type><name>first</name><range>0,999</range><default>1</default></value>"
    "<value><type>int2x7</type><name>end</name><range>0,999</range><default>1</default></value>"
    "<value><type>int2x7</type><name>current</name><range>0,999</range><default>1</default></value>"
    "<value><type>int2x7</type><name>top</name><range>0,999</range><default>1</default></value>"
    "<value><type>int2x7</type><name>bottom</name><range>0,999</range><default>1</default></value>"
    "</structType><structType><type>LRoot</type><name>ml</name><address>20 00 00 00</address>"
    "<struct><type>L</type><addr>00 00 00 00</addr></struct></structType><struct><type>LRoot</type></struct>";
inline const char* const kListRowRefs =
    "<firstRowValueRef>ml.l.first</firstRowValueRef><lastRowValueRef>ml.l.end</lastRowValueRef>"
    "<currentRowValueRef>ml.l.current</currentRowValueRef><firstVisibleRowValueRef>ml.l.top</firstVisibleRowValueRef>"
    "<lastVisibleRowValueRef>ml.l.bottom</lastVisibleRowValueRef>";

// A control of the script at (10, y), 60 by 12, showing the value where one is named.
inline std::string Control(const std::string& type, const std::string& name, long y, const std::string& value,
                           const std::string& extra = std::string())
{
    return "<control><type>" + type + "</type><name>" + name + "</name><position>10," + std::to_string(y) +
           "</position><size>60,12</size>" + (value.empty() ? std::string() : "<valueRef>" + value + "</valueRef>") +
           extra + "</control>";
}

// Runs a command; the result is its exit status, its output goes to output.
inline int Run(const std::string& command, std::string* output = nullptr)
{
    return QxTest::RunCommand(command, output);
}

// A Python tool of Tests/General/Tools.
inline int RunTool(const std::string& tool, const std::string& arguments, std::string* output = nullptr)
{
    return Run(QxTest::Python() + " '" QX_SOURCE_DIR "/Tests/General/Tools/" + tool + "' " + arguments, output);
}

// The error output: every alert asked is recorded; the answer comes from the table by message
// code, else the default. An answer of -1 stands for an alert the host could not show.
class CAnsweringOut : public CZulTextOut {
public:
    struct SAlert {
        int mType;
        std::string mText;
        int mIcon;
    };
    int Dialog(EDialogType type, const std::string& text, EDialogIcon icon) override
    {
        mAlerts.push_back({type, text, icon});
        for (const auto& [code, answer] : mAnswers) {
            if (TextCodeTable()->ToText(GT::CTextCodeTable::PageEnglish, code) == text) {
                return answer;
            }
        }
        return mDefault;
    }
    // The codes asked, in order (-1 for a text that is no message of the table).
    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const SAlert& alert : mAlerts) {
            int found = -1;
            for (long i = 0; i < QXE::GetTextCodeCount(); ++i) {
                if (alert.mText == QXE::TextCode(i)->mEnglish) {
                    found = QXE::TextCode(i)->mCode;
                }
            }
            codes.push_back(found);
        }
        return codes;
    }
    std::map<int, int> mAnswers;
    int mDefault = 0;
    std::vector<SAlert> mAlerts;
};

// The host's open dialog, remembered folders and window title.
class CRecordingHost : public IDomainHost {
public:
    bool AskOpenOneFile(const std::vector<std::string>& extensions, const std::string& startFolder,
                        std::string& chosenPath) override
    {
        mExtensions = extensions;
        mStartFolders.push_back(startFolder);
        ++mChooserCount;
        if (mChosen.empty()) {
            return false;
        }
        chosenPath = mChosen;
        return true;
    }
    bool LoadDefaultLocation(const std::string& section, std::string& folder) override
    {
        const auto it = mLocations.find(section);
        if (it == mLocations.end()) {
            return false;
        }
        folder = it->second;
        return true;
    }
    void SaveDefaultLocation(const std::string& section, const std::string& folder) override
    {
        mLocations[section] = folder;
    }
    void UpdateMainPanelTitle(const std::string& title) override { mTitles.push_back(title); }
    bool IsAlertOnScreen() const override { return mAlertOnScreen; }

    std::string mChosen;
    std::vector<std::string> mExtensions;
    std::vector<std::string> mStartFolders;
    int mChooserCount = 0;
    std::map<std::string, std::string> mLocations;
    std::vector<std::string> mTitles;
    bool mAlertOnScreen = false;
};

// Folders listed as volumes; an eject request is recorded and leaves the volume mounted (a
// plain folder has no mount to eject).
class CRecordingVolumes : public GT::CListedVolumeSource {
public:
    bool Eject(const std::string& path) override
    {
        mEjects.push_back(path);
        return false;
    }
    std::vector<std::string> mEjects;
};

// Notes every model event.
class CEventLog : public IModelEventListener {
public:
    CEventLog() { Model().AddListener(*this); }
    void Handle(const CModelEvent& event, long first, long second) override
    {
        mEvents.push_back({event.GetSubject(), first, second});
    }
    std::vector<int> Subjects() const
    {
        std::vector<int> subjects;
        for (const auto& e : mEvents) {
            subjects.push_back(e.mSubject);
        }
        return subjects;
    }
    struct SEvent {
        int mSubject;
        long mFirst;
        long mSecond;
    };
    std::vector<SEvent> mEvents;
};

// The framework, the host and the volumes of one test. Start() runs the editor's start-up.
struct CEditorFramework : CControlFramework {
    CEditorFramework()
    {
        mZul->SetErrorOut(mAnswersOwner);
        mZul->SetBufferedErrorOut(mErrorsOwner);
        mZul->mScriptFolder = std::string(QX_BINARY_DIR) + "/Script/QXE/";
        mZul->mDataFolder = mData.Folder();
        // The tone writer stages its files in the process's framework data folder.
        Zul().mDataFolder = mData.Folder();
        SetDomainHost(&mHost);
        GT::SetVolumeSource(mVolumes);
        TextCodeTable()->SetPage(GT::CTextCodeTable::PageEnglish);
    }
    ~CEditorFramework()
    {
        // Leaves the process-wide editor disconnected, without touching any file, for the next
        // test in this process.
        Domain().RemoveDevice(Domain().GetRootPath());
        Domain().StopIfPlay();
        GT::IDeviceChangeHandler::sInstance = nullptr;
        GT::SetVolumeSource(nullptr);
        SetDomainHost(nullptr);
        Zul().mDataFolder.clear();
        BufferAccessor().Reset();
    }
    // The editor's values, the controls' resources (bitmaps, text writers) and a panel "main"
    // holding the controls given.
    // extra: further definitions (structs, panel types and panels) after the main panel's.
    bool BuildEditor(const std::string& controls = std::string(), const std::string& extra = std::string())
    {
        const std::string base = ReadViewFixture("Controls/Base.xml");
        const std::string resources = base.substr(0, base.find("<structType>"));
        return Build(resources + ReadViewFixture("Editor/Core.xml") +
                     "<panelType><type>M</type><name>main</name><size>400,300</size>" + controls +
                     "</panelType><panel><type>M</type></panel>" + extra) &&
               mViews->OpenRootPanel("main");
    }
    // A device folder made by the independent tool under a folder of its own, listed as a
    // volume; the volume's path. options: the tool's, such as "--rich".
    std::string AddDevice(const std::string& name, const std::string& options = std::string())
    {
        mDevices.push_back(std::make_unique<CTempFolder>());
        const std::string root = mDevices.back()->Path().string();
        std::string output;
        EXPECT_EQ(RunTool("make_device_folder.py", "'" + root + "' " + options, &output), 0) << output;
        mVolumes->Add(root, name);
        return root;
    }
    // The same on a tmpfs of its own; empty when mounting was refused.
    std::string AddTmpfsDevice(const std::string& name, const std::string& options = std::string())
    {
        mMounts.push_back(std::make_unique<CTmpfs>());
        if (!mMounts.back()->IsMounted()) {
            mMountRefusal = mMounts.back()->Why();
            return std::string();
        }
        const std::string root = mMounts.back()->Path();
        std::string output;
        EXPECT_EQ(RunTool("make_device_folder.py", "'" + root + "' " + options, &output), 0) << output;
        mVolumes->Add(root, name);
        return root;
    }
    // Start-up as the host runs it, with the audio output left stopped so that tests sound
    // through an offline output of their own.
    bool Start()
    {
        const bool started = Domain().Initialize("/Library/Application Support/");
        DeviceChangeHandlerA().Initialize();
        Player()->Stop();
        return started;
    }
    // The error the host would show after this event, emptied as the host does.
    std::string TakeError()
    {
        const std::string text = mErrors->GetText();
        mErrors->Flush(nullptr);
        return text;
    }
    static std::string Text(QXE::ECode code) { return TextCodeTable()->ToText(code); }
    std::string String(const std::string& name) const { return Value(name)->GetString(); }

    CTempFolder mData;
    std::vector<std::unique_ptr<CTempFolder>> mDevices;
    std::vector<std::unique_ptr<CTmpfs>> mMounts;
    std::string mMountRefusal;
    CAnsweringOut* mAnswers = new CAnsweringOut;
    CZulTextOut* mAnswersOwner = mAnswers;
    CZulTextOutBuffer* mErrors = new CZulTextOutBuffer;
    CZulTextOut* mErrorsOwner = mErrors;
    CRecordingHost mHost;
    std::shared_ptr<CRecordingVolumes> mVolumes = std::make_shared<CRecordingVolumes>();
};

} // namespace EditorTest
