// What the sections of the main window show of the working copies, on the plain fixture card
// ("ANOTHER" current, its first arrangement on the first preset kit, all of whose pads sound; of
// the song's first kit only CRASH and KICK sound, of its second CRASH and SNARE): the pads after
// a kit is chosen by its bank or from its list look as a press on a pad makes them look, and the
// pattern cleared under the grid shows EDIT and "---" as the arrangement cleared does, and is
// asked for before a bank change replaces it. Pictures are compared pixel for pixel.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace EndToEnd;

// The two Clear buttons.
inline constexpr SPoint kPatternClear{603, 385};
inline constexpr SPoint kArrangeClear{603, 637};
// The KICK pad, which stands for the current note at start (36).
inline constexpr SPoint kKickPad{927, 300};

struct SArea {
    int x, y, width, height;
};
// The twelve pads with their labels; a section's Bank combo, and its "No." label and number.
inline constexpr SArea kPads{870, 110, 400, 260};
inline constexpr SArea kPatternBank{56, 84, 86, 20};
inline constexpr SArea kPatternNumber{376, 84, 62, 20};
inline constexpr SArea kArrangeBank{56, 444, 86, 20};
inline constexpr SArea kArrangeNumber{376, 444, 62, 20};
inline constexpr SArea kGrid{16, 112, 828, 238};

class SectionDisplayTest : public CEndToEndTest {
protected:
    // A part of the main panel in a picture of the main window, as a picture of its own.
    fs::path Crop(const std::string& main, const fs::path& shot, SArea area, const std::string& name)
    {
        const fs::path png = mProgram->Root() / (name + ".png");
        std::string output;
        EXPECT_EQ(RunCommand("convert " + Quoted(shot.string()) + " -crop " + std::to_string(area.width) + "x" +
                                 std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
                                 std::to_string(area.y + ContentTop(main)) + " +repage " + Quoted(png.string()),
                             &output),
                  0)
            << output;
        return png;
    }
    long Differing(const fs::path& a, const fs::path& b)
    {
        return ProgramRun::DifferingPixels(a, b, "0%", mProgram->Root() / "diff.png");
    }
    // An alert's OK (left) or Cancel (right) button.
    void Answer(const std::string& alert, bool ok)
    {
        const SGeometry g = WindowGeometry(alert);
        ClickPanel(alert, {ok ? g.width / 4 : g.width * 3 / 4, g.height - 19});
        ASSERT_TRUE(WaitUntil([&] { return IsGone(alert); })) << "the alert closes";
    }
    fs::path Pads(const std::string& main, const std::string& name)
    {
        return Crop(main, SettledShot(main, name), kPads, name + "-pads");
    }
};

TEST_F(SectionDisplayTest, ThePadsOfAKitChosenLookAsAPressMakesThemLook)
{
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    const fs::path preset = Pads(main, "preset-kit");

    // The song's first kit through the kit's Bank, then its second from the kit list.
    struct SChoice {
        const char* mWhat;
        SPoint mArrow;
        int mRows;
        int mRow;
    };
    const SChoice choices[] = {{"SONG in the kit's Bank", kKitBankArrow, 2, 1},
                               {"the song's second kit in the kit list", kKitArrow, 5, 1}};
    fs::path before = preset;
    for (const SChoice& choice : choices) {
        SCOPED_TRACE(choice.mWhat);
        const std::string name = std::string("kit-") + std::to_string(&choice - choices);
        ChooseFromMenu(main, choice.mArrow, choice.mRows, choice.mRow);
        const fs::path chosen = Pads(main, name);
        ClickMain(main, kKickPad);
        const fs::path pressed = Pads(main, name + "-pressed");
        EXPECT_EQ(Differing(chosen, pressed), 0)
            << "the pads as a press on KICK shows them: " << chosen << " " << pressed;
        EXPECT_GT(Differing(before, pressed), 0) << "the kit chosen sounds other pads than the one before";
        before = pressed;
    }
    // Choosing a kit changed the arrangement's: the quit asks.
    Quit(*mProgram, main, mPid);
}

TEST_F(SectionDisplayTest, APatternClearedShowsEditAndABankChangeAsksBeforeItGoes)
{
    const std::string main = StartConnected();
    ASSERT_FALSE(main.empty()) << "the main window, connected; windows: " << WindowList();
    const fs::path start = SettledShot(main, "start");
    const fs::path bankBefore = Crop(main, start, kPatternBank, "pattern-bank-before");

    // Both sections cleared, each question answered OK.
    for (const SPoint clear : {kPatternClear, kArrangeClear}) {
        const std::string question = ClickUntilShown(main, clear, [&] { return WaitForSmallWindow(); });
        ASSERT_FALSE(question.empty()) << "Clear asks; windows: " << WindowList();
        Answer(question, true);
    }
    const fs::path cleared = SettledShot(main, "cleared");
    const fs::path bank = Crop(main, cleared, kPatternBank, "pattern-bank");
    const fs::path grid = Crop(main, cleared, kGrid, "grid-cleared");
    EXPECT_GT(Differing(bankBefore, bank), 0) << "the pattern's Bank no longer reads SONG";
    EXPECT_EQ(Differing(bank, Crop(main, cleared, kArrangeBank, "arrange-bank")), 0)
        << "the pattern's Bank reads EDIT as the arrangement's does";
    EXPECT_EQ(Differing(Crop(main, cleared, kPatternNumber, "pattern-number"),
                        Crop(main, cleared, kArrangeNumber, "arrange-number")),
              0)
        << "the pattern's No. reads --- as the arrangement's does";

    // PRESET in the pattern's Bank asks before the cleared pattern goes; cancelled, it stays.
    ChooseFromMenu(main, kPatternBankArrow, 2, 0);
    const std::string question = WaitForSmallWindow();
    ASSERT_FALSE(question.empty()) << "the Bank change asks first; windows: " << WindowList();
    Answer(question, false);
    const fs::path kept = SettledShot(main, "kept");
    EXPECT_EQ(Differing(bank, Crop(main, kept, kPatternBank, "pattern-bank-kept")), 0) << "the Bank still reads EDIT";
    EXPECT_EQ(Differing(grid, Crop(main, kept, kGrid, "grid-kept")), 0) << "the grid still shows the cleared pattern";

    // The cleared pattern is unwritten work: the quit asks.
    QuitAnsweringTheQuestion(main, mPid);
}

} // namespace
