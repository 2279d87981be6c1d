// Postfix expressions over constants and bound values.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulExpression.h"
#include "GE/Zul/FrameWork/ZulValueRef.h"

#include <gtest/gtest.h>

#include <climits>

TEST(ZulExpression, ConstantsAndOperators)
{
    // Each case holds a comma-separated postfix text, whether evaluation should succeed, and the
    // value to compare only when it does.
    struct Case {
        const char* mText;
        bool mOk;
        long mResult;
    };
    // As a worked trace, "0,7,-,2,/" pushes 0 and 7, subtracts to -7, then divides by 2 to give
    // -3, so division truncates toward zero and "%" on the same operands gives -1. "-7" is
    // refused, so a leading minus is not read as part of a literal. "2147483647,1,+" wraps to
    // INT32_MIN rather than being refused.
    const Case cases[] = {
        {"1,2,+", true, 3},          {"10,3,-", true, 7},          {"7,2,/", true, 3},
        {"-7", false, 0},            {"0,7,-,2,/", true, -3},      {"0,7,-,2,%", true, -1},
        {"1,5,9,?", true, 5},        {"0,5,9,?", true, 9},         {"15,10,0,@clip", true, 10},
        {"0,1,-,0,10,@clip", true, 0}, {"3,4,&amp;&amp;", true, 1}, {"3,&amp;", false, 0},
        {"3,4,&", false, 0},         {"0x10,1,+", true, 17},       {"08", true, 0},
        {"1,2", false, 0},           {",,", false, 0},             {"a[1,2", false, 0},
        {"6,3,&amp;", true, 2},      {"6,3,|", true, 7},           {"0,3,||", true, 1},
        {"2,2,==", true, 1},         {"2,3,!=", true, 1},          {"2,3,&lt;", true, 1},
        {"2,3,&gt;", true, 0},       {"3,3,&lt;=", true, 1},       {"2,3,&gt;=", true, 0},
        {"2,3,@min", true, 2},       {"2,3,@max", true, 3},        {"0,!", true, 1},
        {"0,~", true, -1},           {"0,5,-,@abs", true, 5},      {"2,3,<", false, 0},
        {" 1 , 2 ,+ ,", true, 3},    {"", false, 0},               {"+", false, 0},
        // No 32-bit result: refused rather than stopping the program.
        {"1,0,/", false, 0},         {"1,0,%", false, 0},
        {"0,2147483647,-,1,-,0,1,-,/", false, 0},
        {"0,2147483647,-,1,-,0,1,-,%", false, 0},
        {"2147483647,1,+", true, INT32_MIN},
        {"0,2147483647,-,1,-,@abs", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        // A fresh reference list for each case, so no name bound by one text carries into the
        // next.
        CZulValueRefs refs;
        long result = 0;
        EXPECT_EQ(CZulExpression(c.mText).EvaluateFirst(result, refs), c.mOk) << c.mText;
        // A refused text's result is not checked.
        if (c.mOk) {
            EXPECT_EQ(result, c.mResult) << c.mText;
        }
    }
}

TEST(ZulExpression, ValueNamesBindOnceThroughReferences)
{
    CTestFramework framework;
    // The fixture gives vs.common.tempo the value 100, which the later 101 shows.
    ASSERT_TRUE(framework.Build(ReadFixture("Basic.xml"))) << framework.mMonitor;
    CZulValueRefs refs;
    long result = 0;
    const CZulExpression expression("vs.common.tempo,1,+");
    // Plain Evaluate fails until the names are bound into refs, and only EvaluateFirst binds them.
    EXPECT_FALSE(expression.Evaluate(result, refs));
    ASSERT_TRUE(expression.EvaluateFirst(result, refs));
    EXPECT_EQ(result, 101);
    // The one name in the text adds exactly one reference.
    ASSERT_EQ(refs.GetCount(), 1);
    // The value changes behind the expression, and Evaluate reads it through the stored reference:
    // 7 + 1 gives 8 with no second binding, so the count stays 1.
    framework.mZul->mBufferManager.ModifyValueInteger(framework.Value("vs.common.tempo"), 7);
    ASSERT_TRUE(expression.Evaluate(result, refs));
    EXPECT_EQ(result, 8);
    EXPECT_EQ(refs.GetCount(), 1);

    // A string value cannot enter integer arithmetic, and an unknown name cannot be bound.
    EXPECT_FALSE(CZulExpression("vs.common.songName").EvaluateFirst(result, refs)) << "a text value";
    EXPECT_FALSE(CZulExpression("vs.common.none").EvaluateFirst(result, refs));
    // Index groups nested without end are refused, not followed until the stack ends.
    std::string deep = "vs.common.tempo";
    // This wraps the name in 200 levels of index groups.
    for (int i = 0; i < 200; ++i) {
        deep = "vs.pads.pad[" + deep + "].level";
    }
    CZulValueRef ref{CZulName(deep)};
    EXPECT_FALSE(ref.Associate());
}
