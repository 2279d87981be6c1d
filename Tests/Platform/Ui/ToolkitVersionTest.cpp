// A toolkit older than the one the program was built against is refused, however it is older;
// the same one or any later one is taken.

#include "Platform/Ui/ToolkitVersion.h"

#include <gtest/gtest.h>

namespace {

using Platform::Ui::IsOlder;
using Platform::Ui::SToolkitVersion;

TEST(ToolkitVersion, OnlyAnOlderToolkitThanTheBuildsIsRefused)
{
    const SToolkitVersion built{3, 24, 38};
    struct Case {
        SToolkitVersion running;
        bool older;
    };
    const Case cases[] = {
        {{3, 24, 38}, false}, // the same
        {{3, 24, 37}, true},  // an earlier micro
        {{3, 24, 39}, false}, // a later micro
        {{3, 23, 99}, true},  // an earlier minor, whatever its micro
        {{3, 25, 0}, false},  // a later minor, whatever its micro
        {{2, 99, 99}, true},  // an earlier major, whatever follows
        {{4, 0, 0}, false},   // a later major
        {{0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Platform::Ui::ToText(c.running));
        EXPECT_EQ(IsOlder(c.running, built), c.older);
    }
}

TEST(ToolkitVersion, TheRunningToolkitIsAskedWithoutADisplayAndTheBuildsIsNotNewer)
{
    const SToolkitVersion built = Platform::Ui::BuiltToolkitVersion();
    const SToolkitVersion running = Platform::Ui::RunningToolkitVersion();
    EXPECT_EQ(built.major, 3u);
    EXPECT_EQ(running.major, 3u);
    EXPECT_FALSE(IsOlder(running, built)) << Platform::Ui::ToText(running) << " against " << Platform::Ui::ToText(built);
    EXPECT_EQ(Platform::Ui::ToText({3, 24, 38}), "3.24.38");
}

}  // namespace
