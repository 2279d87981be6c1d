#pragma once
// strace attached to a running program: a trace of some of its system calls, which strace may
// also fail as a card that answers with an error would, and a program held in one system call,
// for races between two programs that must meet in a given order: strace keeps the first call
// of the given kinds that names one of the given paths from running (its thread stays stopped on
// entry, its windows freeze), until the hold is let go, when strace detaches and the call goes
// on as if nothing had happened.

#include "Tests/App/ProgramRun.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace EndToEnd {

// strace attached to the program until it is detached (strace detaches on SIGINT), writing a
// line for each traced call to log.
class StTrace {
public:
    // calls: strace's list of calls ("unlinkat,renameat"); paths: as the program names them (a
    // name relative to a folder it holds open is matched as that name) or a file's full path;
    // inject: strace's inject rule for them ("openat:error=EIO:when=1"), or none.
    StTrace(pid_t program, const std::string& calls, const std::vector<std::string>& paths,
            const std::filesystem::path& log, const std::string& inject = "")
        : mProgram(program), mLog(log)
    {
        std::vector<std::string> arguments = {"strace", "-f", "-qq", "-p", std::to_string(program)};
        for (const std::string& path : paths) {
            arguments.push_back("-P");
            arguments.push_back(path);
        }
        arguments.insert(arguments.end(), {"-e", "trace=" + calls, "-o", log.string()});
        if (!inject.empty())
            arguments.insert(arguments.end(), {"-e", "inject=" + inject});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        mTracer = ::fork();
        if (mTracer == 0) {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        // Attached once every thread of the program is traced: strace takes them one by one.
        mAttached = mTracer > 0 && ProgramRun::WaitUntil([&] { return TracedWhole(); }, 30.0);
    }
    ~StTrace() { Detach(); }
    StTrace(const StTrace&) = delete;
    StTrace& operator=(const StTrace&) = delete;

    bool IsAttached() const { return mAttached; }
    const std::filesystem::path& Log() const { return mLog; }

    // The lines written so far of the calls of that name.
    std::vector<std::string> Calls(const std::string& call) const
    {
        std::vector<std::string> lines;
        std::ifstream in(mLog);
        for (std::string line; std::getline(in, line);)
            if (line.find(call + "(") != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    void Detach()
    {
        if (mTracer > 0) {
            ::kill(mTracer, SIGINT);
            ::waitpid(mTracer, nullptr, 0);
            mTracer = -1;
        }
    }

private:
    bool TracedWhole() const
    {
        std::error_code error;
        std::filesystem::directory_iterator tasks("/proc/" + std::to_string(mProgram) + "/task", error);
        if (error)
            return false;
        for (const auto& task : tasks)
            if (TracerOf(mProgram, task.path().filename().string()) != mTracer)
                return false;
        return TracerOf(mProgram, std::to_string(mProgram)) == mTracer;
    }
    static pid_t TracerOf(pid_t pid, const std::string& task)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + task + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("TracerPid:", 0) == 0)
                return static_cast<pid_t>(std::atoi(line.c_str() + 10));
        return 0;
    }

    pid_t mProgram;
    std::filesystem::path mLog;
    pid_t mTracer = -1;
    bool mAttached = false;
};

class StSyscallHold {
public:
    // calls and paths as StTrace takes them.
    StSyscallHold(pid_t program, const std::string& calls, const std::vector<std::string>& paths,
                  const std::filesystem::path& log)
        // The delay is only an upper bound, should the test never let go; it ends with the hold.
        : mTrace(program, calls, paths, log, calls + ":delay_enter=120000000:when=1")
    {
    }

    bool IsAttached() const { return mTrace.IsAttached(); }

    // The strace line of the call held, once the program is held in it; empty when it was not
    // before the deadline. strace writes a call's line as the call enters.
    std::string WaitUntilHeld(double seconds = 60.0) const
    {
        std::string held;
        ProgramRun::WaitUntil(
            [&] {
                std::ifstream in(mTrace.Log());
                for (std::string line; std::getline(in, line);)
                    if (line.find('(') != std::string::npos)
                        return !(held = line).empty();
                return false;
            },
            seconds);
        return held;
    }

    // Lets the call go on.
    void Release() { mTrace.Detach(); }

private:
    StTrace mTrace;
};

} // namespace EndToEnd
