#pragma once
// Conversions between linear ratios ("rates") and logarithmic units (dB, cents,
// semitones, note numbers with A4 = 69 = 440 Hz), with a floor below which a
// ratio counts as silence or no pitch.

namespace SL {

class CLog {
public:
    static const double sMinimumDouble;
    static constexpr double sMinimum16 = 1.52587890625e-05;      // 2^-16
    static constexpr double sMinimum32 = 2.3283064365386963e-10; // 2^-32
    static const double sMinimumDosSaly;                          // -96 dB

    CLog();
    explicit CLog(double minimumRate);
    CLog(const CLog&) = default;
    CLog& operator=(const CLog& other)
    {
        CLog copy(other);
        Swap(copy);
        return *this;
    }
    void Swap(CLog& other);
    bool operator==(const CLog& other) const;

    double RateToDb(double rate) const;
    double DbToRate(double db) const;
    double RateToCent(double rate) const;
    double CentToRate(double cent) const;
    double RateToNote(double rate) const;
    double NoteToRate(double note) const;
    double FrequencyToNote(double hz) const;
    double NoteToFrequency(double note) const;

    double GetMinimumRate() const { return mMinimumRate; }
    double GetMinimumLog() const { return mMinimumLog; }
    double GetMinimumLevel() const { return mMinimumLevel; }
    double GetMinimumPitch() const { return mMinimumPitch; }
    double GetMinimumNoteOffset() const { return mMinimumNoteOffset; }

private:
    double mMinimumRate;
    double mMinimumLog;
    double mMinimumLevel;
    double mMinimumPitch;
    double mMinimumNoteOffset;
};

} // namespace SL
