#pragma once
// The LFO display: the curve of a low-frequency oscillator from wave type, rate, offset, delay,
// fade mode and fade time, one point per pixel column, with the delay and fade ends marked. It
// only displays.

#include "GE/Zul/Control/ZulControl.h"
#include "GE/Zul/Control/ZulGraphDrawer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

class CZulLfoControl : public CZulControl {
public:
    class IWaveForm {
    public:
        virtual ~IWaveForm() = default;
        virtual double Y(double position) = 0;
    };

    // A periodic shape in pixel units: amplitude x shape(position - start) + centre, 0 before
    // the start.
    class CWaveForm : public IWaveForm {
    public:
        CWaveForm(double amplitude, double frequency, double start, double centre)
            : mAmplitude(amplitude), mFrequency(frequency), mStart(start), mCentre(centre)
        {
        }
        double Y(double position) override;
        double GetFrequency() const { return mFrequency; }
        double GetCentre() const { return mCentre; }
        double GetAmplitude() const { return mAmplitude; }

    protected:
        // The normalised shape, -1 .. +1, at d = position - start.
        virtual double Shape(double d) = 0;

        double mAmplitude;
        double mFrequency;
        double mStart;
        double mCentre;
    };

    class CSin : public CWaveForm {
    public:
        using CWaveForm::CWaveForm;

    protected:
        double Shape(double d) override;
    };

    class CSaw : public CWaveForm {
    public:
        CSaw(double a, double f, double s, double c, std::int32_t rising) : CWaveForm(a, f, s, c), mRising(rising) {}

    protected:
        double Shape(double d) override;
        std::int32_t mRising;
    };

    class CBend : public CWaveForm {
    public:
        CBend(double a, double f, double s, double c, std::int32_t rising) : CWaveForm(a, f, s, c), mRising(rising) {}

    protected:
        double Shape(double d) override;
        std::int32_t mRising;
    };

    class CTrapezoid : public CWaveForm {
    public:
        CTrapezoid(double a, double f, double s, double c, double p, double q) : CWaveForm(a, f, s, c), mP(p), mQ(q) {}

    protected:
        double Shape(double d) override;
        double mP;
        double mQ;
    };

    // The random shapes draw from a generator of their own, seeded with 1 when they are made,
    // so every redraw shows the same pattern whatever else uses random numbers.
    class CRandomSource {
    public:
        double NextLevel() { return static_cast<double>(static_cast<long>(Next() % 201) - 100) / 100.0; }
        std::uint32_t Next() { return static_cast<std::uint32_t>(mGenerator()); }

    private:
        std::minstd_rand mGenerator{1};
    };

    class CRandom : public CWaveForm {
    public:
        CRandom(double a, double f, double s, double c);

    protected:
        double Shape(double d) override;
        void AddBreakpoint();
        CRandomSource mRandom;
        std::vector<std::pair<double, double>> mBreakpoints;
    };

    class CSampleHold : public CWaveForm {
    public:
        using CWaveForm::CWaveForm;

    protected:
        double Shape(double d) override;
        CRandomSource mRandom;
        std::map<std::int32_t, double> mLevels;
    };

    class CChaos : public CWaveForm {
    public:
        using CWaveForm::CWaveForm;

    protected:
        double Shape(double d) override;
        CRandomSource mRandom;
    };

    // A ramp from one level to another between two positions.
    class CFader : public IWaveForm {
    public:
        CFader(double begin, double end, double before, double after)
            : mBegin(begin), mEnd(end), mBefore(before), mAfter(after)
        {
        }
        double Y(double position) override;

    private:
        double mBegin;
        double mEnd;
        double mBefore;
        double mAfter;
    };

    struct CDeviceScaler {
        double mLogicalX0, mLogicalX1, mLogicalY0, mLogicalY1;
        double mDeviceX0, mDeviceX1, mDeviceY0, mDeviceY1;
    };

    class CLogicalScaler {
    public:
        // A new wave form for the type, or null for a type outside 0 .. 10.
        static std::unique_ptr<IWaveForm> CreateDeviceWaveForm(long waveType, long rate, long offset,
                                                               const CDeviceScaler& scaler);
    };

    CZulLfoControl();
    ~CZulLfoControl() override;
    static const std::string& Type();

    bool ConvertFromElementDefs(CZulElementDefs& elements) override;
    bool Create(CZulPanel* parent) override;
    void Draw(UL::ADrawInfo* drawInfo) override;
    void UpdateCache() override;
    const std::string& GetType() const override { return Type(); }

    const std::vector<GT::CPointT<long>>& GetPoints() const { return mPoints; }
    std::int32_t GetDelayMark() const { return mDelayMark; }
    std::int32_t GetFadeMark() const { return mFadeMark; }

private:
    std::unique_ptr<CZulGraphDrawer> mGraphDrawer;
    std::vector<GT::CPointT<long>> mPoints;
    std::int32_t mDelayMark = 0;
    std::int32_t mFadeMark = 0;
};
