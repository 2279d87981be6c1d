// Every build drives the "Pref.$$$" fuzz entry over the fixtures and random damage to them.

#include "Tests/Support/FuzzDamage.h"

int QxFuzzEditorPreferences(const std::uint8_t* data, std::size_t size);

TEST(FuzzEditorPreferences, FixturesAndTheirDamageAreSurvived)
{
    QxTest::DriveFuzzEntry(&QxFuzzEditorPreferences, "EditorPreferences", ".$$$", 2513);
}
