// Level and pitch conversions with their floors, and the logger stack.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Library/SL/Com/Log.h"
#include "Library/SL/Com/Logger.h"

TEST(Log, FloorsAndConversions)
{
    const SL::CLog deepest;
    // A default CLog uses the deepest floors the type allows.
    EXPECT_NEAR(deepest.GetMinimumLevel(), -6153.053111371775, 1e-9);
    EXPECT_NEAR(deepest.GetMinimumPitch(), -1226400.0, 1e-6);
    EXPECT_NEAR(deepest.GetMinimumNoteOffset(), -12264.0, 1e-6);

    const SL::CLog log(SL::CLog::sMinimum16);
    EXPECT_NEAR(log.GetMinimumLog(), -11.090354888959125, 1e-12);
    EXPECT_NEAR(log.GetMinimumLevel(), -96.32959861247399, 1e-12);
    EXPECT_NEAR(log.GetMinimumPitch(), -19200.0, 1e-9);
    EXPECT_NEAR(log.GetMinimumNoteOffset(), -297.3763165622959, 1e-9);

    // 20 · log10(0.5) ≈ -6.0206, the level of half the amplitude.
    EXPECT_NEAR(log.RateToDb(0.5), -6.020599913279624, 1e-12);
    // Zero and negative rates have no logarithm and are clamped to the minimum level; converting
    // that minimum back yields exactly 0, so the floor round-trips.
    EXPECT_EQ(log.RateToDb(0.0), log.GetMinimumLevel());
    EXPECT_EQ(log.RateToDb(-1.0), log.GetMinimumLevel());
    EXPECT_EQ(log.DbToRate(log.GetMinimumLevel()), 0.0);
    // Notes follow the MIDI scale, in which note 69 is 440 Hz: 880 Hz is one octave, or 12 notes,
    // above it, which gives 81.
    EXPECT_NEAR(log.FrequencyToNote(880.0), 81.0, 1e-12);
    EXPECT_NEAR(log.NoteToFrequency(60.0), 261.6255653005986, 1e-9);
    EXPECT_NEAR(log.NoteToFrequency(69.0), 440.0, 1e-12);
    EXPECT_NEAR(log.CentToRate(log.RateToCent(1.5)), 1.5, 1e-12);
    EXPECT_NEAR(log.NoteToRate(12.0), 2.0, 1e-12);
    EXPECT_EQ(log.RateToNote(0.0), log.GetMinimumPitch() / 100.0);
    // NaN is not clamped to the floor; it passes through as NaN.
    EXPECT_TRUE(std::isnan(log.RateToDb(std::nan(""))));
    SL::CLog copy(SL::CLog::sMinimum32);
    copy = log;
    EXPECT_TRUE(copy == log);
}

namespace {

// Stores each delivered text in a vector that the caller owns; that vector must outlive the
// recorder's time on the logger stack.
class CRecorder : public SL::CGeneralStringBuffer::IPrinter {
public:
    explicit CRecorder(std::vector<std::string>& lines) : mLines(lines) {}
    void Print(const std::string& text) override { mLines.push_back(text); }

private:
    std::vector<std::string>& mLines;
};

} // namespace

TEST(Logger, StackAndDelivery)
{
    // Clear and then Pop on an empty stack must not fail; afterwards Instance gives one shared
    // stream whose output is dropped.
    SL::CLogger::Clear();
    SL::CLogger::Pop();
    std::ostream& first = SL::CLogger::Instance();
    EXPECT_EQ(&first, &SL::CLogger::Instance());
    first << "discarded" << std::endl;

    std::vector<std::string> lines;
    SL::CLogger::Push(std::make_shared<CRecorder>(lines));
    // std::endl delivers the whole line to the top printer, with its newline included.
    SL::CLogger::Instance() << "Cannot open the file.: " << "/tmp/x.wav" << std::endl;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Cannot open the file.: /tmp/x.wav\n");
    // Text not yet delivered by a newline is handed over when its printer is popped.
    SL::CLogger::Instance() << "pending";
    SL::CLogger::Pop();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "pending");
    EXPECT_EQ(&SL::CLogger::Instance(), &first);
    SL::CLogger::Clear();
}
