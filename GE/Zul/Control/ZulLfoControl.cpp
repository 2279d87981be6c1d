/*
 * Draws the curve of a low-frequency oscillator into the control's rectangle, inset by one pixel.
 * Create requires exactly six value references. UpdateCache reads the index of each value and maps
 * logical time 0 .. 1.125 and level -200 .. 200 onto the pixels. It asks CLogicalScaler for the
 * wave form, builds a CFader from the delay and fade time, and samples one point per pixel column
 * into mPoints, also placing the two vertical marks. Draw only paints what the last UpdateCache
 * stored, so UpdateCache must run first after any value or rectangle change.
 */
#include "GE/Zul/Control/ZulLfoControl.h"

#include "GE/Zul/Control/ZulGraphDisplay.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The tag order fixes the value index order, which UpdateCache unpacks as wave type, rate, offset,
// delay, fade mode and fade time.
const std::array<const char*, 6> kLfoRefNames = {"waveFormValueRef",  "rateValueRef",     "offsetValueRef",
                                               "delayTimeValueRef", "fadeModeValueRef", "fadeTimeValueRef"};

// Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
double Round(double v)
{
    return v < 0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5);
}

// Brings x into [low, low + 2) by whole steps of 2.
double Wrap2(double x, double low)
{
    // A non-finite input would make fmod return NaN, so it maps to the bottom of the range.
    if (!std::isfinite(x)) {
        return low;
    }
    // fmod keeps the sign of its first argument, so a negative remainder is moved up by 2: x =
    // -0.5 with low 0 gives -0.5, then 1.5.
    const double shifted = std::fmod(x - low, 2.0);
    return (shifted < 0 ? shifted + 2.0 : shifted) + low;
}

} // namespace

double CZulLfoControl::CWaveForm::Y(double position)
{
    // Before the start the result is 0, not the centre line.
    if (mStart > position) {
        return 0.0;
    }
    return mAmplitude * Shape(position - mStart) + mCentre;
}

double CZulLfoControl::CSin::Shape(double d)
{
    // mFrequency is in cycles per pixel, so d x mFrequency counts cycles and 2π turns that into
    // radians.
    return std::sin(6.283185307179586 * d * mFrequency);
}

double CZulLfoControl::CSaw::Shape(double d)
{
    // x runs 0 .. 2 once per period; rising maps it to -1 .. +1, otherwise to +1 .. -1.
    const double x = Wrap2(2.0 * d * mFrequency, 0.0);
    return mRising != 0 ? x - 1.0 : 1.0 - x;
}

double CZulLfoControl::CBend::Shape(double d)
{
    // q is one period in pixels; after it the shape stays at 0, so the bend is a single ramp that
    // does not repeat.
    const double q = 1.0 / mFrequency;
    if (d >= q) {
        return 0.0;
    }
    return mRising != 0 ? d / q - 1.0 : 1.0 - d / q;
}

double CZulLfoControl::CTrapezoid::Shape(double d)
{
    // w is half the width of each slope in half-periods: p 0, q 1 gives w 0.5, a triangle; p 1, q
    // 1 gives w 0, a square; p 1, q 2 gives w 0.25. With w 0 the sloped branches are never
    // reached, so their zero denominators are never divided by.
    const double w = (mQ - mP) * 0.5 / mQ;
    // Wrapping from w starts each period at the beginning of the high plateau.
    const double x = Wrap2(2.0 * d * mFrequency, w);
    if (x < 1.0 - w) {
        return 1.0;
    }
    if (x < 1.0 + w) {
        return 1.0 - 2.0 * (x - (1.0 - w)) / ((1.0 + w) - (1.0 - w));
    }
    if (x < 2.0 - w) {
        return -1.0;
    }
    // The last slope rises from -1 at 2 - w to +1 at 2 + w, where the next period's plateau
    // begins.
    return 2.0 * (x - (2.0 - w)) / ((2.0 + w) - (2.0 - w)) - 1.0;
}

CZulLfoControl::CRandom::CRandom(double a, double f, double s, double c) : CWaveForm(a, f, s, c)
{
    // The first breakpoint sits at level 0, and one more is added at once, so Shape always has two
    // to interpolate between.
    mBreakpoints.emplace_back(0.0, 0.0);
    AddBreakpoint();
}

void CZulLfoControl::CRandom::AddBreakpoint()
{
    const double period = 1.0 / mFrequency;
    // Next() % 96 + 5 is 5 .. 100, so each step is 5 % to 100 % of a period.
    const double step = period * static_cast<double>(mRandom.Next() % 96 + 5) / 100.0;
    const double level = mRandom.NextLevel();
    mBreakpoints.emplace_back(mBreakpoints.back().first + step, level);
}

double CZulLfoControl::CRandom::Shape(double d)
{
    // At most one breakpoint is added per call and only the last two are used, which fits
    // UpdateCache sampling d upward one pixel at a time.
    if (mBreakpoints.back().first < d) {
        AddBreakpoint();
    }
    const auto& [t0, y0] = mBreakpoints[mBreakpoints.size() - 2];
    const auto& [t1, y1] = mBreakpoints.back();
    if (t1 == t0) {
        return y1;
    }
    // Linear interpolation: t0 0, y0 0, t1 10, y1 1 and d 4 give 0.4.
    return ((d - t0) * y1 + (t1 - d) * y0) / (t1 - t0);
}

double CZulLfoControl::CSampleHold::Shape(double d)
{
    // k is the number of whole periods since the start; the clamp keeps the cast to int32 defined
    // for huge positions.
    const double k = std::trunc(d / (1.0 / mFrequency));
    const auto step = static_cast<std::int32_t>(std::clamp(k, -2.0e9, 2.0e9));
    // The map keeps each period's level, so every sample in the same period returns the same
    // value.
    const auto it = mLevels.find(step);
    if (it != mLevels.end()) {
        return it->second;
    }
    const double level = mRandom.NextLevel();
    mLevels.emplace(step, level);
    return level;
}

double CZulLfoControl::CChaos::Shape(double)
{
    // A fresh level for every sample, whatever the position.
    return mRandom.NextLevel();
}

double CZulLfoControl::CFader::Y(double position)
{
    if (position < mBegin) {
        return mBefore;
    }
    // When begin equals end this test catches the position first, so the ramp never divides by
    // zero.
    if (position >= mEnd) {
        return mAfter;
    }
    // Example: begin 0, end 1, before 0, after 1 and position 0.25 give 0.25.
    return ((position - mBegin) * mAfter + (mEnd - position) * mBefore) / (mEnd - mBegin);
}

std::unique_ptr<CZulLfoControl::IWaveForm>
CZulLfoControl::CLogicalScaler::CreateDeviceWaveForm(long waveType, long rate, long offset, const CDeviceScaler& s)
{
    if (waveType < 0 || waveType > 10) {
        return nullptr;
    }
    // Rates above 127 fold back down: 128 gives 127 x 21 / 21 = 127, and 149 gives 0.
    const long r = rate <= 127 ? rate : 127 * (149 - rate) / 21;
    // Cycles per logical unit run from 2 at rate 0 to 32 at rate 127.
    const double cycles = 2.0 + 30.0 * static_cast<double>(r) / 127.0;
    // Pixels per cycle: a device width of 200 over logical width 1.125 at 32 cycles gives 5.56,
    // rounded to 6.
    const double n = Round((s.mDeviceX1 - s.mDeviceX0) / (cycles * (s.mLogicalX1 - s.mLogicalX0)));
    // A period under 4 pixels (or none at all) would not show as a wave.
    const double period = std::isfinite(n) && n > 3 ? n : 4.0;
    const double frequency = 1.0 / period;
    // Pixels per 100 logical units; with device Y running from bottom to top this is negative, so
    // a positive shape moves up the screen. Inner top 1 and bottom 101 give (1 - 101) x 100 / 400
    // = -25.
    const double amplitude = std::trunc((s.mDeviceY1 - s.mDeviceY0) * 100.0 / (s.mLogicalY1 - s.mLogicalY0));
    const double start = std::trunc(s.mDeviceX0);
    const long mid = (static_cast<long>(std::trunc(s.mDeviceY1)) + static_cast<long>(std::trunc(s.mDeviceY0))) / 2;
    // Offset 2 gives 0; with the same rectangle, offset 0 gives -25, so the centre moves 25 pixels
    // down.
    const double m = Round(-(s.mDeviceY1 - s.mDeviceY0) * (50.0 * static_cast<double>(offset) - 100.0) /
                           (s.mLogicalY1 - s.mLogicalY0));
    const double centre = static_cast<double>(mid) - m;
    switch (waveType) {
    case 0:
        return std::make_unique<CSin>(amplitude, frequency, start, centre);
    case 1:
        return std::make_unique<CTrapezoid>(amplitude, frequency, start, centre, 0.0, 1.0);
    case 2:
        return std::make_unique<CSaw>(amplitude, frequency, start, centre, 1);
    case 3:
        return std::make_unique<CSaw>(amplitude, frequency, start, centre, 0);
    case 4:
        return std::make_unique<CTrapezoid>(amplitude, frequency, start, centre, 1.0, 1.0);
    case 5:
        return std::make_unique<CRandom>(amplitude, frequency, start, centre);
    case 6:
        return std::make_unique<CBend>(amplitude, frequency, start, centre, 1);
    case 7:
        return std::make_unique<CBend>(amplitude, frequency, start, centre, 0);
    case 8:
        return std::make_unique<CTrapezoid>(amplitude, frequency, start, centre, 1.0, 2.0);
    case 9:
        return std::make_unique<CSampleHold>(amplitude, frequency, start, centre);
    default:
        // Only type 10 reaches here after the range check; chaos ignores position, so its
        // frequency is 0.
        return std::make_unique<CChaos>(amplitude, 0.0, start, centre);
    }
}

CZulLfoControl::CZulLfoControl() : mGraphDrawer(ZulGraph::CreateDrawer()) {}

CZulLfoControl::~CZulLfoControl() = default;

const std::string& CZulLfoControl::Type()
{
    static const std::string sType = "lfo";
    return sType;
}

bool CZulLfoControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    return ConvertWithTaggedValueRefs(elements, kLfoRefNames);
}

bool CZulLfoControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent) || mValueRefs.size() != 6) {
        return Report(FormatString("Unable to create lfo control %s.\n", GetAbsoluteName().c_str()));
    }
    // The constructor's drawer may be null, so creation tries once more; a null drawer still
    // leaves Create successful and Draw does nothing.
    if (mGraphDrawer == nullptr) {
        mGraphDrawer = ZulGraph::CreateDrawer();
    }
    return true;
}

void CZulLfoControl::UpdateCache()
{
    // A missing value counts as index 0.
    std::array<long, 6> index{};
    for (int i = 0; i < 6; ++i) {
        const CZulValue* value = Value(i);
        index[static_cast<std::size_t>(i)] = value != nullptr ? value->GetIndex() : 0;
    }
    const auto [w, r, o, d, m, g] = index;
    const double left = static_cast<double>(mRect.left + 1);
    const double right = static_cast<double>(mRect.right - 1);
    const double top = static_cast<double>(mRect.top + 1);
    const double bottom = static_cast<double>(mRect.bottom - 1);
    // Device Y0 is the bottom edge, so logical -200 lands at the bottom and +200 at the top.
    const CDeviceScaler scaler{0.0, 1.125, -200.0, 200.0, left, right, bottom, top};
    std::unique_ptr<IWaveForm> shape = CLogicalScaler::CreateDeviceWaveForm(w, r, o, scaler);
    // Delay and fade time share the logical time axis: 127 stands for 0.5.
    const double fadeStart = static_cast<double>(d) * 0.5 / 127.0;
    const double fadeEnd = fadeStart + static_cast<double>(g) * 0.5 / 127.0;
    std::unique_ptr<IWaveForm> fader;
    // Modes 0 and 2 fade the wave in and 1 and 3 fade it out; any other mode leaves the fader
    // null.
    if (m == 0 || m == 2) {
        fader = std::make_unique<CFader>(fadeStart, fadeEnd, 0.0, 1.0);
    } else if (m == 1 || m == 3) {
        fader = std::make_unique<CFader>(fadeStart, fadeEnd, 1.0, 0.0);
    }
    mPoints.clear();
    // c is the inner rectangle's middle row, the line the fader scales towards.
    const long c = ((mRect.top + 1) + (mRect.bottom - 1)) / 2;
    const long span = (mRect.right - 1) - (mRect.left + 1);
    for (long x = mRect.left + 1; x < mRect.right - 1; ++x) {
        // An unknown wave type or fade mode has no curve to show: the flat centre line.
        if (shape == nullptr || fader == nullptr) {
            mPoints.emplace_back(x, c);
            continue;
        }
        long y = ZulGraph::RoundHalfAway(shape->Y(static_cast<double>(x)));
        // The std::max keeps the clamp bounds in order when the inner rectangle has no height.
        y = std::clamp(y, mRect.top + 1, std::max(mRect.top + 1, mRect.bottom - 1));
        // Maps the column back to logical time 0 .. 1.125 so it can be compared with the fade
        // times.
        const double t = 1.125 * static_cast<double>(x - (mRect.left + 1)) / static_cast<double>(span);
        // The fader scales the distance from the centre row: 0 gives the flat centre line, 1 the
        // full wave.
        y = ZulGraph::RoundHalfAway(static_cast<double>(y - c) * fader->Y(t) + static_cast<double>(c));
        mPoints.emplace_back(x, y);
    }
    const auto mark = [&](double time) {
        // The inverse of the time mapping, clamped into the inner columns so a long delay still
        // draws inside the control.
        const long x = ZulGraph::RoundHalfAway(left + (right - left) * time / 1.125);
        return static_cast<std::int32_t>(std::clamp(x, mRect.left + 1, std::max(mRect.left + 1, mRect.right - 1)));
    };
    mDelayMark = mark(fadeStart);
    mFadeMark = mark(fadeEnd);
}

void CZulLfoControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || mGraphDrawer == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    mGraphDrawer->FillSolidRect(drawInfo, mRect, ZulGraph::BackColor());
    // The horizontal axis uses the full rectangle's middle, not the inset one.
    const long m = (mRect.top + mRect.bottom) / 2;
    ZulGraph::DrawAxis(*mGraphDrawer, drawInfo, GT::CPointT<long>(mRect.left, m), GT::CPointT<long>(mRect.right, m));
    ZulGraph::DrawAxis(*mGraphDrawer, drawInfo, GT::CPointT<long>(mDelayMark, mRect.top),
                       GT::CPointT<long>(mDelayMark, mRect.bottom));
    ZulGraph::DrawAxis(*mGraphDrawer, drawInfo, GT::CPointT<long>(mFadeMark, mRect.top),
                       GT::CPointT<long>(mFadeMark, mRect.bottom));
    ZulGraph::DrawCurve(*mGraphDrawer, drawInfo, mPoints);
}
