/*
 * Converts between linear ratios and logarithmic units, each tested against a floor that is set
 * once at construction. From one minimum rate, the constructor derives the matching floor in every
 * unit: natural log, dB, cents, and semitones relative to 440 Hz. Each forward conversion maps an
 * input at or below the rate floor to the floor of its unit. Each inverse conversion maps an input
 * at or below that unit floor to 0.
 */
#include "Library/SL/Com/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace SL {

const double CLog::sMinimumDouble = std::numeric_limits<double>::min();
const double CLog::sMinimumDosSaly = std::pow(10.0, -4.8);

CLog::CLog() : CLog(std::numeric_limits<double>::min()) {}

// The rate is raised to at least the smallest normal double, which keeps every logarithm below
// finite. With 2^-16 the floors come to about -11.09 (log), -96.33 dB, -19200 cents and about
// -297.38 semitones.
CLog::CLog(double minimumRate)
{
    const double floor = std::numeric_limits<double>::min();
    mMinimumRate = minimumRate < floor ? floor : minimumRate;
    mMinimumLog = std::log(mMinimumRate);
    mMinimumLevel = 20.0 * std::log10(mMinimumRate);
    mMinimumPitch = 1200.0 * mMinimumLog / std::log(2.0);
    // Semitones of the minimum rate relative to 440 Hz. The inner max keeps the logarithm finite
    // when the ratio falls below the smallest normal double.
    mMinimumNoteOffset = 12.0 * std::log(std::max(minimumRate / 440.0, floor)) / std::log(2.0);
}

void CLog::Swap(CLog& other)
{
    std::swap(mMinimumRate, other.mMinimumRate);
    std::swap(mMinimumLog, other.mMinimumLog);
    std::swap(mMinimumLevel, other.mMinimumLevel);
    std::swap(mMinimumPitch, other.mMinimumPitch);
    std::swap(mMinimumNoteOffset, other.mMinimumNoteOffset);
}

bool CLog::operator==(const CLog& other) const
{
    return mMinimumRate == other.mMinimumRate && mMinimumLog == other.mMinimumLog &&
           mMinimumLevel == other.mMinimumLevel && mMinimumPitch == other.mMinimumPitch &&
           mMinimumNoteOffset == other.mMinimumNoteOffset;
}

// Every floor test is "not above": a value equal to the floor takes the floor branch.
double CLog::RateToDb(double rate) const
{
    return rate <= mMinimumRate ? mMinimumLevel : 20.0 * std::log10(rate);
}

double CLog::DbToRate(double db) const
{
    // A level at or below the floor returns 0, not the minimum rate, so a rate at or below the
    // floor comes back from RateToDb then DbToRate as silence. 0 dB gives 1, and -6.02 dB gives
    // about 0.5.
    return db <= mMinimumLevel ? 0.0 : std::pow(10.0, db / 20.0);
}

double CLog::RateToCent(double rate) const
{
    return rate <= mMinimumRate ? mMinimumPitch : 1200.0 * std::log(rate) / std::log(2.0);
}

double CLog::CentToRate(double cent) const
{
    return cent <= mMinimumPitch ? 0.0 : std::pow(2.0, cent / 1200.0);
}

double CLog::RateToNote(double rate) const
{
    // The cent floor divided by 100 is the same floor in semitones. A rate of 2 gives 12.
    return rate <= mMinimumRate ? mMinimumPitch / 100.0 : 12.0 * std::log(rate) / std::log(2.0);
}

double CLog::NoteToRate(double note) const
{
    return note <= mMinimumPitch / 100.0 ? 0.0 : std::pow(2.0, note / 12.0);
}

double CLog::FrequencyToNote(double hz) const
{
    // Note 69 is 440 Hz, so 880 Hz gives 12 * log2(2) + 69 = 81. The frequency is compared with
    // the minimum rate, and at or below it the result is the note offset floor plus 69.
    return hz <= mMinimumRate ? mMinimumNoteOffset + 69.0 : 12.0 * std::log(hz / 440.0) / std::log(2.0) + 69.0;
}

double CLog::NoteToFrequency(double note) const
{
    return note <= mMinimumNoteOffset + 69.0 ? 0.0 : 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

} // namespace SL
