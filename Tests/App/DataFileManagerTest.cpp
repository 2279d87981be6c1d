// The data file manager: saves go through a temporary file renamed over the old one, so a
// save that fails half-way keeps the previous file; Save As records a new file only once it is
// complete; a close discards changes only when the user says Don't Save.

#include "GE/QXE_Editor/Executable/Linux/DataFileManager.h"
#include "Platform/Ui/Alert.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"
#include "GE/Zul/FrameWork/Zul.h"
#include "GE/Zul/FrameWork/ZulDataFile.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Collects every text written to it in mText and answers every dialog with 1 without showing
// anything.
class CErrors : public CZulTextOut {
public:
    int Dialog(EDialogType, const std::string&, EDialogIcon) override { return 1; }
    std::string mText;

protected:
    void DoWrite(const std::string& text) override { mText += text; }
};

// Stores the font attribute it is given and draws nothing; GetAttribute succeeds only when the
// stored height is positive.
class CNoWriter : public CZulTextWriter {
public:
    bool CreateFont(const SFontCreationAttribute& a) override {
        mAttribute = a;
        return true;
    }
    bool GetAttribute(SFontCreationAttribute& a) const override {
        a = mAttribute;
        return a.mHeight > 0;
    }
    void Write(UL::ADrawInfo*, const GT::CRectT<long>&, const std::string&) override {}
    SFontCreationAttribute mAttribute;
};

// Supplies the silent text writer and no graph drawer at all (null).
class CFactory : public IZulResourceFactory {
public:
    std::unique_ptr<CZulTextWriter> CreateTextWriter() const override { return std::make_unique<CNoWriter>(); }
    std::unique_ptr<CZulGraphDrawer> CreateGraphDrawer() const override { return nullptr; }
};

class CFile : public CZulDataFile {};

// A manager whose save dialog and question are answered by the test.
class CAnsweredManager : public CDataFileManager {
public:
    // Every proposed name is recorded; an empty saveTo stands for the user cancelling the dialog,
    // otherwise the dialog "chooses" saveTo.
    bool AskSaveFile(const std::string& proposed, const GT::FSSpec&, GT::FSSpec& chosen) override {
        proposedNames.push_back(proposed);
        if (saveTo.empty()) return false;
        chosen.mPath = saveTo;
        return true;
    }
    // Counts each question and returns the preset answer, which starts as Cancel.
    int AskSaveChanges(bool) override {
        ++questions;
        return answer;
    }
    // The descriptor is kept in title, so the tests can compare it as text.
    void UpdateWindowDescriptor() override { title = MakeWindowDescriptor(); }
    std::string saveTo;
    std::vector<std::string> proposedNames;
    int answer = kAnswerCancel;
    int questions = 0;
    std::string title;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DataFileManagerTest : public ::testing::Test {
protected:
    // The order matters: the monitor output and resource factory are set before the script is read
    // and created, and the root struct "vs" must exist before mFile is given it and installed as
    // the shared instance.
    void SetUp() override {
        mZul = std::make_unique<CZul>();
        mZul->SetMonitorOut(new CErrors);
        mZul->mResourceManager.SetFactory(std::make_unique<CFactory>());
        std::ifstream script(std::string(QX_FIXTURES_DIR) + "/Script/Basic.xml", std::ios::binary);
        ASSERT_TRUE(mZul->ReadScript(script) && mZul->Create());
        mErrors = new CErrors;
        Zul().SetBufferedErrorOut(mErrors);
        ASSERT_TRUE(mZul->mBufferManager.NameToStruct(CZulName("vs"), mRoot));
        mFile.SetStruct(mRoot);
        CZulDataFile::sInstance = &mFile;
        // The process id in the folder name keeps concurrent test processes from sharing files.
        mDir = std::filesystem::temp_directory_path() / ("qx_data_file_manager_" + std::to_string(::getpid()));
        std::filesystem::create_directories(mDir);
        mManager.SetDefaultExtensionName(".qxd");
    }
    void TearDown() override {
        // sInstance points at the member mFile, so it is cleared before the fixture goes away.
        CZulDataFile::sInstance = nullptr;
        Zul().SetBufferedErrorOut(nullptr);
        std::filesystem::remove_all(mDir);
    }
    // Each call sets the tempo to 60 plus the call count (61, then 62, ...), so every save writes
    // different data, and marks the root modified so the manager sees unsaved changes.
    void Modify() {
        CZulValue* tempo = nullptr;
        mZul->mBufferManager.NameToValue(CZulName("vs.common.tempo"), tempo);
        mZul->mBufferManager.ModifyValueInteger(tempo, 60 + ++mChanges);
        dynamic_cast<CZulRootStruct*>(mRoot)->SetModified(true);
    }

    std::unique_ptr<CZul> mZul;
    CErrors* mErrors = nullptr;
    CZulStruct* mRoot = nullptr;
    CFile mFile;
    CAnsweredManager mManager;
    std::filesystem::path mDir;
    int mChanges = 0;
};

TEST_F(DataFileManagerTest, SaveAsRecordsTheNewFileOnlyOnceItIsComplete) {
    Modify();
    // saveTo is still empty here, so the answered dialog cancels.
    EXPECT_FALSE(mManager.SaveAs(true));  // the user cancels: nothing recorded
    EXPECT_FALSE(mManager.IsSpecified());
    // The proposed name comes from the default extension set in SetUp.
    EXPECT_EQ(mManager.proposedNames.back(), "Untitled.qxd");

    // An existing file where the new one cannot be made (a folder) stays, and so does the
    // manager's state.
    std::filesystem::create_directories(mDir / "taken.qxd" / "inside");
    mManager.saveTo = (mDir / "taken.qxd").string();
    EXPECT_FALSE(mManager.SaveAs(true));
    EXPECT_FALSE(mManager.IsSpecified());
    EXPECT_TRUE(std::filesystem::is_directory(mDir / "taken.qxd" / "inside"));

    mManager.saveTo = (mDir / "song.qxd").string();
    ASSERT_TRUE(mManager.SaveAs(true));
    EXPECT_TRUE(mManager.IsSpecified());
    EXPECT_EQ(mManager.GetFileName(true), "song.qxd");
    EXPECT_FALSE(mManager.IsModified());
    // A saved, unmodified file shows its name alone; the modified one below gains " *".
    EXPECT_EQ(mManager.title, "QX-410TR Rhythm Editor - song.qxd");
    Modify();
    mManager.UpdateWindowDescriptor();
    EXPECT_EQ(mManager.title, "QX-410TR Rhythm Editor - song.qxd *");
    ASSERT_TRUE(mManager.Save(true));
    // Reopening the just-saved file must succeed.
    EXPECT_TRUE(mManager.Open(mManager.GetFileSpec(), true));
}

TEST_F(DataFileManagerTest, CloseDiscardsOnlyOnDontSave) {
    struct SCase {
        int answer;
        bool closes;
        int savesExpected;
    };
    // The four answers are Cancel, 0, Don't Save and Save; only the last two may close, and only
    // Save may write a file.
    for (const SCase& c : {SCase{CDataFileManager::kAnswerCancel, false, 0}, SCase{0, false, 0},
                           SCase{CDataFileManager::kAnswerDontSave, true, 0}, SCase{CDataFileManager::kAnswerSave, true, 1}}) {
        // A file name per answer keeps a save from one case from being seen by another.
        mManager.saveTo = (mDir / ("close" + std::to_string(c.answer) + ".qxd")).string();
        // Nothing is modified at this point, so this close asks no question and starts the case
        // from a closed state.
        mManager.Close(false);
        Modify();
        mManager.answer = c.answer;
        EXPECT_EQ(mManager.Close(false), c.closes) << c.answer;
        EXPECT_EQ(std::filesystem::exists(mManager.saveTo), c.savesExpected == 1) << c.answer;
        // Clearing the flag keeps the next case's opening close from asking.
        dynamic_cast<CZulRootStruct*>(mRoot)->SetModified(false);
    }
    // Nothing modified: no question.
    const int before = mManager.questions;
    EXPECT_TRUE(mManager.Close(true));
    EXPECT_EQ(mManager.questions, before);
}

TEST_F(DataFileManagerTest, ASaveFailingHalfWayKeepsThePreviousFile) {
    // Mounting a small tmpfs is the way this test makes the disk run out, and that needs root.
    if (::geteuid() != 0) QX_NEED_MISSING("mounting a tmpfs needs root (or a user namespace of its own)");
    const std::filesystem::path volume = mDir / "volume";
    std::filesystem::create_directories(volume);
    if (::mount("qxdata", volume.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
        QX_NEED_MISSING("mounting a tmpfs was refused (" << std::strerror(errno) << ")");
    // The detached unmount runs on every exit from the test, including an assertion that returns
    // early.
    struct SUnmount {
        std::filesystem::path path;
        ~SUnmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{volume};

    Modify();
    mManager.saveTo = (volume / "song.qxd").string();
    ASSERT_TRUE(mManager.SaveAs(true));
    const std::string before = Contents(volume / "song.qxd");
    ASSERT_FALSE(before.empty());
    // Fill the volume so that a new copy of the file cannot be completed.
    {
        std::ofstream filler(volume / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        // 1 KiB blocks are written until a write fails because the 64k volume is full.
        while (filler.write(block.data(), block.size())) {
        }
    }
    // Truncating the filler frees room for about half of the saved file (a 1000-byte file frees
    // 500 bytes), so a new copy can start but cannot be completed while the old file's data stays
    // in place.
    std::filesystem::resize_file(volume / "filler", std::filesystem::file_size(volume / "filler") - before.size() / 2);
    Modify();
    mErrors->mText.clear();
    EXPECT_FALSE(mManager.Save(true));
    // The failed save must leave the earlier bytes untouched.
    EXPECT_EQ(Contents(volume / "song.qxd"), before);
    EXPECT_FALSE(mErrors->mText.empty());  // error 5, reported once through the buffered output
    // After the failure the manager still points at the same file.
    EXPECT_TRUE(mManager.IsSpecified());
    EXPECT_EQ(mManager.GetFileSpec().mPath, (volume / "song.qxd").string());
}

}  // namespace

namespace {

// The question as the user meets it: the host's alert with Save, Don't Save and Cancel.
class CAskingManager : public CDataFileManager {
public:
    void UpdateWindowDescriptor() override {}
};

// This test goes through the real alert, answered through the hook.
TEST_F(DataFileManagerTest, TheQuestionOffersSaveDontSaveAndCancel) {
    QX_NEED_TEST_DISPLAY();
    CAskingManager manager;
    std::vector<std::string> buttons;
    struct SCase {
        int press;
        int answer;
    };
    for (const SCase& c : {SCase{1, CDataFileManager::kAnswerSave}, SCase{2, CDataFileManager::kAnswerCancel},
                           SCase{3, CDataFileManager::kAnswerDontSave}}) {
        // The hook records the button texts and presses button c.press; the cases count buttons
        // from 1 in the order ButtonTexts lists them, so 1 is Save and 3 is Don't Save.
        Platform::Ui::SetAlertHook([&](Platform::Ui::IAlertDriver& alert) {
            buttons = alert.ButtonTexts();
            alert.Press(c.press);
        });
        EXPECT_EQ(manager.AskSaveChanges(false), c.answer);
    }
    // Removing the hook keeps later alerts from being answered by a lambda that refers to this
    // loop's variables.
    Platform::Ui::SetAlertHook(nullptr);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], "Save");
    EXPECT_EQ(buttons[2], "Don't Save");
}

}  // namespace
