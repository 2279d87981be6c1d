#pragma once
// The whole program under the test display, as its tests drive it: a copy of the built program
// with its resources, manuals and a script folder in a temporary folder of its own, HOME and the
// XDG folders there too; windows found by title and driven with xdotool, screenshots taken with
// ImageMagick's import and compared with its compare. Every wait has a generous deadline.

#include "Tests/Support/TestNeeds.h"
#include "Tests/Support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ProgramRun {

namespace fs = std::filesystem;

inline const char* const kSplashTitle = "^QX-410TR Rhythm Editor starting$";
inline const char* const kMainTitle = "^QX-410TR Rhythm Editor$";

using QxTest::WaitUntil;

// The command's standard output; its errors are dropped unless the command redirects them.
inline std::string Shell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Runs a command and hands back its output and errors together, and its exit status.
inline int RunCommand(const std::string& command, std::string* output)
{
    output->clear();
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        *output += buffer;
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path or text as one word of a shell command.
inline std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The first visible window whose title matches, or "".
inline std::string FindWindow(const std::string& title)
{
    std::string ids = Shell("xdotool search --onlyvisible --name " + Quoted(title));
    const auto end = ids.find('\n');
    return end == std::string::npos ? ids : ids.substr(0, end);
}

inline std::string WindowTitle(const std::string& window)
{
    std::string title = Shell("xdotool getwindowname " + window);
    while (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The window's content as a PNG file; false when import could not take it.
inline bool Screenshot(const std::string& window, const fs::path& png)
{
    fs::remove(png);
    Shell("import -window " + window + " " + Quoted(png.string()));
    return fs::exists(png) && fs::file_size(png) > 0;
}

// How many pixels of two pictures differ by more than `fuzz` (ImageMagick's notation, e.g.
// "12%"): small shifts of antialiased edges stay under it, a moved or missing control does not.
// -1 when the pictures cannot be compared (a size differs, a file is missing).
inline long DifferingPixels(const fs::path& a, const fs::path& b, const std::string& fuzz, const fs::path& diff)
{
    // compare reports the count on its error output.
    std::string out;
    RunCommand("compare -metric AE -fuzz " + fuzz + " " + Quoted(a.string()) + " " + Quoted(b.string()) + " " +
                   Quoted(diff.string()),
               &out);
    try {
        std::size_t used = 0;
        const double count = std::stod(out, &used);
        return used > 0 ? static_cast<long>(count) : -1;
    } catch (...) {
        return -1;
    }
}

inline std::string ImageSize(const fs::path& png)
{
    return Shell("identify -format '%wx%h' " + Quoted(png.string()));
}

// How many colours the picture holds; 0 when it cannot be read.
inline long ColourCount(const fs::path& png)
{
    try {
        return std::stol(Shell("identify -format '%k' " + Quoted(png.string())));
    } catch (...) {
        return 0;
    }
}

// One temporary home for the program and its settings, removed with every program it started.
class CProgram {
public:
    // `program` is a built program; `scriptFiles` are copied into Script/QXE/ beside it, an empty
    // list copies the whole script folder.
    CProgram(const std::string& name, const fs::path& program, const fs::path& scriptFolder,
             const std::vector<std::string>& scriptFiles = {})
        : mRoot(fs::temp_directory_path() / ("qx-program-" + std::to_string(::getpid()) + "-" + name))
    {
        fs::remove_all(mRoot);
        const fs::path build = program.parent_path();
        fs::create_directories(App() / "Script" / "QXE");
        fs::copy_file(program, App() / "qx410tr-editor");
        fs::copy(build / "Resources", App() / "Resources", fs::copy_options::recursive);
        fs::copy(build / "Manual", App() / "Manual", fs::copy_options::recursive);
        if (scriptFiles.empty())
            fs::copy(scriptFolder, App() / "Script" / "QXE", fs::copy_options::recursive);
        for (const std::string& file : scriptFiles)
            fs::copy_file(scriptFolder / file, App() / "Script" / "QXE" / file);
        fs::create_directories(mRoot / "config");
        fs::create_directories(mRoot / "data");
    }
    ~CProgram()
    {
        for (pid_t pid : mRunning)
            ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
        fs::remove_all(mRoot);
    }
    CProgram(const CProgram&) = delete;
    CProgram& operator=(const CProgram&) = delete;

    const fs::path& Root() const { return mRoot; }
    fs::path App() const { return mRoot / "app"; }
    fs::path Prefs() const { return mRoot / "config" / "QX-410TR Rhythm Editor Prefs"; }
    fs::path DataFolder() const { return mRoot / "data" / "VELT" / "QX-410TR Rhythm Editor"; }

    // Starts the program with HOME and the XDG folders in the temporary folder, a neutral
    // locale, and the given variables besides; -1 when it could not be started. A launcher
    // (found on PATH) is given the program's path as its last argument and must exec it, so
    // that the process id stays the program's.
    pid_t Start(const std::vector<std::string>& extraEnvironment = {}, std::vector<std::string> launcher = {})
    {
        std::vector<std::string> env;
        // A variable given here replaces the inherited one (a display of the test's own, say).
        const auto given = [&](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            return std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                               [&](const std::string& extra) { return extra.rfind(name, 0) == 0; });
        };
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (given(entry))
                continue;
            if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
                entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0 ||
                entry.rfind("LC_ALL=", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LSAN_OPTIONS=", 0) == 0)
                continue;
            env.push_back(entry);
        }
        env.push_back("HOME=" + mRoot.string());
        env.push_back("XDG_CONFIG_HOME=" + (mRoot / "config").string());
        env.push_back("XDG_DATA_HOME=" + (mRoot / "data").string());
        env.push_back("LANG=C.UTF-8");
        // No accessibility bus to wait for on the test display.
        env.push_back("NO_AT_BRIDGE=1");
        // The file chooser keeps its settings in memory: the test display has no session bus.
        env.push_back("GSETTINGS_BACKEND=memory");
        // A sanitizer build of the program: the toolkit keeps allocations for the life of the
        // process, which the leak check at exit would take for ours.
        env.push_back("LSAN_OPTIONS=detect_leaks=0");
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        launcher.push_back((App() / "qx410tr-editor").string());
        std::vector<char*> argv;
        for (std::string& argument : launcher)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // What the program says goes to a log of its own, shown when a test fails.
        const std::string log = (mRoot / ("program-" + std::to_string(mRuns++) + ".log")).string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        mRunning.push_back(pid);
        return pid;
    }

    // The exit status, or -1 when the program is still running after the deadline.
    int Wait(pid_t pid, double seconds = 60.0)
    {
        int status = 0;
        const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
        if (!ended)
            return -1;
        mRunning.erase(std::remove(mRunning.begin(), mRunning.end(), pid), mRunning.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void PrintLogs() const
    {
        for (int i = 0; i < mRuns; ++i)
            std::fprintf(stderr, "--- program run %d:\n%s", i,
                         ReadBytes(mRoot / ("program-" + std::to_string(i) + ".log")).c_str());
    }

    // What the program last started has said so far.
    std::string LastLog() const
    {
        return mRuns > 0 ? ReadBytes(mRoot / ("program-" + std::to_string(mRuns - 1) + ".log")) : std::string();
    }

    bool IsRunning(pid_t pid) const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

    // The window, or "" when none with the title showed before the deadline.
    std::string WaitForWindow(const std::string& title, double seconds = 60.0)
    {
        std::string id;
        WaitUntil([&] { return !(id = FindWindow(title)).empty(); }, seconds);
        return id;
    }
    bool WaitForWindowGone(const std::string& title, double seconds = 60.0)
    {
        return WaitUntil([&] { return FindWindow(title).empty(); }, seconds);
    }

    // Keys that close the window they go to leave the last one held down (xdotool dies on the
    // release to a window that is gone), and it would repeat: released at once.
    void Keys(const std::string& window, const std::string& keys)
    {
        Shell("xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys);
        QxTest::ReleaseInputLeftDown();
    }
    void Type(const std::string& window, const std::string& text)
    {
        Shell("xdotool windowfocus --sync " + window + " type --clearmodifiers " + Quoted(text));
    }
    // A click at a point of the window's content.
    void Click(const std::string& window, int x, int y, int button = 1)
    {
        Shell("xdotool mousemove --window " + window + " --sync " + std::to_string(x) + " " + std::to_string(y) +
              " click " + std::to_string(button));
    }

private:
    fs::path mRoot;
    std::vector<pid_t> mRunning;
    int mRuns = 0;
};

} // namespace ProgramRun
