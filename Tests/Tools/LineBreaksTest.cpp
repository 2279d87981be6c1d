// What the manuals keep on one line: a number with its unit, in both languages, and nothing that
// only looks like one; and a run too wide for a line set apart on lines that hold nothing else.

#include "Tools/Manual/LineBreaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Draw::STextRun;

// The texts of the unbroken runs, those that follow one another joined as one.
std::vector<std::string> Unbroken(const std::vector<STextRun>& runs)
{
    std::vector<std::string> kept;
    bool joining = false;
    for (const STextRun& run : runs) {
        if (run.unbroken && joining)
            kept.back() += run.text;
        else if (run.unbroken)
            kept.push_back(run.text);
        joining = run.unbroken;
    }
    return kept;
}

std::string Text(const std::vector<STextRun>& runs)
{
    std::string text;
    for (const STextRun& run : runs)
        text += run.text;
    return text;
}

TEST(LineBreaks, ANumberStaysWithItsUnit)
{
    struct Case {
        std::vector<STextRun> runs;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{{"a 48 kHz or 22.05 kHz sample"}}, {"48 kHz", "22.05 kHz"}},
        {{{"at exactly "}, {"44.1 kHz", true}, {" (44,100 samples a second)"}}, {"44.1 kHz"}},
        {{{"tempo to 120.0 BPM, 0.1 BPM a notch"}}, {"120.0 BPM", "0.1 BPM"}},
        {{{"at least "}, {"0.1 second", true}, {" long, about "}, {"13 seconds", true}}, {"0.1 second", "13 seconds"}},
        {{{"8 or 16 bits, some write 24-bit sound, at most 2 MB, 5 ms, 3 dB, 50 %"}},
         {"16 bits", "24-bit", "2 MB", "5 ms", "3 dB", "50 %"}},
        // Bold that starts on the number still keeps it to its unit.
        {{{"lasts "}, {"13", true}, {" s at most"}}, {"13 s"}},
        {{{"合計約 "}, {"13 秒", true}, {"まで。1 秒に 44,100 サンプル、8 ビットまたは 16 ビット、0.1秒以上"}},
         {"13 秒", "1 秒", "8 ビット", "16 ビット", "0.1秒"}},
        // English counts, names, and words that only start like a unit.
        {{{"100 patterns, 5 steps, 999 bars, 4,999 drum notes, P314 steps, S1 to S5"}}, {}},
        // Japanese counts stay with their counters, with a space or without, bold or not.
        {{{"5 個のドラムキット、同時に 8 音まで、ステップ 1 つだけ、2 回押し、999 小節以下、1～8 拍、2 分音符、"
           "3 連、8 文字まで、1 行、10 ステップ、1 ノッチで、3つ"}},
         {"5 個", "8 音", "1 つ", "2 回", "999 小節", "8 拍", "2 分音符", "3 連", "8 文字", "1 行", "10 ステップ",
          "1 ノッチ", "3つ"}},
        {{{"同時に "}, {"8", true}, {" 音まで"}}, {"8 音"}},
        // A number before a particle, a time signature, a name.
        {{{"ステップ 10 のノート、4/4 拍子、P314 の"}}, {}},
        {{{"2 sections, 3 hzz, 7 steps"}}, {}},
        // Code is a reader's to copy as it stands, not a quantity.
        {{{"convert with "}, {"sox drum.wav -r 44100 -b 16 drum-44k.wav", false, true}, {" at 44 kHz"}}, {"44 kHz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.runs));
        const std::vector<STextRun> kept = KeepNumbersWithUnits(c.runs);
        EXPECT_EQ(Unbroken(kept), c.kept);
        EXPECT_EQ(Text(kept), Text(c.runs)) << "the text stays as it was";
        for (const STextRun& run : kept)
            EXPECT_FALSE(run.code && run.unbroken) << run.text;
        // Each piece keeps the style of the text it came from.
        for (const STextRun& run : kept) {
            if (run.text == "13" || run.text == "44.1 kHz" || run.text == "13 秒" || run.text == "8") {
                EXPECT_TRUE(run.bold) << run.text;
            }
        }
    }
}

TEST(LineBreaks, ARunSetApartHasItsLinesToItselfAndTheSpacesWhereTheLinesBreakGo)
{
    const STextRun code{"COMMAND", false, true};
    struct Case {
        const char* what;
        std::vector<STextRun> runs;
        std::size_t at;
        std::string text;
    };
    // The marks around it stay on the lines before and after: copied with it, a full stop or a
    // bracket would be part of the command.
    const Case cases[] = {
        {"between sentences", {{"It does it in one line: "}, code, {". Then write."}}, 1,
         "It does it in one line:\nCOMMAND\n. Then write."},
        {"ending the paragraph", {{"It does it in one line: "}, code, {"."}}, 1, "It does it in one line:\nCOMMAND\n."},
        {"in brackets", {{"first ("}, code, {"), then"}}, 1, "first (\nCOMMAND\n), then"},
        {"in Japanese", {{"1 行でできます：「"}, code, {"」。変換後に書き込みます。"}}, 1,
         "1 行でできます：「\nCOMMAND\n」。変換後に書き込みます。"},
        {"alone", {code}, 0, "COMMAND"},
        {"at the start and end", {{"  "}, code, {"  "}}, 1, "  COMMAND  "},
        {"between other runs", {{"Run "}, {"this", true}, {" "}, code, {" "}, {"now", true}}, 3,
         "Run this\nCOMMAND\nnow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<STextRun> runs = c.runs;
        SetApart(runs, c.at);
        EXPECT_EQ(Text(runs), c.text);
        // The run itself stays as it was, and each line break is a plain run of its own, which
        // nothing kept together holds.
        EXPECT_EQ(std::count(runs.begin(), runs.end(), code), 1);
        for (const STextRun& run : runs) {
            if (run.text.find('\n') != std::string::npos) {
                EXPECT_EQ(run, STextRun{"\n"});
            }
        }
        // Bold text cut at a break keeps its bold.
        for (const STextRun& run : runs) {
            if (run.text == "this" || run.text == "now") {
                EXPECT_TRUE(run.bold);
            }
        }
    }
}

}  // namespace
