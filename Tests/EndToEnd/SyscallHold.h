#pragma once
// A running program held in one system call, for races between two programs that must meet in a
// given order: strace attached to it keeps the first call of the given kinds that names one of
// the given paths from running (its thread stays stopped on entry, its windows freeze), until
// the hold is let go, when strace detaches and the call goes on as if nothing had happened.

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

class StSyscallHold {
public:
    // calls: strace's list of calls ("unlinkat,renameat"); paths: as the program names them (a
    // name relative to a folder it holds open is matched as that name) or a file's full path.
    StSyscallHold(pid_t program, const std::string& calls, const std::vector<std::string>& paths,
                  const std::filesystem::path& log)
        : mProgram(program), mLog(log)
    {
        // The delay is only an upper bound, should the test never let go; it ends with the hold.
        std::vector<std::string> arguments = {"strace", "-f", "-qq", "-p", std::to_string(program)};
        for (const std::string& path : paths) {
            arguments.push_back("-P");
            arguments.push_back(path);
        }
        arguments.insert(arguments.end(), {"-e", "trace=" + calls, "-e", "inject=" + calls + ":delay_enter=120000000:when=1",
                                           "-o", log.string()});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        mTracer = ::fork();
        if (mTracer == 0) {
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        mAttached = mTracer > 0 && ProgramRun::WaitUntil([&] { return TracerOf(mProgram) == mTracer; }, 30.0);
    }
    ~StSyscallHold() { Release(); }
    StSyscallHold(const StSyscallHold&) = delete;
    StSyscallHold& operator=(const StSyscallHold&) = delete;

    bool IsAttached() const { return mAttached; }

    // The strace line of the call held, once the program is held in it; empty when it was not
    // before the deadline. strace writes a call's line as the call enters.
    std::string WaitUntilHeld(double seconds = 60.0) const
    {
        std::string held;
        ProgramRun::WaitUntil(
            [&] {
                std::ifstream in(mLog);
                for (std::string line; std::getline(in, line);)
                    if (line.find('(') != std::string::npos)
                        return !(held = line).empty();
                return false;
            },
            seconds);
        return held;
    }

    // Lets the call go on: strace detaches on SIGINT.
    void Release()
    {
        if (mTracer > 0) {
            ::kill(mTracer, SIGINT);
            ::waitpid(mTracer, nullptr, 0);
            mTracer = -1;
        }
    }

private:
    static pid_t TracerOf(pid_t pid)
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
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

} // namespace EndToEnd
