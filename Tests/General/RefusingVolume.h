#pragma once
// A test run again in a program of its own whose volume refuses what network and user-space
// volumes refuse (Tests/Support/RefusingVolumeShim.c preloaded), for the paths the code takes
// only there.

#include "RunCommand.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace QxTest {

// The refusals the program running this test meets; empty in a program of the usual kind.
inline std::string Refused()
{
    const char* refused = std::getenv("QX_REFUSE");
    return refused != nullptr ? refused : "";
}

// Runs the current test again under the refusals (QX_REFUSE's list), expecting it to pass there
// and each of told to be refused at least once, so that the path aimed at was taken.
inline void RunRefusing(const std::string& refusals, const std::vector<std::string>& told)
{
#ifdef QX_REFUSING_VOLUME_SHIM
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::string output;
    const int status = RunCommand(std::string("env LD_PRELOAD='") + QX_REFUSING_VOLUME_SHIM + "' QX_REFUSE=" + refusals
                                      + " QX_REFUSE_TELL=1 ASAN_OPTIONS=verify_asan_link_order=0 /proc/"
                                      + std::to_string(::getpid()) + "/exe --gtest_filter=" + name,
                                  &output);
    EXPECT_EQ(status, 0) << refusals << "\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << refusals << "\n" << output;
    for (const std::string& refusal : told) {
        EXPECT_NE(output.find("refused: " + refusal), std::string::npos) << refusals << "\n" << output;
    }
#else
    (void)told;
    QX_NEED_MISSING("needs the refusing volume shim for " << refusals);
#endif
}

} // namespace QxTest
