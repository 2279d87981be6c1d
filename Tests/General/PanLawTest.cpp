/*
 * Checks the pan law: CPreview::SetQXPan turns a pan byte into left and right gains that are table
 * values over 255, and UPanLaw's right table is the left one reversed, with the left gain never
 * rising as the pan moves right.
 */
#include "General/Com/PanLaw.h"
#include "General/Com/Preview.h"

#include <gtest/gtest.h>

TEST(PanLaw, GainsAtTheEndsTheCentreAndWrappedPans)
{
    struct Case {
        unsigned pan;
        double left;
        double right;
    };
    const Case cases[] = {
        {0, 1.0, 0.0},
        {127, 0.0, 1.0},
        {64, 178 / 255.0, 178 / 255.0},
        {63, 178 / 255.0, 178 / 255.0},
        {35, 1.0, 98 / 255.0},
        {36, 254 / 255.0, 100 / 255.0},
        {92, 98 / 255.0, 1.0},
        {200, 154 / 255.0, 202 / 255.0}, // taken as 72
    };
    for (const Case& c : cases) {
        // Both gains start at -1, so a side that SetQXPan leaves unwritten fails the check.
        double left = -1.0;
        double right = -1.0;
        CPreview::SetQXPan(static_cast<unsigned char>(c.pan), left, right);
        EXPECT_DOUBLE_EQ(left, c.left) << c.pan;
        EXPECT_DOUBLE_EQ(right, c.right) << c.pan;
    }
}

TEST(PanLaw, RightTableMirrorsTheLeftAndEachSideNeverRises)
{
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(UPanLaw::sPanRTbl[i], UPanLaw::sPanLTbl[127 - i]) << i;
        if (i > 0) {
            EXPECT_LE(UPanLaw::sPanLTbl[i], UPanLaw::sPanLTbl[i - 1]) << i;
        }
    }
}
