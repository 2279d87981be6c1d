// The built program with the editor as its core, run from the build folder beside the shipped
// script under the test display, HOME and the XDG folders temporary: the core's start, its
// connection and title, its alerts and its quit question reach the real windows.

#include "Tests/GE/QXE_Editor/EditorTestSupport.h"
#include "Tests/Support/Wait.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace EditorTest;

const std::string kProduct = "QX-410TR Rhythm Editor";

using QxTest::WaitUntil;

std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

// The visible windows of the program as "id title" pairs.
std::vector<std::pair<std::string, std::string>> Windows(pid_t pid)
{
    std::vector<std::pair<std::string, std::string>> windows;
    std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid)));
    for (std::string id; std::getline(ids, id);) {
        std::string title = Shell("xdotool getwindowname " + id);
        if (!title.empty() && title.back() == '\n') {
            title.pop_back();
        }
        windows.emplace_back(id, title);
    }
    return windows;
}

class ProgramWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_DISPLAY_FOR_PROGRAMS();
        if (!fs::is_regular_file(QX_BINARY_DIR "/Script/QXE/Script.xml")) {
            QX_NEED_MISSING("the script is not built beside the program");
        }
        fs::create_directories(mHome.Path() / "config");
        fs::create_directories(mHome.Path() / "data");
    }
    void TearDown() override
    {
        if (mPid > 0) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }

    void Start()
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("LANGUAGE=", 0) != 0 &&
                entry.rfind("LC_ALL=", 0) != 0 && entry.rfind("LANG=", 0) != 0 && entry.rfind("LSAN_OPTIONS=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back("HOME=" + mHome.Path().string());
        env.push_back("XDG_CONFIG_HOME=" + (mHome.Path() / "config").string());
        env.push_back("XDG_DATA_HOME=" + (mHome.Path() / "data").string());
        env.push_back("LANG=C.UTF-8");
        env.push_back("LSAN_OPTIONS=detect_leaks=0");
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        std::string program = QX_BINARY_DIR "/qx410tr-editor";
        char* argv[] = {program.data(), nullptr};
        ASSERT_EQ(::posix_spawn(&mPid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    }
    // The exit status, or -1 while it still runs after the deadline.
    int Wait(double seconds = 60.0)
    {
        int status = 0;
        if (!WaitUntil([&] { return ::waitpid(mPid, &status, WNOHANG) == mPid; }, seconds)) {
            return -1;
        }
        mPid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The first visible window with exactly this title; "" when none came.
    std::string WaitForTitle(const std::string& title, double seconds = 60.0)
    {
        std::string found;
        WaitUntil(
            [&] {
                for (const auto& [id, name] : Windows(mPid)) {
                    if (name == title) {
                        found = id;
                        return true;
                    }
                }
                return false;
            },
            seconds);
        return found;
    }
    // An alert stands over the main window: one more visible window with the product's name.
    bool WaitForAlert(const std::string& mainId)
    {
        return WaitUntil([&] {
            for (const auto& [id, name] : Windows(mPid)) {
                if (id != mainId && name == kProduct) {
                    mAlert = id;
                    return true;
                }
            }
            return false;
        });
    }
    bool WaitForAlertClosed()
    {
        return WaitUntil([&] {
            for (const auto& window : Windows(mPid)) {
                if (window.first == mAlert) {
                    return false;
                }
            }
            return true;
        });
    }
    // Released at once: a key that closes its window stays held down (xdotool dies on the
    // release) and would repeat.
    void Keys(const std::string& window, const std::string& keys)
    {
        Shell("xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys);
        QxTest::ReleaseInputLeftDown();
    }
    fs::path DataFolder() const { return mHome.Path() / "data" / "VELT" / kProduct; }

    CTempFolder mHome;
    pid_t mPid = 0;
    std::string mAlert;
};

TEST_F(ProgramWiringTest, WithTheCardItConnectsByItselfNamesTheDeviceAndQuitsWithoutAQuestion)
{
    CTmpfs card;
    if (!card.IsMounted()) {
        QX_NEED_MISSING(card.Why());
    }
    std::string output;
    ASSERT_EQ(RunTool("make_device_folder.py", "'" + card.Path() + "'", &output), 0) << output;
    Start();
    const std::string main = WaitForTitle(kProduct + " - " + card.Path() + "/CORVAN/QX0/");
    ASSERT_FALSE(main.empty()) << "connected, the title names the device's folder";
    Keys(main, "ctrl+q");
    EXPECT_EQ(Wait(), 0);
    // The core was finalised: its own preferences name the song it read.
    std::ifstream in(DataFolder() / "Pref.$$$");
    const std::string prefs((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(prefs.find("<songPath>" + card.Path() + "/CORVAN/QX0/SONG"), std::string::npos) << prefs;
}

TEST_F(ProgramWiringTest, WithoutACardItSaysSoAndAnEditMakesQuitAsk)
{
    Start();
    const std::string main = WaitForTitle(kProduct);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(WaitForAlert(main)) << "the card is missing: an alert says so";
    Keys(mAlert, "Return");
    ASSERT_TRUE(WaitForAlertClosed()) << "Return answered the alert";
    // With no window manager to pick a window, the keyboard would otherwise go nowhere, and the
    // next click on the main window would only bring it to the front.
    EXPECT_TRUE(WaitUntil([&] { return Shell("xdotool getwindowfocus") == main + "\n"; }, 10.0))
        << "the alert gives the keyboard back to the main window";

    // A double click on an empty cell of the grid adds a note: an unsaved edit.
    Shell("xdotool mousemove --window " + main + " 182 345 click --repeat 2 --delay 80 1");
    ASSERT_TRUE(WaitForAlert(main)) << "the first edit without a song: saving it needs a song";
    Keys(mAlert, "Return");
    ASSERT_TRUE(WaitForAlertClosed());
    Keys(main, "ctrl+q");
    ASSERT_TRUE(WaitForAlert(main)) << "the quit question";
    EXPECT_EQ(Wait(1.0), -1) << "the program waits for the answer";
    Keys(mAlert, "Return");
    EXPECT_EQ(Wait(), 0);
}

} // namespace
