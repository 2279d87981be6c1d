// The message table, the catalogue it fills, and the three ways the editor shows a message.

#include "EditorTestSupport.h"

#include <iconv.h>

using namespace EditorTest;

TEST(TextCode, TableFillsBothPages)
{
    // The table holds 38 entries, so index 38 lies one past the end and -1 before the start; both
    // give null rather than an entry.
    ASSERT_EQ(QXE::GetTextCodeCount(), 38);
    EXPECT_EQ(QXE::TextCode(38), nullptr);
    EXPECT_EQ(QXE::TextCode(-1), nullptr);
    EXPECT_EQ(QXE::TextCode(37)->mCode, 9); // the smallest code sits last
    // The catalogue is filled from the table before its pointer is taken, since both pages are
    // read from it below.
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
    // Each case checks one code's text on one page; the Japanese cases compare raw Shift_JIS
    // bytes, so any change to those bytes or to their encoding fails here.
    for (const Case& c : cases) {
        EXPECT_EQ(table.ToText(c.mPage, c.mCode), c.mText) << c.mCode;
    }
    // Every code the table holds must have a non-empty Japanese text, so the Japanese page never
    // shows an empty message.
    for (long i = 0; i < QXE::GetTextCodeCount(); ++i) {
        EXPECT_FALSE(table.ToText(GT::CTextCodeTable::PageJapanese, QXE::TextCode(i)->mCode).empty()) << i;
    }
}

namespace {

// The Shift_JIS bytes as UTF-8, read as the program's converter reads them (code page 932); empty
// where a byte starts no character, as a mistyped escape does.
std::string Decoded(const std::string& sjis)
{
    // iconv_open returns (iconv_t)-1 where the system has no CP932 converter; the test then fails
    // outright instead of reporting every text as undecodable.
    const iconv_t converter = ::iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "no CP932 converter";
        return {};
    }
    std::string in = sjis;
    // A Shift_JIS character of one or two bytes becomes at most three UTF-8 bytes, so three times
    // the input plus one is room enough: a 4-byte input gets 13 bytes.
    std::string out(sjis.size() * 3 + 1, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    // The conversion counts as whole only if iconv reports no error and has consumed every input
    // byte; a lone trailing lead byte leaves inLeft at 1, and the result is empty.
    const bool whole = ::iconv(converter, &from, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
    ::iconv_close(converter);
    // out.size() - outLeft is the count of bytes written: two two-byte characters give 13 - 7 = 6
    // bytes.
    return whole ? out.substr(0, out.size() - outLeft) : std::string();
}

} // namespace

// Every Japanese text is whole Shift_JIS, and the messages of a damaged card say in Japanese what
// their English texts say.
TEST(TextCode, JapaneseTextsDecode)
{
    // Every entry must decode; the failure names the message code, not the index.
    for (long i = 0; i < QXE::GetTextCodeCount(); ++i) {
        EXPECT_FALSE(Decoded(QXE::TextCode(i)->mJapanese).empty()) << QXE::TextCode(i)->mCode;
    }
    Domain().InitializeTextCodeTable();
    struct Case {
        int mCode;
        const char* mEnglish;
        const char* mJapanese; // UTF-8
    };
    const Case cases[] = {
        {45,
         "The file could not be saved.\nThe media reported an error while the file was being written, and its file "
         "system may be damaged. Eject the media and check it (with fsck.fat -a, for example), then save again.",
         "ファイルを保存できませんでした。\nファイルの書き込み中に、メディアでエラーが発生しました。メディアのファイル・"
         "システムが壊れている可能性があります。メディアを取り出し、ディスクの検査（fsck.fat -a など）をしてから、"
         "もう一度保存してください。"},
        {46,
         "The file could not be saved, and nothing in the song was changed.\nThe song's folder holds a file "
         "that an earlier save left when it was interrupted (the media was removed, the editor was stopped, "
         "or the computer crashed or lost power), and that may be on the same space as a song file. Eject the "
         "media and check it (with fsck.fat -a, for example), then save again. If the editor names the same "
         "file again after the check, delete that file from the song's folder, then save again: after the "
         "check, nothing is lost by deleting it.",
         "ファイルを保存できませんでした。ソングの内容は何も変更されていません。\nソングのフォルダーに、"
         "以前の保存が中断されたとき（メディアが取り外された、エディターが止まった、コンピューターがクラッシュした、"
         "または電源が切れたとき）に残された、ソングのファイルと同じ領域にある可能性のあるファイルがあります。"
         "メディアを取り出し、ディスクの検査（fsck.fat -a など）をしてから、もう一度保存してください。検査の後も"
         "エディターが同じファイルを表示する場合は、そのファイルをソングのフォルダーから削除してから、もう一度保存"
         "してください。検査の後であれば、削除しても何も失われません。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextCodeTable()->ToText(GT::CTextCodeTable::PageEnglish, c.mCode), c.mEnglish) << c.mCode;
        // The Japanese page is compared after decoding to UTF-8, so the expected text can be
        // written readably in the source.
        EXPECT_EQ(Decoded(TextCodeTable()->ToText(GT::CTextCodeTable::PageJapanese, c.mCode)), c.mJapanese) << c.mCode;
    }
}

namespace {

struct Dialogs : ::testing::Test {
    void SetUp() override
    {
        // The editor is built before the catalogue is filled; f.mMonitor is printed to show why a
        // build failed.
        ASSERT_TRUE(f.BuildEditor()) << f.mMonitor;
        Domain().InitializeTextCodeTable();
    }
    CEditorFramework f;
};

} // namespace

TEST_F(Dialogs, OnlyTheFirstErrorOfAnEventIsShownOnTheChosenPage)
{
    // Both errors fall in one event, so only the first, code 28, reaches the dialog.
    QXE::ErrorDialog(28);
    QXE::ErrorDialog(29);
    EXPECT_EQ(f.TakeError(), "Not connected to the QX-410TR.");
    // After the page is switched, the next error comes out in Japanese; the page is set back at
    // the end so that tests after this one see English.
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageJapanese);
    QXE::ErrorDialog(29);
    EXPECT_EQ(f.TakeError(), TextCodeTable()->ToText(GT::CTextCodeTable::PageJapanese, 29));
    TextCodeTable()->SetPage(GT::CTextCodeTable::PageEnglish);
}

TEST_F(Dialogs, AQuestionNotShownIsRefused)
{
    // A prepared answer of 0 for message 10 refuses the question, and that one alert is recorded
    // with its text, type and icon.
    f.mAnswers->mAnswers[10] = 0;
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 0);
    ASSERT_EQ(f.mAnswers->mAlerts.size(), 1u);
    EXPECT_EQ(f.mAnswers->mAlerts[0].mText, "OK to execute?");
    EXPECT_EQ(f.mAnswers->mAlerts[0].mType, CZulTextOut::DialogTypeOkCancel);
    EXPECT_EQ(f.mAnswers->mAlerts[0].mIcon, CZulTextOut::DialogIconCaution);

    // The host already shows an alert: the host would answer 0 without showing anything.
    f.mHost.mAlertOnScreen = true;
    // With an alert already on screen, TextDialog returns 1 and records no new alert, as the
    // unchanged count below shows.
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 1);
    f.mHost.mAlertOnScreen = false;
    EXPECT_EQ(f.mAnswers->mAlerts.size(), 1u);

    // No error output at all.
    f.mZul->SetErrorOut(nullptr);
    // With no error output set, the dialog also returns 1.
    EXPECT_EQ(QXE::TextDialog(CZulTextOut::DialogTypeOkCancel, 10, CZulTextOut::DialogIconCaution), 1);
}

TEST_F(Dialogs, ContextMenuOfMessages)
{
    f.mMenu.mAnswer = 0;
    // Entries are message codes with an enabled flag; the menu shows their English texts joined by
    // commas, no entry is checked, and 0 chooses the first.
    EXPECT_EQ(QXE::PopupMenu({{37, true}, {39, false}}), 0);
    EXPECT_EQ(f.mMenu.mTree, "Delete,Add");
    EXPECT_EQ(f.mMenu.mChecked, -1);
    EXPECT_EQ(f.mMenu.mWhere, GT::CPointT<long>(-1, -1)); // at the mouse
    f.mMenu.mAnswer = -1;
    // A menu closed without a choice answers -1, which is passed through.
    EXPECT_EQ(QXE::PopupMenu({{37, true}, {39, false}}), -1);
    f.mMenu.mAnswer = 7; // a menu that answers nonsense chose nothing
    EXPECT_EQ(QXE::PopupMenu({{37, true}}), -1);
}
