// The whole program under the test display: each test copies the built program, its
// resources and manuals beside a fixture script into a temporary folder, with HOME and the XDG
// folders there too, and drives it with xdotool and signals.

#include "Tests/App/ProgramRun.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ProgramRun::FindWindow;
using ProgramRun::kMainTitle;
using ProgramRun::kSplashTitle;
using ProgramRun::ReadBytes;
using ProgramRun::Shell;
using ProgramRun::WaitUntil;

const std::string kExpectedPrefs = "[General Settings]\r\nPreference Version = 1\r\n\r\n";

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_DISPLAY_FOR_PROGRAMS();
        // The host apart from the editor, whose start (the card's look-up and its alerts) the
        // whole-program tests cover.
        mProgram = std::make_unique<ProgramRun::CProgram>(
            ::testing::UnitTest::GetInstance()->current_test_info()->name(), QX_HOST_PROGRAM,
            fs::path(QX_FIXTURES_DIR) / "Script" / "App", std::vector<std::string>{"Script.xml", "main.bmp"});
        mRoot = mProgram->Root();
    }
    void TearDown() override
    {
        if (HasFailure() && mProgram)
            mProgram->PrintLogs();
        mProgram.reset();
    }

    fs::path App() const { return mProgram->App(); }
    fs::path Prefs() const { return mProgram->Prefs(); }
    fs::path DataFolder() const { return mProgram->DataFolder(); }
    pid_t Start(const std::vector<std::string>& extraEnvironment = {}) { return mProgram->Start(extraEnvironment); }
    int Wait(pid_t pid, double seconds = 60.0) { return mProgram->Wait(pid, seconds); }
    std::string WaitForWindow(const char* title) { return mProgram->WaitForWindow(title); }
    void Keys(const std::string& window, const std::string& keys) { mProgram->Keys(window, keys); }

    std::unique_ptr<ProgramRun::CProgram> mProgram;
    fs::path mRoot;
};

TEST_F(ProgramTest, TheSplashStaysThreeSecondsMainOpensAndCtrlQQuitsSavingPositionsAndPreferences)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        const pid_t pid = Start();
        // Timed from the start of the look that first found the splash: it may have come up while
        // that look ran, which on a loaded machine takes a while.
        auto seen = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitUntil([&seen] {
            seen = std::chrono::steady_clock::now();
            return !FindWindow(kSplashTitle).empty();
        })) << "the splash shows";
        ASSERT_TRUE(WaitUntil([] { return FindWindow(kSplashTitle).empty(); })) << "the splash goes";
        const double shown = std::chrono::duration<double>(std::chrono::steady_clock::now() - seen).count();
        EXPECT_GE(shown, 2.9) << "from the look that first found it";
        const std::string main = WaitForWindow(kMainTitle);
        ASSERT_FALSE(main.empty()) << "main opens";
        Keys(main, "ctrl+q");
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
        const std::string positions = ReadBytes(DataFolder() / "WindowPosition.txt");
        // The content stays where the script puts it, below the menu bar as without one.
        EXPECT_EQ(positions, "main\n100,80\n");
    }
}

TEST_F(ProgramTest, SigtermQuitsLikeTheMenuAndASecondCopyExitsAtOnce)
{
    const pid_t pid = Start();
    ASSERT_FALSE(WaitForWindow(kMainTitle).empty());
    const pid_t second = Start();
    EXPECT_EQ(Wait(second, 30.0), 0) << "the second copy ends by itself";
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
    EXPECT_TRUE(fs::exists(DataFolder() / "WindowPosition.txt"));
}

TEST_F(ProgramTest, ADataFolderThatCannotBeMadeIsNamedOnStandardErrorAndTheProgramRunsWithoutIt)
{
    // A file where the data home ($XDG_DATA_HOME) should be: no folder can be made below it,
    // whoever runs this.
    const fs::path blocked = mRoot / "data";
    fs::remove_all(blocked);
    std::ofstream(blocked) << "x";
    const pid_t pid = Start();
    const std::string main = WaitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty()) << "the program runs";
    Keys(main, "ctrl+q");
    EXPECT_EQ(Wait(pid), 0);
    const std::string said = ReadBytes(mRoot / "program-0.log");
    EXPECT_NE(said.find("running without the data folder " + DataFolder().string() + "/: "), std::string::npos) << said;
    EXPECT_EQ(said.find("already running"), std::string::npos) << said;
    EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
}

TEST_F(ProgramTest, AQuitAskedForDuringTheStartWaitsUntilTheStartIsOver)
{
    const pid_t pid = Start();
    ASSERT_FALSE(WaitForWindow(kSplashTitle).empty());
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    // Main was opened and closed again: the start ran to its end before the quit.
    EXPECT_EQ(ReadBytes(DataFolder() / "WindowPosition.txt"), "main\n100,80\n");
    EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
}

TEST_F(ProgramTest, AMissingOrUnreadableScriptShowsItsAlertAndReturnEndsWithStatusOne)
{
    struct Case {
        const char* what;
        bool folder; // a folder where the script should be
    };
    for (const Case& c : {Case{"missing", false}, Case{"unreadable", true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(mRoot / "config");
        fs::remove_all(mRoot / "data");
        const fs::path script = App() / "Script" / "QXE" / "Script.xml";
        fs::remove_all(script);
        if (c.folder)
            fs::create_directories(script);
        const pid_t pid = Start();
        const std::string alert = WaitForWindow(kMainTitle);
        ASSERT_FALSE(alert.empty()) << "the alert, titled with the program's name";
        Keys(alert, "Return");
        EXPECT_EQ(Wait(pid), 1);
        EXPECT_FALSE(fs::exists(DataFolder() / "WindowPosition.txt"));
        EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
    }
}

TEST_F(ProgramTest, AScriptWithoutMainEndsTheStartWithStatusOneAndKeepsTheOldPositions)
{
    std::ofstream(App() / "Script" / "QXE" / "Script.xml")
        << "<script><panelType><type>Other</type><name>other</name><size>50,50</size></panelType>"
           "<panel><type>Other</type></panel></script>";
    fs::create_directories(DataFolder());
    std::ofstream(DataFolder() / "WindowPosition.txt") << "main\n10,20\n";
    const pid_t pid = Start();
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_EQ(ReadBytes(DataFolder() / "WindowPosition.txt"), "main\n10,20\n");
    EXPECT_EQ(ReadBytes(Prefs()), kExpectedPrefs);
}

class HelpTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // A desktop of the test's own, which knows of no application for PDF files until a test
        // installs one: the machine's shared data and configuration are seen through folders
        // that leave out every applications folder and list of default applications, so what
        // this machine has installed neither opens the manual nor stands in for a missing one.
        const auto noApplications = [](const std::string& name) { return name != "applications"; };
        const auto noDefaults = [](const std::string& name) {
            const std::string list = "mimeapps.list"; // also "gnome-mimeapps.list" and its like
            return name.size() < list.size() || name.compare(name.size() - list.size(), list.size(), list) != 0;
        };
        mDesktop = {"XDG_DATA_DIRS=" + Mirrored("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/", "data", noApplications),
                    "XDG_CONFIG_DIRS=" + Mirrored("XDG_CONFIG_DIRS", "/etc/xdg", "config", noDefaults),
                    // A portal would hand the file to the session's own default application.
                    "GTK_USE_PORTAL=0"};
    }
    // The folders of a search path (the variable's value, or its default when unset) as folders of
    // the test's own that link to those of their entries that `keep` keeps: the search path of these.
    std::string Mirrored(const char* variable, const std::string& fallback, const std::string& prefix,
                         const std::function<bool(const std::string&)>& keep)
    {
        const char* value = std::getenv(variable);
        std::istringstream folders(value != nullptr && *value != '\0' ? value : fallback);
        std::string path;
        int count = 0;
        for (std::string folder; std::getline(folders, folder, ':');) {
            if (folder.empty())
                continue;
            const fs::path mirror = mRoot / "desktop" / (prefix + std::to_string(count++));
            fs::create_directories(mirror);
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error))
                if (keep(entry.path().filename().string()))
                    fs::create_symlink(entry.path(), mirror / entry.path().filename());
            path += (path.empty() ? "" : ":") + mirror.string();
        }
        return path;
    }
    pid_t Start(std::vector<std::string> extraEnvironment = {})
    {
        extraEnvironment.insert(extraEnvironment.end(), mDesktop.begin(), mDesktop.end());
        return ProgramTest::Start(extraEnvironment);
    }
    // What the test's desktop knows of applications for PDF files, as GIO's own tool says it.
    std::string PdfApplications()
    {
        std::string command = "env LC_ALL=C.UTF-8 LANGUAGE= HOME=" + ProgramRun::Quoted(mRoot.string()) +
                              " XDG_DATA_HOME=" + ProgramRun::Quoted((mRoot / "data").string()) +
                              " XDG_CONFIG_HOME=" + ProgramRun::Quoted((mRoot / "config").string());
        for (const std::string& variable : mDesktop)
            command += " " + ProgramRun::Quoted(variable);
        std::string said;
        ProgramRun::RunCommand(command + " gio mime application/pdf", &said);
        return said;
    }
    // A desktop application for PDF files that only records what it is handed, the default one.
    void InstallRecorder()
    {
        fs::create_directories(mRoot / "bin");
        fs::create_directories(mRoot / "data" / "applications");
        const fs::path recorder = mRoot / "bin" / "record-open";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (mRoot / "opened").string() << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        std::ofstream(mRoot / "data" / "applications" / "qx-recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %f\nMimeType=application/pdf;\nNoDisplay=true\n";
        std::ofstream(mRoot / "config" / "mimeapps.list") << "[Default Applications]\napplication/pdf=qx-recorder.desktop\n";
        const std::string known = PdfApplications();
        ASSERT_NE(known.find("Default application for “application/pdf”: qx-recorder.desktop"), std::string::npos)
            << known;
    }
    // Ends the test where an application would open the manual: with no default set, the desktop
    // takes any application registered for the type, so none at all is what this answer says.
    void NoPdfApplication()
    {
        const std::string known = PdfApplications();
        ASSERT_NE(known.find("No default applications for “application/pdf”"), std::string::npos) << known;
    }
    std::vector<std::string> mDesktop;
    // A window of the program's name other than main: an alert over it.
    std::string WaitForWindowBeside(const std::string& main)
    {
        std::string other;
        WaitUntil([&] {
            std::istringstream ids(Shell("xdotool search --onlyvisible --name '" + std::string(kMainTitle) + "'"));
            for (std::string id; ids >> id;)
                if (id != main)
                    return !(other = id).empty();
            return false;
        });
        return other;
    }
    // An item of the Help menu through the keyboard: F10 opens the menu bar on File.
    void ChooseHelpItem(const std::string& main, int index)
    {
        std::string keys = "F10 Right";
        for (int i = 0; i <= index; ++i)
            keys += " Down";
        Keys(main, keys + " Return");
    }
};

TEST_F(HelpTest, HelpHandsTheManualOfTheLanguageToTheDefaultApplication)
{
    QX_NEED_TOOLS("gio");
    ASSERT_NO_FATAL_FAILURE(InstallRecorder());
    struct Case {
        const char* language;
        const char* manual;
    };
    for (const Case& c : {Case{"LANGUAGE=en", "Manual/QX-410TRRhythmEditorManualE.pdf"},
                          Case{"LANGUAGE=ja", "Manual/QX-410TRRhythmEditorManualJ.pdf"}}) {
        SCOPED_TRACE(c.language);
        fs::remove(mRoot / "opened");
        const pid_t pid = Start({c.language});
        const std::string main = WaitForWindow(kMainTitle);
        ASSERT_FALSE(main.empty());
        ChooseHelpItem(main, 0);
        ASSERT_TRUE(WaitUntil([this] { return fs::exists(mRoot / "opened"); })) << "the recorder was started";
        std::string opened;
        WaitUntil([&] { return !(opened = ReadBytes(mRoot / "opened")).empty(); });
        EXPECT_EQ(opened, (App() / c.manual).string() + "\n");
        // No alert stands in the way: the quit goes through at once.
        Keys(main, "ctrl+q");
        EXPECT_EQ(Wait(pid), 0);
    }
}

TEST_F(HelpTest, AManualThatIsMissingOrThatNoApplicationOpensIsToldInAnAlert)
{
    struct Case {
        const char* what;
        bool manuals;  // the manuals are beside the program
        bool recorder; // a desktop application for PDF files is there
        const char* language;
    };
    QX_NEED_TOOLS("gio");
    const Case cases[] = {
        {"no application for PDF files", true, false, "LANGUAGE=en"},
        {"no application for PDF files", true, false, "LANGUAGE=ja"},
        {"the manual missing", false, true, "LANGUAGE=en"},
        {"the manual missing", false, true, "LANGUAGE=ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.language);
        fs::remove_all(mRoot / "data" / "applications");
        fs::remove(mRoot / "config" / "mimeapps.list");
        fs::remove(mRoot / "opened");
        if (c.recorder)
            ASSERT_NO_FATAL_FAILURE(InstallRecorder());
        else
            ASSERT_NO_FATAL_FAILURE(NoPdfApplication());
        if (!c.manuals)
            fs::remove_all(App() / "Manual");
        const pid_t pid = Start({c.language});
        const std::string main = WaitForWindow(kMainTitle);
        ASSERT_FALSE(main.empty());
        ChooseHelpItem(main, 0);
        const std::string alert = WaitForWindowBeside(main);
        ASSERT_FALSE(alert.empty()) << "the alert";
        Keys(alert, "Return");
        EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool search --onlyvisible --name . | grep -x " + alert).empty(); }));
        Keys(main, "ctrl+q");
        EXPECT_EQ(Wait(pid), 0);
        EXPECT_FALSE(fs::exists(mRoot / "opened"));
    }
}

TEST_F(HelpTest, TheAboutBoxOpensFromTheHelpMenuAndOkClosesIt)
{
    const pid_t pid = Start();
    const std::string main = WaitForWindow(kMainTitle);
    ASSERT_FALSE(main.empty());
    ChooseHelpItem(main, 1);
    const std::string about = WaitForWindow("^About QX-410TR Rhythm Editor$");
    ASSERT_FALSE(about.empty());
    Keys(about, "Return");
    EXPECT_TRUE(WaitUntil([] { return FindWindow("^About QX-410TR Rhythm Editor$").empty(); }));
    Keys(main, "ctrl+q");
    EXPECT_EQ(Wait(pid), 0);
}

} // namespace
