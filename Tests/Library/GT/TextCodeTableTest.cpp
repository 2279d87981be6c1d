/*
 * Checks CTextCodeTable, which maps codes to texts on an English and a Japanese page and looks
 * codes up on a current page unless a page is named. It also checks that the process-wide
 * TextCodeTable accessor returns one object every time, and that the TRACE and MONOUT macros
 * accept any arguments and print nothing.
 */
#include "Library/GT/Com/TextCodeTable.h"
#include "Library/GT/Com/Trace.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>

namespace {

using GT::CTextCodeTable;

TEST(TextCodeTableTest, LooksUpOnlyTheCurrentPage) {
    CTextCodeTable table;
    // A new table starts on the English page.
    EXPECT_EQ(table.GetPage(), CTextCodeTable::PageEnglish);
    table.Add(CTextCodeTable::PageEnglish, 9, "Manual/E.pdf");
    table.Add(CTextCodeTable::PageJapanese, 9, "Manual/J.pdf");
    table.Add(CTextCodeTable::PageEnglish, 12, "Quit?");

    EXPECT_EQ(table.ToText(9), "Manual/E.pdf");
    EXPECT_TRUE(table.SetPage(CTextCodeTable::PageJapanese));
    EXPECT_EQ(table.ToText(9), "Manual/J.pdf");
    EXPECT_EQ(table.ToText(12), ""); // never falls back to the other page
    EXPECT_EQ(table.ToText(CTextCodeTable::PageEnglish, 12), "Quit?");
    EXPECT_EQ(table.ToText(CTextCodeTable::PageJapanese, 40), "");

    // Adding a code that is already on the page replaces its text.
    table.Add(CTextCodeTable::PageJapanese, 9, "second");
    EXPECT_EQ(table.ToText(9), "second");
    table.Remove(CTextCodeTable::PageJapanese, 9);
    // A second Remove of the same code does nothing and raises no error.
    table.Remove(CTextCodeTable::PageJapanese, 9);
    EXPECT_EQ(table.ToText(9), "");

    // Initialize empties both pages but keeps the current page.
    table.Initialize();
    EXPECT_EQ(table.GetPage(), CTextCodeTable::PageJapanese);
    EXPECT_EQ(table.ToText(CTextCodeTable::PageEnglish, 12), "");
}

TEST(TextCodeTableTest, UnknownPagesAreRefused) {
    CTextCodeTable table;
    table.Add(CTextCodeTable::PageEnglish, 1, "one");
    // A value outside the two pages, such as 2 or -1, is refused by SetPage and Add and leaves the
    // current page as it was. Remove with such a page does nothing, and ToText gives an empty
    // text.
    const auto bad = static_cast<CTextCodeTable::EPage>(2);
    EXPECT_FALSE(table.SetPage(bad));
    EXPECT_FALSE(table.SetPage(static_cast<CTextCodeTable::EPage>(-1)));
    EXPECT_EQ(table.GetPage(), CTextCodeTable::PageEnglish);
    EXPECT_EQ(table.ToText(1), "one");

    EXPECT_FALSE(table.Add(bad, 1, "x"));
    table.Remove(bad, 1);
    EXPECT_EQ(table.ToText(bad, 1), "");
}

// Equivalence asks only that every English code also has a Japanese entry. An empty Japanese text
// counts as an entry, and extra Japanese codes do no harm, so an empty table is equivalent.
TEST(TextCodeTableTest, PagesAreEquivalentWhenJapaneseCoversEnglish) {
    CTextCodeTable table;
    EXPECT_TRUE(table.ArePagesEquivalent());
    table.Add(CTextCodeTable::PageJapanese, 5, "extra");
    EXPECT_TRUE(table.ArePagesEquivalent());
    table.Add(CTextCodeTable::PageEnglish, 6, "six");
    EXPECT_FALSE(table.ArePagesEquivalent());
    table.Add(CTextCodeTable::PageJapanese, 6, "");
    EXPECT_TRUE(table.ArePagesEquivalent());
}

TEST(TextCodeTableTest, ProcessWideTableIsOneObject) {
    CTextCodeTable* table = TextCodeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, TextCodeTable());
}

TEST(TextCodeTableTest, TraceCallsTakeAnyArgumentsAndPrintNothing) {
    const std::string text = "x";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TRACE("!!! ch=%d channelLevels.size()=%d \n", 1, 2);
    TRACE("  [%f, %f) \n", 0.5, 1.5);
    MONOUT("%s\n", text.c_str());
    TRACE();
    // The flushes push out anything still buffered before the captures are read, so buffered
    // output cannot hide.
    std::fflush(stdout);
    std::fflush(stderr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
