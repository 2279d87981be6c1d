#pragma once
// The display for the in-process tests, and waiting on conditions with generous deadlines
// while the loop runs.

#include "Library/GT/Com/TextCodeTable.h"
#include "Platform/Ui/Loop.h"
#include "Tests/Platform/Ui/LoopWait.h"
#include "Tests/Support/TestDisplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

inline bool AppDisplay()
{
    return QxTest::OpenTestDisplay();
}

#define QX_REQUIRE_APP_DISPLAY() QX_NEED_TEST_DISPLAY()

inline bool LoopUntil(const std::function<bool()>& condition, double seconds = 30.0)
{
    return QxTest::RunLoopUntil(condition, seconds);
}

// The language the program speaks, for one test: the variable the program reads and the page of
// its messages, as the start sets them.
class StLanguage {
public:
    explicit StLanguage(const char* language)
    {
        if (const char* old = std::getenv("LANGUAGE"))
            mOld = old;
        ::setenv("LANGUAGE", language, 1);
        mPage = TextCodeTable()->GetPage();
        TextCodeTable()->SetPage(std::string(language) == "ja" ? GT::CTextCodeTable::PageJapanese
                                                               : GT::CTextCodeTable::PageEnglish);
    }
    ~StLanguage()
    {
        mOld ? ::setenv("LANGUAGE", mOld->c_str(), 1) : ::unsetenv("LANGUAGE");
        TextCodeTable()->SetPage(mPage);
    }

private:
    std::optional<std::string> mOld;
    GT::CTextCodeTable::EPage mPage = GT::CTextCodeTable::PageEnglish;
};
