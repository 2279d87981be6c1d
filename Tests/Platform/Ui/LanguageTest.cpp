// The toolkit's own texts follow the language the user asks for, as the program's own texts do,
// also where the locale alone would not carry it. Each case starts the toolkit in a process of
// its own, since the language is taken once, at the start.

#include "Platform/Ui/Alert.h"
#include "Platform/Ui/Desktop.h"
#include "Platform/Ui/Loop.h"
#include "Tests/Support/TestNeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace Platform::Ui;

bool JapaneseToolkitTexts()
{
    return std::filesystem::exists("/usr/share/locale/ja/LC_MESSAGES/gtk30.mo");
}

// Exits 0 when the program's language and the alert's default buttons are both Japanese or
// both English, as expected.
[[noreturn]] void StartAndCheckTheButtons(const char* language, const char* lang, bool japanese)
{
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    language ? ::setenv("LANGUAGE", language, 1) : ::unsetenv("LANGUAGE");
    lang ? ::setenv("LANG", lang, 1) : ::unsetenv("LANG");
    Initialize(nullptr, nullptr);
    const bool buttons = japanese ? OkButton().text == "OK(_O)" && CancelButton().text == "キャンセル(_C)"
                                  : OkButton().text == "_OK" && CancelButton().text == "_Cancel";
    std::_Exit(buttons && PrefersJapanese() == japanese ? 0 : 1);
}

TEST(Language, TheAlertsDefaultButtonsSpeakTheProgramsLanguage)
{
    if (!JapaneseToolkitTexts())
        QX_NEED_MISSING("the toolkit's Japanese texts are not installed (/usr/share/locale/ja/LC_MESSAGES/gtk30.mo)");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* language;
        const char* lang;
        bool japanese;
    };
    const Case cases[] = {
        // LANGUAGE alone (no locale at all), and a Japanese locale the system has not generated.
        {"ja", nullptr, true},
        {"ja", "C.UTF-8", true},
        {nullptr, "ja_JP.UTF-8", true},
        // A list of several: the first decides for the program and its toolkit alike, also where
        // the toolkit has a translation for a later one or for the first.
        {"en:ja", nullptr, false},
        {"en:ja", "ja_JP.UTF-8", false},
        {"de:ja", "C.UTF-8", false},
        {"ja:en", "C.UTF-8", true},
        {"ja_JP:de", nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(StartAndCheckTheButtons(c.language, c.lang, c.japanese), ::testing::ExitedWithCode(0), "")
            << "LANGUAGE=" << (c.language ? c.language : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

TEST(Language, EnglishStaysEnglish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LANGUAGE", "en", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            Initialize(nullptr, nullptr);
            std::_Exit(OkButton().text == "_OK" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
