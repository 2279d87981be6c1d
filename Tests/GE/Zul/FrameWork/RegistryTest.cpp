// The text-output registry and the error functions.

#include "ZulTestSupport.h"

#include "GE/Zul/FrameWork/ZulX.h"
#include "Library/GT/Com/TextCodeTable.h"

#include <gtest/gtest.h>

namespace {

// Counts its destruction so ownership faults show as counts, not crashes.
class CCountedOut : public CZulTextOut {
public:
    // Holds a reference to the caller's counter, which must outlive the output.
    explicit CCountedOut(int& deaths) : mDeaths(deaths) {}
    ~CCountedOut() override { ++mDeaths; }

private:
    int& mDeaths;
};

} // namespace

// The registry owns its outputs and destroys one that sits in several slots only once. Trace:
// replacing the error output keeps the shared one alive in the buffered slot, clearing the
// clipboard destroys its output (1), and the registry's end destroys the shared output and the
// second error output (3).
TEST(ZulRegistry, EachOutputIsDestroyedOnce)
{
    int deaths = 0;
    {
        CZulX registry;
        auto* shared = new CCountedOut(deaths);
        registry.SetErrorOut(shared);
        registry.SetBufferedErrorOut(shared);
        registry.SetErrorOut(new CCountedOut(deaths)); // the shared one lives on as buffered output
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(registry.GetBufferedErrorOut(), shared);
        // Installing the output a slot already holds changes nothing.
        registry.SetBufferedErrorOut(shared);
        EXPECT_EQ(deaths, 0);
        registry.SetMonitorOut(shared);
        registry.SetClipboardOut(new CCountedOut(deaths));
        registry.SetClipboardOut(nullptr);
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 3);
}

TEST(ZulRegistry, ErrorFunctionsUseTheCatalogueAndOwnTexts)
{
    CZul& zul = Zul();
    auto* error = new CRecordingOut;
    auto* buffer = new CZulTextOutBuffer;
    zul.SetErrorOut(error);
    zul.SetBufferedErrorOut(buffer);
    GT::CTextCodeTable& table = *TextCodeTable();
    table.Initialize();
    table.Add(GT::CTextCodeTable::PageEnglish, 10, "ten");
    table.Add(GT::CTextCodeTable::PageJapanese, 10, "\x8F\x5C");

    // Code 10 goes to the buffer first, then code 2's built-in text replaces it.
    HandleErrorA(10);
    HandleErrorA(2);
    EXPECT_EQ(buffer->GetText(), "No answer came from the device."); // the later write replaces
    // Flushing moves the buffered text to the error output and empties the buffer; a second flush
    // with nothing buffered leaves the error text as it was.
    FlushErrorA();
    EXPECT_EQ(error->mText, "No answer came from the device.");
    EXPECT_EQ(buffer->GetText(), "");
    FlushErrorA();
    EXPECT_EQ(error->mText, "No answer came from the device.");

    // HandleErrorS shows the catalogue text as a dialog and returns 1 here; with no outputs, at
    // the end, it returns 0.
    EXPECT_EQ(HandleErrorS(10), 1);
    EXPECT_EQ(error->mLastDialog, "ten");
    // After switching to the Japanese page the same code gives that page's text.
    table.SetPage(GT::CTextCodeTable::PageJapanese);
    TextDialog(CZulTextOut::DialogTypeYesNo, 10, CZulTextOut::DialogIconStop);
    EXPECT_EQ(error->mLastDialog, "\x8F\x5C");
    // Every framework code has a text in both languages.
    for (int code : {1, 2, 4, 5, 6}) {
        table.SetPage(GT::CTextCodeTable::PageEnglish);
        const std::string english = ZulMessageText(code);
        table.SetPage(GT::CTextCodeTable::PageJapanese);
        const std::string japanese = ZulMessageText(code);
        EXPECT_FALSE(english.empty()) << code;
        EXPECT_FALSE(japanese.empty()) << code;
        EXPECT_NE(english, japanese) << code;
    }
    table.SetPage(GT::CTextCodeTable::PageEnglish);
    // Code 3 has no English text and gives an empty string.
    EXPECT_EQ(ZulMessageText(3), "");
    // Initialize resets the catalogue so the entries added here do not reach other tests.
    table.Initialize();
    zul.SetErrorOut(nullptr);
    zul.SetBufferedErrorOut(nullptr);
    HandleErrorA(2); // no outputs: nothing happens
    EXPECT_EQ(HandleErrorS(2), 0);
}
