// Every build drives the settings file's fuzz entry over the fixtures and random damage to them.

#include "Tests/Support/FuzzDamage.h"

int QxFuzzPreference(const std::uint8_t* data, std::size_t size);

TEST(PreferenceFuzz, FixturesAndTheirDamageAreSurvived)
{
    QxTest::DriveFuzzEntry(&QxFuzzPreference, "Preferences", ".txt", 2512);
}
