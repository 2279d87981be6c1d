// Every build drives the parameter MIDI file's and "WindowPosition.txt"'s fuzz entries over the
// fixtures and random damage to them.

#include "Tests/Support/FuzzDamage.h"

int QxFuzzParamSmf(const std::uint8_t* data, std::size_t size);
int QxFuzzWindowPosition(const std::uint8_t* data, std::size_t size);

TEST(ZulFilesFuzz, FixturesAndTheirDamageAreSurvived)
{
    QxTest::DriveFuzzEntry(&QxFuzzParamSmf, "Smf", ".mid", 1214);
    QxTest::DriveFuzzEntry(&QxFuzzWindowPosition, "WindowPosition", ".txt", 1214);
}
