#pragma once
// What a test needs from the machine beside the build (a display, a tool, a sound server, the
// right to mount) and what it does when one is missing. run-tests.sh installs and starts all of
// them and says so with QX_TESTS_MUST_RUN=1: there a missing need fails the test with its
// reason, since a test that does not run hides whatever fault it was there to catch. A test
// program run by hand without that variable skips instead, saying what it lacks.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

namespace QxTest {

inline bool MustRun()
{
    const char* value = std::getenv("QX_TESTS_MUST_RUN");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// The first of the programs that the shell does not find on the PATH; empty when all are there.
inline std::string MissingTool(std::initializer_list<const char*> tools)
{
    for (const char* tool : tools) {
        std::string probe = "command -v '";
        probe.append(tool).append("' >/dev/null 2>&1");
        if (std::system(probe.c_str()) != 0)
            return tool;
    }
    return "";
}

// A need whose absence only narrows a test, which goes on with less: a failure (the test still
// goes on) in a run that has every need, a note on standard error elsewhere.
inline void PartNeedMissing(const std::string& reason)
{
    if (MustRun())
        ADD_FAILURE() << "missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " << reason;
    else
        std::fprintf(stderr, "part of the test left out: %s\n", reason.c_str());
}

// For checks a test makes only where a tool is there (a second reader of a file, say): whether
// it is.
inline bool HaveToolForChecks(const char* tool)
{
    if (MissingTool({tool}).empty())
        return true;
    PartNeedMissing(std::string("needs ") + tool + " on the PATH");
    return false;
}

// Releases the keys and buttons of the display that an earlier test's xdotool left held down
// (see Tests/Support/release_input.py): the test display never resets, so they would stay down.
inline void ReleaseInputLeftDown()
{
    const std::string command = "/usr/bin/python3 '" QX_SOURCE_DIR "/Tests/Support/release_input.py'";
    std::system(command.c_str());
}

// Puts each character of the text that the display's keymap lacks (kana, say) on a key of its own
// (see Tests/Support/bind_keys.py), so that `xdotool type` finds it there: left to itself xdotool
// binds each such character in turn to one spare key, and a window that handles a key only after
// the next binding reads the next character, or none. Whether it could.
inline bool BindKeysFor(const std::string& utf8)
{
    std::string command = "/usr/bin/python3 '" QX_SOURCE_DIR "/Tests/Support/bind_keys.py' '";
    command.append(utf8).append("'");
    return std::system(command.c_str()) == 0;
}

// Whether the display of $DISPLAY answers programs started beside the test (asked through
// xdotool, which those tests drive it with). Asked again for a little while: a busy X server may
// refuse one connection among many; where a run promised the display it is given longer still.
inline bool DisplayAnswersPrograms()
{
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    const auto patience = MustRun() ? std::chrono::seconds(20) : std::chrono::seconds(3);
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::system("xdotool getdisplaygeometry >/dev/null 2>&1") != 0) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ReleaseInputLeftDown();
    return true;
}

} // namespace QxTest

// Ends the test (or its SetUp) for want of a need, with the streamed reason as its message:
//     QX_NEED_MISSING("needs " << tool);
// a skip when run by hand, a failure in a run that promised every need.
#define QX_NEED_MISSING(...)                                                                                           \
    do {                                                                                                               \
        if (::QxTest::MustRun())                                                                                       \
            GTEST_FAIL() << "missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " << __VA_ARGS__; \
        else                                                                                                           \
            GTEST_SKIP() << __VA_ARGS__;                                                                               \
    } while (false)

// The same for programs looked up on the PATH: ends the test naming the first one missing.
#define QX_NEED_TOOLS(...)                                                                                             \
    do {                                                                                                               \
        const std::string qxMissingTool = ::QxTest::MissingTool({__VA_ARGS__});                                        \
        if (!qxMissingTool.empty())                                                                                    \
            QX_NEED_MISSING("needs " << qxMissingTool << " on the PATH");                                              \
    } while (false)

// For the tests that start programs on the display and drive them with xdotool: ends the test
// when xdotool or the display is missing.
#define QX_NEED_DISPLAY_FOR_PROGRAMS()                                                                                 \
    do {                                                                                                               \
        QX_NEED_TOOLS("xdotool");                                                                                      \
        if (!::QxTest::DisplayAnswersPrograms())                                                                       \
            QX_NEED_MISSING("no display answers (DISPLAY="                                                             \
                            << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset")                            \
                            << "); run the tests through scripts/with-test-services.sh");                              \
    } while (false)
