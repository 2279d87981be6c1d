#pragma once
// Running a shell command from a test and collecting what it prints; shared by the test
// programs that run the Python tools of Tests/General/Tools.

#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace QxTest {

// The interpreter for those tools: the distribution's, which has the distribution's modules (mido)
// and starts in a tenth of a second, where it is there; else python3 as the PATH finds it. A
// version manager's shim first on the PATH may lack those modules and take seconds to start,
// which a test that runs a checker after each of a hundred cuts pays a hundred times.
inline std::string Python()
{
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// Runs a command with its error output joined to its output; the result is its exit status
// (-1 when it could not run or did not exit), its output is appended to output.
inline int RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        if (output != nullptr) {
            *output += buffer;
        }
    }
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace QxTest
