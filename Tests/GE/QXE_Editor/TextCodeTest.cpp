// The message table, the catalogue it fills, and the three ways the editor shows a message.

#include "EditorTestSupport.h"

using namespace EditorTest;

TEST(TextCode, TableFillsBothPages)
{
    ASSERT_EQ(QXE::GetTextCodeCount(), 36);
    EXPECT_EQ(QXE::TextCode(36), nullptr);
    EXPECT_EQ(QXE::TextCode(-1), nullptr);
    EXPECT_EQ(QXE::TextCode(35)->mCode, 9); // the smallest code sits last
    Domain().InitializeTextCodeTable();
    GT::CTextCodeTable& table = *TextCodeTable();
    struct Case {
        GT::CTextCodeTable::EPage mPage;
        int mCode;
        std::string mText;
    };
    const Case cases[] = {
        {GT::CTextCodeTable::PageEnglish, 9, "Manual/QX-410TRRhythmEditorManualE.pdf"},
        {GT::CTextCodeTable::PageEnglish, 29, "Could not connect to the QX-410TR."},
        {GT::CTextCodeTable::PageEnglish, 23,
         "The file could not be saved. \nMake sure that the media is not write protected, and that there is "
         "sufficient free space."},
        // Shift_JIS bytes of the Japanese texts.
        {GT::CTextCodeTable::PageJapanese, 29, "QX-410TR\x82\xC9\x90\xDA\x91\xB1\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
        {GT::CTextCodeTable::PageJapanese, 37, "\x8D\xED\x8F\x9C"},
        {GT::CTextCodeTable::PageJapanese, 9, "Manual/QX-410TRRhythmEditorManualJ.pdf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.ToText(c.mPage, c.mCode), c.mText) << c.mCode;
    }
    for (long i = 0; i < QXE::GetTextCodeCount(); ++i) {
        EXPECT_FALSE(table.ToText(GT::CTextCodeTable::PageJapanese, QXE::TextCode(i)->mCode).empty()) << i;
    }
}

namespace {

struct Dialogs : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(f.BuildEditor()) << f.mMonitor;
        Domain().InitializeTextCodeTable();
    }
    CEditorFramework f;
};

} // namespace

TEST_F(Dialogs, OnlyTheFirstErrorOfAnEventIsShownOnTheChosenPage)
{
    QXE::ErrorDialog(28);
    QXE::ErrorDialog(29);
    EXPECT_EQ(f.TakeError(), "Not connected to the QX-410TR.");
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageJapanese);
    QXE::ErrorDialog(29);
    EXPECT_EQ(f.TakeError(), TextCodeTable()->ToText(GT::CTextCodeTable::PageJapanese, 29));
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageEnglish);
}

TEST_F(Dialogs, AQuestionNotShownIsRefused)
{
    f.mAnswers->mAnswers[10] = 0;
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 0);
    ASSERT_EQ(f.mAnswers->mAlerts.size(), 1u);
    EXPECT_EQ(f.mAnswers->mAlerts[0].mText, "OK to execute?");
    EXPECT_EQ(f.mAnswers->mAlerts[0].mType, CZulTextOut::DialogTypeOkCancel);
    EXPECT_EQ(f.mAnswers->mAlerts[0].mIcon, CZulTextOut::DialogIconCaution);

    // The host already shows an alert: the host would answer 0 without showing anything.
    f.mHost.mAlertOnScreen = true;
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 1);
    f.mHost.mAlertOnScreen = false;
    EXPECT_EQ(f.mAnswers->mAlerts.size(), 1u);

    // No error output at all.
    f.mZul->SetErrorOut(nullptr);
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 1);
}

TEST_F(Dialogs, ContextMenuOfMessages)
{
    f.mMenu.mAnswer = 0;
    EXPECT_EQ(QXE::PopupMenu({{37, true}, {39, false}}), 0);
    EXPECT_EQ(f.mMenu.mTree, "Delete,Add");
    EXPECT_EQ(f.mMenu.mChecked, -1);
    EXPECT_EQ(f.mMenu.mWhere, GT::CPointT<long>(-1, -1)); // at the mouse
    f.mMenu.mAnswer = -1;
    EXPECT_EQ(QXE::PopupMenu({{37, true}, {39, false}}), -1);
    f.mMenu.mAnswer = 7; // a menu that answers nonsense chose nothing
    EXPECT_EQ(QXE::PopupMenu({{37, true}}), -1);
}
