// The LFO display: wave-form construction (period, amplitude, centre), shapes at their start,
// repeatable random shapes, the fade, marks, unknown types and tiny rectangles.

#include "ControlTestSupport.h"

#include "GE/Zul/Control/ZulLfoControl.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using CLfo = CZulLfoControl;

// The display's own scaler for a control from (0, 0) to (227, 102): columns 1 .. 226, rows
// 101 (-200 %) .. 1 (+200 %).
const CLfo::CDeviceScaler kScaler{0.0, 1.125, -200.0, 200.0, 1.0, 226.0, 101.0, 1.0};

// A dynamic_cast to a reference throws std::bad_cast when the shape is not a CWaveForm. That makes
// the test fail instead of reading through a wrong type.
const CLfo::CWaveForm& Wave(const std::unique_ptr<CLfo::IWaveForm>& shape)
{
    return dynamic_cast<const CLfo::CWaveForm&>(*shape);
}

// The default size 227,102 matches kScaler. The script binds the six LFO value references and no
// plain valueRef, which the last test shows is refused.
std::string Lfo(const char* size = "227,102")
{
    return std::string("<control><type>lfo</type><name>l</name><position>0,0</position><size>") + size +
           "</size><waveFormValueRef>ls.l.wave</waveFormValueRef><rateValueRef>ls.l.rate</rateValueRef>"
           "<offsetValueRef>ls.l.offset</offsetValueRef><delayTimeValueRef>ls.l.delay</delayTimeValueRef>"
           "<fadeModeValueRef>ls.l.mode</fadeModeValueRef><fadeTimeValueRef>ls.l.time</fadeTimeValueRef></control>";
}

} // namespace

TEST(LfoWave, PeriodFromTheRateAndCentreFromTheOffset)
{
    struct Case {
        long mRate;
        double mPeriod;
    };
    // 225 columns over 1.125 logical units: 2 cycles per unit make 100 pixels, 32 make 6.25.
    const Case cases[] = {{0, 100.0}, {127, 6.0}, {128, 6.0}, {149, 100.0}};
    for (const Case& c : cases) {
        const auto shape = CLfo::CLogicalScaler::CreateDeviceWaveForm(0, c.mRate, 2, kScaler);
        EXPECT_DOUBLE_EQ(1.0 / Wave(shape).GetFrequency(), c.mPeriod) << c.mRate;
    }
    // With only columns 1 to 21 the same rate gives a period of 4 columns. The period depends on
    // the column range and not on the rate alone.
    const CLfo::CDeviceScaler narrow{0.0, 1.125, -200.0, 200.0, 1.0, 21.0, 101.0, 1.0};
    EXPECT_DOUBLE_EQ(1.0 / Wave(CLfo::CLogicalScaler::CreateDeviceWaveForm(0, 127, 2, narrow)).GetFrequency(), 4.0);

    // Rows 101 to 1 span -200 to +200 %, which is 4 % per row. An amplitude of 25 rows is 100 %,
    // and it is negative because rows grow downward while percent grows upward.
    EXPECT_DOUBLE_EQ(Wave(CLfo::CLogicalScaler::CreateDeviceWaveForm(0, 0, 2, kScaler)).GetAmplitude(), -25.0);
    struct Offset {
        long mOffset;
        double mCentre;
    };
    // Each offset step moves the centre 12.5 rows: offset 2 gives row 51, 4 gives 26 and 0 gives
    // 76.
    for (const Offset& o : {Offset{2, 51.0}, Offset{4, 26.0}, Offset{0, 76.0}}) {
        EXPECT_DOUBLE_EQ(Wave(CLfo::CLogicalScaler::CreateDeviceWaveForm(0, 0, o.mOffset, kScaler)).GetCentre(),
                         o.mCentre)
            << o.mOffset;
    }
    // Types above 10 or below 0 create no shape.
    EXPECT_EQ(CLfo::CLogicalScaler::CreateDeviceWaveForm(11, 0, 2, kScaler), nullptr);
    EXPECT_EQ(CLfo::CLogicalScaler::CreateDeviceWaveForm(-1, 0, 2, kScaler), nullptr);
}

TEST(LfoWave, ShapesAtTheirStart)
{
    struct Case {
        long mType;
        double mAtStart; // in units of the amplitude from the centre
        double mQuarter;
    };
    const Case cases[] = {
        {0, 0.0, 1.0},   // sine
        {1, 0.0, 1.0},   // triangle rising from 0
        {2, -1.0, -0.5}, // saw up
        {3, 1.0, 0.5},   // saw down
        {4, 1.0, 1.0},   // square
        {6, -1.0, -0.75},
        {7, 1.0, 0.75},
        {8, 0.0, 1.0},
    };
    for (const Case& c : cases) {
        auto shape = CLfo::CLogicalScaler::CreateDeviceWaveForm(c.mType, 0, 2, kScaler);
        // Column 1 is the start, and the expected row is the centre 51 minus 25 times the shape's
        // value, because rows grow downward. Column 26 is 25 columns in, a quarter of the
        // 100-column period.
        EXPECT_DOUBLE_EQ(shape->Y(1.0), 51.0 - 25.0 * c.mAtStart) << c.mType;
        EXPECT_NEAR(shape->Y(26.0), 51.0 - 25.0 * c.mQuarter, 1e-9) << c.mType;
        // Columns before the start at column 1 return 0 and not a row.
        EXPECT_DOUBLE_EQ(shape->Y(0.0), 0.0) << c.mType; // before the start
    }
    // Shape 6 is back on the centre row at column 101, one period after the start, and again at
    // 200.
    auto bend = CLfo::CLogicalScaler::CreateDeviceWaveForm(6, 0, 2, kScaler);
    EXPECT_DOUBLE_EQ(bend->Y(101.0), 51.0);
    EXPECT_DOUBLE_EQ(bend->Y(200.0), 51.0);
}

// The same parameters must give the same samples even after the process generator is reseeded and
// drawn from, so these shapes do not use std::rand. Every sample must stay within the centre plus
// or minus the amplitude, rows 26 to 76.
TEST(LfoWave, RandomShapesRepeatAndIgnoreTheProcessGenerator)
{
    for (long type : {5L, 9L, 10L}) {
        auto first = CLfo::CLogicalScaler::CreateDeviceWaveForm(type, 64, 2, kScaler);
        std::vector<double> a;
        for (int x = 1; x < 226; ++x) {
            a.push_back(first->Y(x));
        }
        // Reseeding and drawing one value would move any sequence taken from std::rand.
        std::srand(77);
        (void)std::rand();
        auto second = CLfo::CLogicalScaler::CreateDeviceWaveForm(type, 64, 2, kScaler);
        std::vector<double> b;
        for (int x = 1; x < 226; ++x) {
            b.push_back(second->Y(x));
        }
        EXPECT_EQ(a, b) << type;
        for (double y : a) {
            EXPECT_GE(y, 26.0 - 1e-9);
            EXPECT_LE(y, 76.0 + 1e-9);
        }
    }
    // Sample and hold keeps one level per period, also when asked again.
    auto hold = CLfo::CLogicalScaler::CreateDeviceWaveForm(9, 0, 2, kScaler);
    // Columns 10 and 90 both lie in the first period, columns 1 to 100, so they share one held
    // level.
    const double level = hold->Y(10.0);
    EXPECT_DOUBLE_EQ(hold->Y(90.0), level);
    hold->Y(150.0);
    // Asking about the second period at column 150 and then about column 20 again still gives the
    // first period's level. Lookups out of order do not disturb it.
    EXPECT_DOUBLE_EQ(hold->Y(20.0), level);
}

TEST(LfoWave, FaderRampsAndJumpsWithoutDividingByZero)
{
    // The fade goes from 0 to 1 between 0.2 and 0.4. Before 0.2 it gives 0, and halfway at 0.3 it
    // gives 0.5.
    CLfo::CFader fade(0.2, 0.4, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(fade.Y(0.1), 0.0);
    EXPECT_DOUBLE_EQ(fade.Y(0.3), 0.5);
    EXPECT_DOUBLE_EQ(fade.Y(0.4), 1.0);
    // Start and end are equal, so the ramp has no width. The value jumps from 1.0 to 0.0 at 0.2.
    CLfo::CFader jump(0.2, 0.2, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(jump.Y(0.19), 1.0);
    EXPECT_DOUBLE_EQ(jump.Y(0.2), 0.0);
}

TEST(LfoDisplay, CurveFadeMarksAndDrawingOrder)
{
    CControlFramework f;
    ASSERT_TRUE(f.BuildPanel(Lfo())) << f.mMonitor;
    auto* l = f.Get<CLfo>("l");
    // There is one point per column from column 1, and point n is at column n + 1.
    ASSERT_EQ(l->GetPoints().size(), 225u);
    EXPECT_EQ(l->GetPoints()[0], GT::CPointT<long>(1, 51));
    // Point 25 is column 26, a quarter period in, and 51 - 25 = 26.
    EXPECT_EQ(l->GetPoints()[25], GT::CPointT<long>(26, 26)); // a quarter period: the top
    // Fade in after the whole delay, over the whole fade time.
    f.Change("ls.l.delay", 127);
    f.Change("ls.l.time", 127);
    // The fade mark is another 100 columns on, so the full fade time is also 0.5 units.
    EXPECT_EQ(l->GetDelayMark(), 101); // 0.5 of 1.125 across 225 columns
    EXPECT_EQ(l->GetFadeMark(), 201);
    // Before the delay mark the curve stays flat on the centre row.
    for (long x = 0; x < 100; ++x) {
        EXPECT_EQ(l->GetPoints()[static_cast<std::size_t>(x)].y, 51) << x;
    }
    EXPECT_EQ(l->GetPoints()[210].y, 36); // full beyond the fade mark: 51 - 25 sin(0.2 pi)
    f.Draw(l);
    ASSERT_EQ(f.mDraws.mLines.size(), 9u);
    EXPECT_EQ(f.mDraws.mLines[0], "fill 0,0,227,102 2B0013005800");
    EXPECT_EQ(f.mDraws.mLines[1], "move 0,51");
    EXPECT_EQ(f.mDraws.mLines[3], "move 101,0");
    EXPECT_EQ(f.mDraws.mLines[5], "move 201,0");
}

TEST(LfoDisplay, UnknownTypesDrawAFlatLineAndTinyRectanglesNoPoints)
{
    struct Case {
        const char* mValue;
        long mIndex;
    };
    // Wave 11 and fade mode 4 both lie outside the handled values. Each one must leave every point
    // on the centre row 51.
    for (const Case& c : {Case{"ls.l.wave", 11}, Case{"ls.l.mode", 4}}) {
        CControlFramework f;
        ASSERT_TRUE(f.BuildPanel(Lfo())) << f.mMonitor;
        f.Change(c.mValue, c.mIndex);
        for (const auto& p : f.Get<CLfo>("l")->GetPoints()) {
            EXPECT_EQ(p.y, 51) << c.mValue;
        }
    }
    CControlFramework f;
    // A 2-pixel width leaves no column for the curve, so there are no points. Drawing still gives
    // the seven lines of background, axis and marks.
    ASSERT_TRUE(f.BuildPanel(Lfo("2,40"))) << f.mMonitor;
    EXPECT_TRUE(f.Get<CLfo>("l")->GetPoints().empty());
    f.Draw(f.Get<CLfo>("l"));
    EXPECT_EQ(f.mDraws.mLines.size(), 7u); // background, axis and marks only
}

TEST(LfoDisplay, AValueRefIsRefused)
{
    CControlFramework f;
    std::string script = Lfo();
    // Only a plain valueRef is added, and that alone makes the build refuse the whole control.
    script.insert(script.find("<waveFormValueRef>"), "<valueRef>ls.l.wave</valueRef>");
    EXPECT_FALSE(f.BuildPanel(script));
    EXPECT_NE(f.mMonitor.find("Unable to create lfo control main.l.\n"), std::string::npos) << f.mMonitor;
}
