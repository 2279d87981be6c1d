/*
 * Reads the guide's source text line by line into blocks and stops at the first fault, with the
 * line it stands on. Headings and pictures each become a block from their one line. Paragraphs and
 * list items are gathered over several lines in the shared `block`, `gathered` and `open` state:
 * `start` opens a block, `Join` adds lines to it, and `close` turns the gathered text into styled
 * runs with ToRuns and stores the block. `close` must run before any new block starts and at each
 * blank line, or the gathered text of the earlier block would be lost.
 */
#include "Tools/Manual/GuideSource.h"

#include <cctype>
#include <sstream>

namespace {

// Takes each character's length from its lead byte and then checks that every following byte of it
// has the form 10xxxxxx.
bool IsValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // For example, 0xE3 >> 4 is 0xE, so three bytes; a lone continuation byte such as 0x80
        // matches no form and gets 0.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Lead bytes 0xC0 and 0xC1 can only encode ASCII in two bytes, so they are refused; a
        // character cut off by the end of the text fails too.
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    // A text shorter than `start` compares unequal, so "-" alone does not start "- ".
    return text.compare(0, start.size(), start) == 0;
}

// "12. " at the start of a line: the label, or empty.
std::string NumberLabel(const std::string& line)
{
    // For "12. Tempo" there are two digits and ". " follows, so the label is "12."; four digits,
    // or "3." with nothing after it, give no label.
    std::size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    if (digits == 0 || digits > 3 || line.compare(digits, 2, ". ") != 0)
        return std::string();
    return line.substr(0, digits + 1);
}

// Lines of one block run on with a space, except where either side is not ASCII: Japanese
// text has no spaces between words.
void Join(std::string& text, const std::string& more)
{
    // "the" + "next" gives "the next", while two Japanese lines run on with no space between them.
    if (!text.empty() && !more.empty() && static_cast<unsigned char>(text.back()) < 0x80
        && static_cast<unsigned char>(more.front()) < 0x80)
        text += ' ';
    text += more;
}

std::string Trim(const std::string& text)
{
    // Only spaces are trimmed, because tabs are refused before any line gets here.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "**" turns bold on and off, "`" the code face; inside code, text stands as written.
bool ToRuns(const std::string& text, std::vector<Draw::STextRun>& runs, std::string& fault)
{
    // Each toggle flushes the text so far, so every run has one style; "a**b**" gives "a" plain
    // and "b" bold, and empty runs are dropped.
    runs.clear();
    Draw::STextRun current;
    const auto flush = [&] {
        if (!current.text.empty())
            runs.push_back(current);
        current.text.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`') {
            flush();
            current.code = !current.code;
        } else if (!current.code && text.compare(i, 2, "**") == 0) {
            flush();
            current.bold = !current.bold;
            ++i;
        } else {
            current.text += text[i];
        }
    }
    if (current.code) {
        fault = "a ` opens code that no ` closes";
        return false;
    }
    if (current.bold) {
        fault = "a ** opens bold text that no ** closes";
        return false;
    }
    flush();
    return true;
}

// ![Caption](path) or ![Caption](path "crop X Y W H"), the whole line.
bool ReadPicture(const std::string& line, SGuideBlock& block, std::string& fault)
{
    // Set in advance, so every early return gives this message; only a crop or caption fault
    // replaces it.
    fault = "a picture is written ![Caption](path) or ![Caption](path \"crop X Y W H\"), alone on its line";
    const std::size_t close = line.find("](");
    if (close == std::string::npos || line.back() != ')')
        return false;
    // The caller has checked the leading "![", so the caption starts at index 2.
    const std::string caption = line.substr(2, close - 2);
    // From `![Mixer](mixer.png "crop 10 20 300 200")` this drops "](" and the final ")", which
    // leaves `mixer.png "crop 10 20 300 200"`; the quoted part then becomes the crop and
    // "mixer.png" the path.
    std::string target = line.substr(close + 2, line.size() - close - 3);
    std::string crop;
    if (const std::size_t quote = target.find(" \""); quote != std::string::npos) {
        if (target.back() != '"')
            return false;
        crop = target.substr(quote + 2, target.size() - quote - 3);
        target = target.substr(0, quote);
    }
    if (caption.empty() || target.empty() || target.find_first_of(" \"()") != std::string::npos)
        return false;
    if (!crop.empty()) {
        std::istringstream words(crop);
        std::string word;
        long x = -1, y = -1, w = 0, h = 0;
        std::string rest;
        // A word left after the four numbers fails, and the 100000 bound keeps each value within
        // the range of int before the cast.
        if (!(words >> word) || word != "crop" || !(words >> x >> y >> w >> h) || (words >> rest) || x < 0 || y < 0
            || w <= 0 || h <= 0 || x > 100000 || y > 100000 || w > 100000 || h > 100000) {
            fault = "a picture's crop is \"crop X Y W H\": four whole numbers, the size above 0";
            return false;
        }
        block.crop = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    }
    block.kind = SGuideBlock::EKind::Picture;
    block.picture = target;
    return ToRuns(caption, block.runs, fault);
}

}  // namespace

std::string PlainText(const std::vector<Draw::STextRun>& runs)
{
    std::string text;
    for (const Draw::STextRun& run : runs)
        text += run.text;
    return text;
}

bool ReadGuide(const std::string& text, std::vector<SGuideBlock>& blocks, SGuideError& error)
{
    blocks.clear();
    // The block being gathered: its text so far; none while `open` is false.
    SGuideBlock block;
    std::string gathered;
    bool open = false;
    const auto fail = [&error](int line, const std::string& message) {
        error = {line, message};
        return false;
    };
    // Does nothing when no block is open; a fault in the marks is reported at the block's first
    // line, not at the line being read.
    const auto close = [&]() {
        if (!open)
            return true;
        open = false;
        std::string fault;
        if (!ToRuns(gathered, block.runs, fault))
            return fail(block.line, fault);
        blocks.push_back(block);
        return true;
    };
    const auto start = [&](SGuideBlock::EKind kind, int line, const std::string& first) {
        // Cleared, so that a label or crop from the previous block does not carry over.
        block = SGuideBlock();
        block.kind = kind;
        block.line = line;
        gathered = Trim(first);
        open = true;
    };

    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // Lets the text have Windows line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!IsValidUtf8(line))
            return fail(number, "the line is not UTF-8 text");
        if (line.find('\t') != std::string::npos)
            return fail(number, "a tab: indent with spaces");
        if (Trim(line).empty()) {
            if (!close())
                return false;
            continue;
        }
        const bool isItem = open && (block.kind == SGuideBlock::EKind::Bullet || block.kind == SGuideBlock::EKind::Numbered);
        if (line[0] == ' ') {
            // Indented: the current item carries on.
            if (!isItem)
                return fail(number, "an indented line that carries on no list item");
            Join(gathered, Trim(line));
            continue;
        }
        if (line[0] == '#') {
            if (!close())
                return false;
            // The number of '#' signs gives the level; a line of only "#", or "#Title" with no
            // space, fails.
            const std::size_t level = line.find_first_not_of('#');
            if (level == std::string::npos || line[level] != ' ' || Trim(line.substr(level)).empty())
                return fail(number, "a heading is #, ## or ###, a space and its text");
            if (level > 3)
                return fail(number, "headings go down to ### only");
            if (level == 1 && !blocks.empty())
                return fail(number, "the title (#) comes once, first");
            if (level > 1 && blocks.empty())
                return fail(number, "the guide starts with its title (#)");
            start(level == 1 ? SGuideBlock::EKind::Title : level == 2 ? SGuideBlock::EKind::Section : SGuideBlock::EKind::Part,
                  number, line.substr(level));
            // A heading is one line, so it is closed at once and the next line cannot run on into
            // it.
            if (!close())
                return false;
            continue;
        }
        // Only the title may come first; a paragraph, list or picture before it is refused.
        if (blocks.empty() && !open)
            return fail(number, "the guide starts with its title (#)");
        if (StartsWith(line, "![")) {
            if (!close())
                return false;
            SGuideBlock picture;
            picture.line = number;
            std::string fault;
            if (!ReadPicture(line, picture, fault))
                return fail(number, fault);
            blocks.push_back(picture);
            continue;
        }
        if (StartsWith(line, "- ")) {
            if (!close())
                return false;
            start(SGuideBlock::EKind::Bullet, number, line.substr(2));
            continue;
        }
        if (const std::string label = NumberLabel(line); !label.empty()) {
            if (!close())
                return false;
            // "12." is three characters, and skipping one more also drops the space, so the item's
            // text starts after "12. ".
            start(SGuideBlock::EKind::Numbered, number, line.substr(label.size() + 1));
            block.label = label;
            continue;
        }
        if (StartsWith(line, "* ") || StartsWith(line, "+ ") || line[0] == '>' || line[0] == '|' || StartsWith(line, "```"))
            return fail(number, "lists are \"- item\" or \"1. item\"; quotes, tables and code blocks are not used");
        // A line that is not indented also runs on into an open item, as well as into an open
        // paragraph.
        if (open) {
            Join(gathered, Trim(line));
            continue;
        }
        start(SGuideBlock::EKind::Paragraph, number, line);
    }
    if (!close())
        return false;
    if (blocks.empty())
        return fail(number, "the guide is empty");
    return true;
}
