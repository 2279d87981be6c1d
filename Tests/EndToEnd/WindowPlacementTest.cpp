// Where the program's windows open: on a first start wholly on the screen it opens on, where
// they fit, and never with their top-left corner off it; a remembered place that lies partly off
// the screens of now is pulled back in.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace {

using namespace EndToEnd;

std::string Describe(const SGeometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) + "," +
           std::to_string(g.y);
}

// The top-left corner on the screen, and all of the window where it fits.
bool OnScreen(const SGeometry& g, int screenWidth, int screenHeight)
{
    const bool corner = g.x >= 0 && g.y >= 0 && g.x < screenWidth && g.y < screenHeight;
    const bool across = g.width > screenWidth || g.x + g.width <= screenWidth;
    const bool down = g.height > screenHeight || g.y + g.height <= screenHeight;
    return g.width > 0 && corner && across && down;
}

// A virtual screen of a size of its own, started for one test and stopped with it.
class CScreen {
public:
    CScreen(int width, int height)
    {
        for (int n = 200 + ::getpid() % 500; n < 1200 && mPid <= 0; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
            // -noreset: a server that resets when its last client leaves drops a connection being
            // made meanwhile (the program's, just after a probe of xdotool's).
            std::vector<std::string> args = {"Xvfb", ":" + std::to_string(n), "-screen", "0", size, "-nolisten", "tcp",
                                             "-noreset"};
            std::vector<char*> argv;
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
            pid_t pid = 0;
            if (::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) == 0) {
                const std::string display = "DISPLAY=:" + std::to_string(n) + " ";
                const std::string expected = std::to_string(width) + " " + std::to_string(height) + "\n";
                if (WaitUntil([&] { return Shell(display + "xdotool getdisplaygeometry") == expected; }, 20.0)) {
                    mPid = pid;
                    mNumber = n;
                } else {
                    ::kill(pid, SIGTERM);
                    ::waitpid(pid, nullptr, 0);
                }
            }
            posix_spawn_file_actions_destroy(&actions);
        }
    }
    ~CScreen()
    {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    bool IsRunning() const { return mPid > 0; }
    std::string Variable() const { return "DISPLAY=:" + std::to_string(mNumber); }
    // A prefix for commands that drive this screen.
    std::string Prefix() const { return Variable() + " "; }

private:
    pid_t mPid = -1;
    int mNumber = -1;
};

class WindowPlacementTest : public CEndToEndTest {
protected:
    // The largest visible window of the program's name on a display: the main window.
    std::string MainWindowOn(const std::string& display)
    {
        std::string best;
        WaitUntil(
            [&] {
                std::istringstream ids(Shell(display + "xdotool search --onlyvisible --name '^QX-410TR Rhythm Editor'"));
                std::string id;
                while (ids >> id)
                    if (WindowGeometry(id, display).width >= kMainWidth - 100)
                        best = id;
                return !best.empty();
            },
            90.0);
        return best;
    }
};

TEST_F(WindowPlacementTest, AFirstStartOpensTheMainWindowOnTheScreenItOpensOn)
{
    QX_NEED_TOOLS("Xvfb");
    struct Case {
        int width;
        int height;
    };
    for (const Case c : {Case{1280, 1024}, Case{1024, 768}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // No place remembered: the first start.
        fs::remove(mProgram->DataFolder() / "WindowPosition.txt");
        CScreen screen(c.width, c.height);
        ASSERT_TRUE(screen.IsRunning());
        const pid_t pid = StartWithoutCard({screen.Variable()});
        ASSERT_GT(pid, 0);
        const std::string main = MainWindowOn(screen.Prefix());
        ASSERT_FALSE(main.empty()) << "the main window";
        SGeometry g;
        EXPECT_TRUE(WaitUntil([&] { return OnScreen(g = WindowGeometry(main, screen.Prefix()), c.width, c.height); }, 30.0))
            << "the main window is " << Describe(g);
        ::kill(pid, SIGKILL);
        mProgram->Wait(pid);
    }
}

TEST_F(WindowPlacementTest, PlacesRememberedPartlyOffTheScreenArePulledBackIn)
{
    // Places kept from a larger screen: the main window's and the Read Song panel's.
    std::ofstream(mProgram->DataFolder() / "WindowPosition.txt") << "main\n700,600\nreadSong\n1100,900\n";
    ASSERT_GT(StartOnCard(), 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window; windows: " << WindowList();
    std::istringstream screenSize(Shell("xdotool getdisplaygeometry"));
    int width = 0, height = 0;
    screenSize >> width >> height;
    ASSERT_GT(width, 0);
    SGeometry g;
    EXPECT_TRUE(WaitUntil([&] { return OnScreen(g = WindowGeometry(main), width, height); }, 30.0))
        << "the main window is " << Describe(g);

    // The panel is found by its size, whatever its title.
    ClickMain(main, kReadSong);
    std::string panel;
    ASSERT_TRUE(WaitUntil([&] {
        std::istringstream ids(Shell("xdotool search --onlyvisible --name ."));
        std::string id;
        while (ids >> id) {
            const SGeometry p = WindowGeometry(id);
            if (p.width == 440 && p.height == 380)
                return !(panel = id).empty();
        }
        return false;
    })) << "the Read Song panel; windows: " << WindowList();
    EXPECT_TRUE(WaitUntil([&] { return OnScreen(g = WindowGeometry(panel), width, height); }, 30.0))
        << "the panel is " << Describe(g);
}

}  // namespace
