#pragma once
// The toolkit's version: the one the program was built against and the one it runs with. A
// toolkit older than the one built against may lack what the program calls, so the program
// refuses to start on it.

#include <string>

namespace Platform::Ui {

struct SToolkitVersion {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned micro = 0;
};

// The version of the toolkit's headers the program was compiled with.
SToolkitVersion BuiltToolkitVersion();
// The version of the toolkit library the program runs with; asking needs no display.
SToolkitVersion RunningToolkitVersion();

// True when `running` is older than `built`: an earlier major, minor or micro version, in that
// order of weight.
bool IsOlder(const SToolkitVersion& running, const SToolkitVersion& built);

// "3.24.38".
std::string ToText(const SToolkitVersion& version);

}  // namespace Platform::Ui
