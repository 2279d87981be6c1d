// The two manuals as the build sets them, read back with poppler's tools: several pages, every
// control of the main window named in the manual's language, every picture of the guide
// embedded, a contents page after the title whose page numbers are the headings' pages, code and
// the title's words never broken inside a word, a command or a number with its unit never split
// across lines (a command too wide for any line set apart on lines of its own), and the same
// bytes from every run of the tool.
// A guide with a slip, or a picture that is not there, stops the tool with the line at fault and
// leaves no manual behind.

#include "Tests/App/ProgramRun.h"
#include "Tests/Support/TestNeeds.h"
#include "Tools/Manual/GuideSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ProgramRun::Quoted;
using ProgramRun::ReadBytes;
using ProgramRun::RunCommand;

// Text with every space and line break taken out: a name the page wraps still matches.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\f')
            squeezed += c;
    return squeezed;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \f");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \f") - first + 1);
}

std::size_t Count(const std::string& text, const std::string& word)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// The words of the guide's code, which a reader types as they stand, that the manual's text holds
// fewer times whole on a line than the guide holds them: broken across lines. (poppler joins a
// line that ends in a hyphen with the next, so a command broken at its hyphen is missing too.)
std::vector<std::string> BrokenCode(const std::vector<SGuideBlock>& blocks, const std::string& text)
{
    const std::vector<std::string> lines = Lines(text);
    std::set<std::string> words;
    std::string guide;
    for (const SGuideBlock& block : blocks) {
        guide += PlainText(block.runs) + "\n";
        for (const Draw::STextRun& run : block.runs) {
            std::istringstream in(run.text);
            for (std::string word; run.code && in >> word;)
                words.insert(word);
        }
    }
    std::vector<std::string> broken;
    for (const std::string& word : words) {
        std::size_t whole = 0;
        for (const std::string& line : lines)
            whole += Count(line, word);
        if (whole < Count(guide, word))
            broken.push_back(word);
    }
    return broken;
}

// The line with every stretch of spaces made one, its ends trimmed: pdftotext -layout pads the
// gaps it finds between words to keep their places on the page.
std::string OneSpaced(const std::string& line)
{
    std::string spaced;
    for (char c : line) {
        if (c == ' ' || c == '\f' || c == '\r') {
            if (!spaced.empty() && spaced.back() != ' ')
                spaced += ' ';
        } else {
            spaced += c;
        }
    }
    if (!spaced.empty() && spaced.back() == ' ')
        spaced.pop_back();
    return spaced;
}

// What a reader copies or reads as one: the guide's code, and each number with its unit or, in
// Japanese, its counter, found here apart from the typesetter's own reading of them.
std::set<std::string> RunsKeptWhole(const std::vector<SGuideBlock>& blocks)
{
    static const std::regex kNumberWithUnit(
        "(^|[^0-9A-Za-z.,_/-])([0-9]+([.,][0-9]+)*( |-)?"
        "(kHz|Hz|BPM|MB|KB|dB|ms|bits?|bytes?|seconds?|s|%|秒|ビット|バイト"
        "|個|つ|回|音|小節|拍|分音符|連|文字|行|ステップ|ノッチ))(?![A-Za-z])");
    std::set<std::string> whole;
    for (const SGuideBlock& block : blocks) {
        std::string prose;
        for (const Draw::STextRun& run : block.runs) {
            if (run.code)
                whole.insert(OneSpaced(run.text));
            prose += run.code ? std::string(1, '\x01') : run.text;
        }
        for (std::sregex_iterator it(prose.begin(), prose.end(), kNumberWithUnit), end; it != end; ++it)
            whole.insert((*it)[2].str());
    }
    return whole;
}

// The runs of `whole` that the manual's text (pdftotext -layout) holds fewer times on one line
// than the guide holds them: split across lines somewhere.
std::vector<std::string> SplitAcrossLines(const std::set<std::string>& whole, const std::vector<SGuideBlock>& blocks,
                                          const std::string& text)
{
    std::string guide;
    for (const SGuideBlock& block : blocks)
        guide += OneSpaced(PlainText(block.runs)) + "\n";
    std::vector<std::string> lines;
    for (const std::string& line : Lines(text))
        lines.push_back(OneSpaced(line));
    std::vector<std::string> split;
    for (const std::string& run : whole) {
        std::size_t onOneLine = 0;
        for (const std::string& line : lines)
            onOneLine += Count(line, run);
        if (onOneLine < Count(guide, run))
            split.push_back(run);
    }
    return split;
}

// The lines that hold one of the guide's code runs with nothing beside it but marks, such as
// "sox drum.wav -r 44100 -b 16 drum-44k.wav." alone on its line: a reader takes the line for the
// command and copies the marks with it.
std::vector<std::string> CodeJoinedByMarks(const std::vector<SGuideBlock>& blocks, const std::string& text)
{
    static const std::string kMarks[] = {
        " ", ".", ",", ";", ":", "!", "?", "(", ")", "[", "]", "\"", "'", "\u201C", "\u201D", "\u2018", "\u2019",
        "…", "。", "、", "「", "」", "『", "』", "（", "）", "：", "；", "！", "？", "，", "．",
    };
    std::set<std::string> code;
    for (const SGuideBlock& block : blocks)
        for (const Draw::STextRun& run : block.runs)
            if (run.code)
                code.insert(OneSpaced(run.text));
    std::vector<std::string> joined;
    for (const std::string& line : Lines(text)) {
        const std::string spaced = OneSpaced(line);
        for (const std::string& run : code) {
            const std::size_t at = spaced.find(run);
            if (at == std::string::npos || spaced == run)
                continue;
            std::string rest = spaced.substr(0, at) + spaced.substr(at + run.size());
            for (bool marks = true; marks && !rest.empty();) {
                marks = false;
                for (const std::string& mark : kMarks) {
                    if (rest.rfind(mark, 0) == 0) {
                        rest.erase(0, mark.size());
                        marks = true;
                        break;
                    }
                }
            }
            if (rest.empty())
                joined.push_back(spaced);
        }
    }
    return joined;
}

// The words set past the right margin of the page, 64 points in from its edge, as pdftotext
// -bbox places them: a run kept whole that the line cannot hold.
std::vector<std::string> PastTheMargin(const fs::path& pdf)
{
    std::string words;
    EXPECT_EQ(RunCommand("pdftotext -bbox -enc UTF-8 " + Quoted(pdf.string()) + " -", &words), 0) << words;
    static const std::regex kWord("<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    constexpr double kRightEdge = 595.276 - 64.0;
    std::vector<std::string> past;
    for (std::sregex_iterator it(words.begin(), words.end(), kWord), end; it != end; ++it)
        if (std::stod((*it)[1].str()) > kRightEdge + 1.0)
            past.push_back((*it)[2].str());
    return past;
}

// The words of the title that no line at the top of the first page holds whole.
std::vector<std::string> BrokenTitle(const std::vector<SGuideBlock>& blocks, const fs::path& pdf)
{
    std::string top;
    EXPECT_EQ(RunCommand("pdftotext -f 1 -l 1 -x 0 -y 0 -W 600 -H 150 -enc UTF-8 " + Quoted(pdf.string()) + " -", &top), 0)
        << top;
    const std::vector<std::string> lines = Lines(top);
    std::vector<std::string> broken;
    std::istringstream words(PlainText(blocks.front().runs));
    for (std::string word; words >> word;)
        if (std::none_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(word) != std::string::npos; }))
            broken.push_back(word);
    return broken;
}

struct SManual {
    const char* language;
    const char* file;
    // What the manual must name: the controls as the main window labels them, and the words the
    // language calls them by.
    std::vector<std::string> names;
};

// The labels on the main window, the same in both languages.
const std::vector<std::string> kControls = {
    "CONNECT", "DISCONNECT", "Read Song", "PATTERN", "ARRANGEMENT", "DRUM KIT", "VOLUME", "Bank", "PRESET",
    "SONG", "EDIT", "No.", "Name", "Time", "Length", "Velocity", "Step", "Import SMF", "Clear", "Write",
    "Drag:", "MEASURE", "TEMPO", "TIME SIG.", "STEP", "Tempo", "BPM", "120", "Zoom", "Note", "Key", "Pan",
    "Load Tone", "Copy Tone", "Unassign", "No Tone", "Preview volume", "CRASH", "RIDE", "OPEN HH", "CLOSED HH",
    "TOM1", "TOM4", "KICK", "SNARE", "STICK", "COWBELL",
};

const SManual kManuals[] = {
    {"en", "QX-410TRRhythmEditorManualE.pdf",
     {"the grid", "velocity", "timeline", "pads", "tempo", "Auditioning", "Writing into a slot",
      "Importing MIDI files", "Importing tones", "44.1 kHz", "8 or 16 bits", "mono or stereo", "0.1 second",
      "13 seconds", "\"SONG KIT 1\" to \"SONG KIT 5\"", "The language", "What the editor does not do",
      "Show all files", "File > Quit", "Help > QX-410TR Rhythm Editor Manual"}},
    {"ja", "QX-410TRRhythmEditorManualJ.pdf",
     {"グリッド", "ベロシティ", "タイムライン", "パッド", "テンポ", "パン", "試聴する", "スロットに書き込む",
      "MIDI ファイルを取り込む", "トーンを取り込む", "44.1 kHz", "8 ビットまたは 16 ビット", "モノラルまたはステレオ",
      "0.1 秒", "13 秒", "「SONG KIT 1」～「SONG KIT 5」", "言語", "このエディターでできないこと",
      "すべてのファイルを表示", "ファイル > 終了", "ヘルプ > QX-410TR Rhythm Editor マニュアル"}},
};

class ManualsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QX_NEED_TOOLS("pdftotext", "pdfinfo", "pdfimages");
        mTemporary = fs::temp_directory_path() / ("qx-manuals-" + std::to_string(::getpid()));
        fs::remove_all(mTemporary);
        fs::create_directories(mTemporary);
    }
    void TearDown() override { fs::remove_all(mTemporary); }

    static fs::path Built(const SManual& manual) { return fs::path(QX_BINARY_DIR) / "Manual" / manual.file; }
    static fs::path Guide(const SManual& manual)
    {
        return fs::path(QX_SOURCE_DIR) / "Manual" / (std::string("guide-") + manual.language + ".md");
    }
    static std::string Tool(const std::string& language, const fs::path& guide, const fs::path& pdf)
    {
        return Quoted(QX_MANUAL_TOOL) + " " + language + " " + Quoted(guide.string()) + " " + Quoted(pdf.string());
    }

    // A guide to typeset, or a manual the build typeset from it.
    struct SGuideCase {
        std::string what;
        const char* language;
        std::string guide;
        fs::path pdf; // none: typeset here from the guide
    };
    // The case's guide read into blocks, and its manual typeset where the build did not.
    void Typeset(const SGuideCase& c, std::vector<SGuideBlock>& blocks, fs::path& pdf)
    {
        SGuideError error;
        ASSERT_TRUE(ReadGuide(c.guide, blocks, error)) << error.line << ": " << error.message;
        pdf = c.pdf;
        if (pdf.empty()) {
            const fs::path guide = mTemporary / "guide.md";
            std::ofstream(guide, std::ios::binary) << c.guide;
            pdf = mTemporary / "manual.pdf";
            std::string output;
            ASSERT_EQ(RunCommand(Tool(c.language, guide, pdf), &output), 0) << output;
        }
    }

    fs::path mTemporary;
};

TEST_F(ManualsTest, EachManualNamesEveryControlInItsLanguageOverSeveralPagesWithThePictures)
{
    for (const SManual& manual : kManuals) {
        SCOPED_TRACE(manual.language);
        std::string output;
        ASSERT_EQ(RunCommand("pdfinfo " + Quoted(Built(manual).string()), &output), 0) << output;
        const std::size_t pages = output.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << output;
        EXPECT_GE(std::atoi(output.c_str() + pages + 6), 10) << output;

        ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 " + Quoted(Built(manual).string()) + " -", &output), 0) << output;
        const std::string text = Squeezed(output);
        std::vector<std::string> names = kControls;
        names.insert(names.end(), manual.names.begin(), manual.names.end());
        for (const std::string& name : names)
            EXPECT_NE(text.find(Squeezed(name)), std::string::npos) << "the manual names " << name;

        // One embedded picture for each picture of the guide.
        std::vector<SGuideBlock> blocks;
        SGuideError error;
        ASSERT_TRUE(ReadGuide(ReadBytes(Guide(manual)), blocks, error)) << error.line << ": " << error.message;
        std::size_t pictures = 0;
        for (const SGuideBlock& block : blocks)
            pictures += block.kind == SGuideBlock::EKind::Picture;
        EXPECT_GE(pictures, 10u);
        ASSERT_EQ(RunCommand("pdfimages -list " + Quoted(Built(manual).string()), &output), 0) << output;
        std::istringstream lines(output);
        std::string line;
        std::size_t images = 0;
        while (std::getline(lines, line))
            images += line.find(" image ") != std::string::npos;
        EXPECT_EQ(images, pictures) << output;
    }
}

TEST_F(ManualsTest, TheContentsFollowTheTitleWithThePageOfEveryHeading)
{
    for (const SManual& manual : kManuals) {
        SCOPED_TRACE(manual.language);
        std::vector<SGuideBlock> blocks;
        SGuideError error;
        ASSERT_TRUE(ReadGuide(ReadBytes(Guide(manual)), blocks, error)) << error.line << ": " << error.message;
        std::string output;
        ASSERT_EQ(RunCommand("pdftotext -layout -f 2 -l 2 -enc UTF-8 " + Quoted(Built(manual).string()) + " -", &output), 0)
            << output;
        const std::vector<std::string> contents = Lines(output);
        ASSERT_FALSE(contents.empty());
        EXPECT_EQ(Trimmed(contents.front()), std::string(manual.language) == "ja" ? "目次" : "Contents")
            << "page 2 is the contents";

        // Each heading in the guide's order, with a page number from the third page on that does
        // not go back, and the heading standing as a line of its own on that page.
        std::size_t line = 1;
        int previous = 3;
        for (const SGuideBlock& block : blocks) {
            if (block.kind != SGuideBlock::EKind::Section && block.kind != SGuideBlock::EKind::Part)
                continue;
            const std::string heading = PlainText(block.runs);
            SCOPED_TRACE(heading);
            while (line < contents.size() && Trimmed(contents[line]).rfind(heading, 0) != 0)
                ++line;
            ASSERT_LT(line, contents.size()) << "the contents name it, in the guide's order:\n" << output;
            const std::string entry = Trimmed(contents[line++]);
            const int page = std::atoi(entry.c_str() + entry.find_last_of(' ') + 1);
            EXPECT_GE(page, previous) << entry;
            previous = page;
            std::string text;
            ASSERT_EQ(RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " -enc UTF-8 " +
                                     Quoted(Built(manual).string()) + " -",
                                 &text),
                      0)
                << text;
            const std::vector<std::string> lines = Lines(text);
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return Trimmed(l) == heading; }))
                << "on page " << page << ":\n" << text;
        }
    }
}

// A command broken at its hyphen reads as another and is copied without the hyphen; a title
// broken inside a word reads as two. The built manuals, and a text made so that its code falls
// across the ends of lines.
TEST_F(ManualsTest, CodeAndTheTitleAreNeverBrokenInsideAWord)
{
    std::vector<SGuideCase> cases;
    for (const SManual& manual : kManuals)
        cases.push_back({manual.file, manual.language, ReadBytes(Guide(manual)), Built(manual)});
    // Code at every offset from the start of a line, in both languages, in paragraphs that each
    // fit on a page.
    std::string english = "# QX-410TR Rhythm Editor Manual\n\n## Code\n";
    std::string japanese = "# QX-410TR Rhythm Editor マニュアル\n\n## コード\n";
    for (int i = 1; i <= 40; ++i) {
        english += "\n" + std::string(static_cast<std::size_t>(i), 'a');
        japanese += "\n" + std::string(static_cast<std::size_t>(i), 'x');
        for (int k = 0; k < 4; ++k) {
            english += " `./run-editor.sh` and `LANGUAGE=ja ./run-editor.sh`";
            japanese += "で `./run-editor.sh` を実行し、`sox drum.wav -r 44100 -b 16 drum-44k.wav` で変換します。";
        }
        english += "\n";
        japanese += "\n";
    }
    cases.push_back({"code everywhere", "en", english, {}});
    cases.push_back({"code everywhere, in Japanese", "ja", japanese, {}});
    for (const SGuideCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SGuideBlock> blocks;
        fs::path pdf;
        ASSERT_NO_FATAL_FAILURE(Typeset(c, blocks, pdf));
        std::string output;
        ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 " + Quoted(pdf.string()) + " -", &output), 0) << output;
        EXPECT_EQ(BrokenCode(blocks, output), std::vector<std::string>()) << output;
        EXPECT_EQ(BrokenTitle(blocks, pdf), std::vector<std::string>());
    }
}

// A command broken at a space runs as two when a reader copies it; "22.05" at a line's end reads
// as a bare number, and "5" there with "個のドラムキット" at the next line's start as no count.
// The built manuals, and texts made so that each such run falls across the end of a line
// somewhere: what does not fit at the end of a line moves whole to the next. Nor does a command
// stand on a line with nothing but the sentence's marks, which a reader would copy with it.
TEST_F(ManualsTest, ACommandOrANumberWithItsUnitIsNeverSplitAcrossLines)
{
    std::vector<SGuideCase> cases;
    for (const SManual& manual : kManuals)
        cases.push_back({manual.file, manual.language, ReadBytes(Guide(manual)), Built(manual)});
    std::string english = "# QX-410TR Rhythm Editor Manual\n\n## Runs\n";
    std::string japanese = "# QX-410TR Rhythm Editor マニュアル\n\n## ラン\n";
    for (int i = 1; i <= 40; ++i) {
        const std::string filler(static_cast<std::size_t>(i), i % 2 ? 'a' : 'x');
        english += "\n" + filler;
        japanese += "\n" + filler;
        for (int k = 0; k < 3; ++k) {
            english += " converts `sox drum.wav -r 44100 -b 16 drum-44k.wav` from 48 kHz or 22.05 kHz to 44.1 kHz"
                       " and 16 bits, **13 seconds** at most, at 120.0 BPM, 24-bit.";
            japanese += "は `sox drum.wav -r 44100 -b 16 drum-44k.wav` で 48 kHz や 22.05 kHz から 44.1 kHz、16 ビット"
                        "に変換し、約 **13 秒**まで、0.1秒以上、120.0 BPM です。";
        }
        english += "\n";
        japanese += "\n";
    }
    // Counts, after one more full-width character each time, so that every one of them falls
    // across the end of a line: a command kept whole would start each paragraph's later lines in
    // the same place.
    for (int i = 0; i <= 46; ++i) {
        japanese += "\n";
        for (int k = 0; k < i; ++k)
            japanese += "あ";
        japanese += "5 個のドラムキットで同時に 8 音まで、ステップ 1 つを 2 回押し、999 小節、1～8 拍、2 分音符、"
                    "3 連、8 文字、1 行、10 ステップ、1 ノッチです。\n";
    }
    cases.push_back({"runs everywhere", "en", english, {}});
    cases.push_back({"runs everywhere, in Japanese", "ja", japanese, {}});
    for (const SGuideCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SGuideBlock> blocks;
        fs::path pdf;
        ASSERT_NO_FATAL_FAILURE(Typeset(c, blocks, pdf));
        std::string output;
        const std::set<std::string> whole = RunsKeptWhole(blocks);
        for (const char* run : {"sox drum.wav -r 44100 -b 16 drum-44k.wav", "22.05 kHz", "48 kHz"})
            EXPECT_EQ(whole.count(run), 1u) << run;
        if (std::string(c.language) == "ja") {
            for (const char* run : {"5 個", "8 音"})
                EXPECT_EQ(whole.count(run), 1u) << run;
        }
        ASSERT_EQ(RunCommand("pdftotext -layout -enc UTF-8 " + Quoted(pdf.string()) + " -", &output), 0) << output;
        EXPECT_EQ(SplitAcrossLines(whole, blocks, output), std::vector<std::string>()) << output;
        EXPECT_EQ(CodeJoinedByMarks(blocks, output), std::vector<std::string>());
        EXPECT_EQ(PastTheMargin(pdf), std::vector<std::string>());
    }
}

// A command too wide for any line cannot be kept to one: it is set apart on lines of its own,
// broken only at its spaces, the text before it ending its line and the text after it starting
// the next. The marks around it stay on those lines: a reader copies the command's lines, and a
// full stop or a bracket copied with it would be part of the command.
TEST_F(ManualsTest, ACommandTooWideForALineIsSetApartOnLinesOfItsOwn)
{
    std::string command = "sox";
    for (int i = 1; i <= 16; ++i)
        command += " in-" + std::to_string(100 + i) + ".wav";
    command += " -r 44100 -b 16 out.wav";
    struct SPlace {
        std::string before; // the end of the line before the command
        std::string after;  // the line after it
    };
    struct Case {
        const char* language;
        std::string guide;
        std::vector<SPlace> places; // in the guide's order
    };
    const Case cases[] = {
        {"en",
         "# Manual\n\n## Tones\n\nTo convert many samples at once, one line does it: `" + command +
             "`. Then load the tones.\n\n- In a list item (`" + command + "`), the same.\n\nAt a paragraph's end: `" +
             command + "`.\n",
         {{"one line does it:", ". Then load the tones."}, {"In a list item (", "), the same."},
          {"At a paragraph's end:", "."}}},
        {"ja",
         "# マニュアル\n\n## トーン\n\nまとめて変換するには、1 行でできます：`" + command +
             "`。そのあとトーンを読み込みます。\n\n- リストの中でも（`" + command + "`）、同じです。\n\n段落の終わりでも：「`" +
             command + "`」。\n",
         {{"1 行でできます：", "。そのあとトーンを読み込みます。"}, {"リストの中でも（", "）、同じです。"},
          {"段落の終わりでも：「", "」。"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const fs::path guide = mTemporary / "guide.md";
        std::ofstream(guide, std::ios::binary) << c.guide;
        const fs::path pdf = mTemporary / "manual.pdf";
        std::string output;
        ASSERT_EQ(RunCommand(Tool(c.language, guide, pdf), &output), 0) << output;
        ASSERT_EQ(RunCommand("pdftotext -layout -enc UTF-8 " + Quoted(pdf.string()) + " -", &output), 0) << output;
        std::vector<std::string> lines;
        for (const std::string& line : Lines(output))
            lines.push_back(OneSpaced(line));

        auto first = lines.begin();
        for (const SPlace& place : c.places) {
            SCOPED_TRACE(place.after);
            // The command: from the line that starts with it to the one that ends it.
            first = std::find_if(first, lines.end(),
                                 [](const std::string& line) { return line.rfind("sox in-101.wav", 0) == 0; });
            ASSERT_NE(first, lines.end()) << "a line starts with the command:\n" << output;
            ASSERT_NE(first, lines.begin());
            const std::string& previous = *(first - 1);
            EXPECT_EQ(previous.substr(previous.size() - std::min(previous.size(), place.before.size())), place.before)
                << output;
            std::string set;
            auto line = first;
            for (; line != lines.end(); ++line) {
                set += (set.empty() ? "" : " ") + *line;
                if (set.size() >= command.size())
                    break;
            }
            ASSERT_NE(line, lines.end()) << output;
            EXPECT_GT(line - first, 0) << "over more than one line, broken at its spaces";
            EXPECT_EQ(set, command) << "nothing else on its lines";
            ASSERT_NE(line + 1, lines.end());
            EXPECT_EQ(line[1], place.after);
            first = line + 1;
        }

        // No word of it broken, and nothing past the margin.
        std::vector<SGuideBlock> blocks;
        SGuideError error;
        ASSERT_TRUE(ReadGuide(c.guide, blocks, error)) << error.line << ": " << error.message;
        ASSERT_EQ(RunCommand("pdftotext -enc UTF-8 " + Quoted(pdf.string()) + " -", &output), 0) << output;
        EXPECT_EQ(BrokenCode(blocks, output), std::vector<std::string>()) << output;
        EXPECT_EQ(PastTheMargin(pdf), std::vector<std::string>());
    }
}

TEST_F(ManualsTest, EveryRunOfTheToolMakesTheSameBytesAsTheBuild)
{
    for (const SManual& manual : kManuals) {
        SCOPED_TRACE(manual.language);
        const std::string built = ReadBytes(Built(manual));
        ASSERT_FALSE(built.empty());
        for (int run = 0; run < 2; ++run) {
            const fs::path pdf = mTemporary / (std::to_string(run) + manual.file);
            std::string output;
            ASSERT_EQ(RunCommand(Tool(manual.language, Guide(manual), pdf), &output), 0) << output;
            EXPECT_TRUE(ReadBytes(pdf) == built) << "run " << run << " differs from the build's manual";
        }
    }
}

TEST_F(ManualsTest, AGuideWithASlipOrAMissingPictureStopsTheToolWithItsLine)
{
    struct Case {
        const char* what;
        std::string guide;
        std::string said;
    };
    const Case cases[] = {
        {"a slip", "# Title\n\nText\n#### Too deep\n", "guide.md:4: "},
        {"a picture that is not there", "# Title\n\n![Caption](missing.png)\n", "guide.md:3: "},
        {"a crop outside the picture", "# Title\n\n![C](screen.png \"crop 400 0 100 10\")\n", "guide.md:3: "},
    };
    // A picture of 440 x 380 pixels beside the guide.
    fs::copy_file(fs::path(QX_FIXTURES_DIR) / "Screens" / "readSong-en.png", mTemporary / "screen.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path guide = mTemporary / "guide.md";
        std::ofstream(guide, std::ios::binary) << c.guide;
        const fs::path pdf = mTemporary / "manual.pdf";
        std::string output;
        EXPECT_NE(RunCommand(Tool("en", guide, pdf), &output), 0);
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_FALSE(fs::exists(pdf));
        EXPECT_FALSE(fs::exists(pdf.string() + ".part"));
    }
}

}  // namespace
