#include "Tools/Manual/LineBreaks.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using Draw::STextRun;

// The units the guides write after a number, the longer of two that start alike first. Those in
// letters end where a word does ("s", not the "s" of "steps"). Japanese counts with counters,
// which no more stand without their number than a unit does ("5 個", "8 音", "1 つ"); English
// counts ("5 kits") are words of their own and may break as usual.
constexpr std::string_view kUnits[] = {
    "seconds", "second", "bytes", "byte", "bits", "bit", "kHz", "MHz", "Hz", "BPM", "bpm", "dB", "ms", "KB", "kB",
    "MB", "GB", "s", "%", "ミリ秒", "秒", "ビット", "バイト",
    "個", "つ", "回", "音", "小節", "拍", "分音符", "連", "文字", "行", "ステップ", "ノッチ",
};

// Between a number and its unit: a space, a no-break space, a hyphen ("24-bit"), or nothing
// ("13秒", which Japanese text may break between).
constexpr std::string_view kJoins[] = {" ", "\u00A0", "-", ""};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A number that starts inside a word or a name ("P314", "drum-44k", "1.2.3") is no quantity.
bool StartsANumber(std::string_view text, std::size_t at)
{
    if (!IsDigit(text[at]))
        return false;
    if (at == 0)
        return true;
    const char before = text[at - 1];
    return !IsDigit(before) && !IsLetter(before) && before != '.' && before != ',' && before != '_' && before != '-'
        && before != '/';
}

// The end of the number at `at`: digits, and "." or "," between digits ("22.05", "44,100").
std::size_t NumberEnd(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size()
           && (IsDigit(text[end])
               || ((text[end] == '.' || text[end] == ',') && end + 1 < text.size() && IsDigit(text[end + 1]))))
        ++end;
    return end;
}

// The end of the unit after the number ending at `at`, or 0 when none follows.
std::size_t UnitEnd(std::string_view text, std::size_t at)
{
    for (std::string_view join : kJoins) {
        if (text.substr(at, join.size()) != join)
            continue;
        const std::size_t unitAt = at + join.size();
        for (std::string_view unit : kUnits) {
            if (text.substr(unitAt, unit.size()) != unit)
                continue;
            const std::size_t end = unitAt + unit.size();
            if (IsLetter(unit.back()) && end < text.size() && IsLetter(text[end]))
                continue;
            return end;
        }
    }
    return 0;
}

// The run that starts at `position` of the runs' text, cutting the run it falls in.
std::size_t CutAt(std::vector<STextRun>& runs, std::size_t position)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t size = runs[i].text.size();
        if (position == start)
            return i;
        if (position < start + size) {
            STextRun tail = runs[i];
            tail.text = runs[i].text.substr(position - start);
            runs[i].text.resize(position - start);
            runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return i + 1;
        }
        start += size;
    }
    return runs.size();
}

// The text from `from` to `to` (spaces) made one line break, a run of its own so that nothing
// kept together holds it.
void BreakLine(std::vector<STextRun>& runs, std::size_t from, std::size_t to)
{
    const std::size_t first = CutAt(runs, from);
    const std::size_t last = CutAt(runs, to);
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(first), runs.begin() + static_cast<std::ptrdiff_t>(last));
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(first), STextRun{"\n"});
}

}  // namespace

std::vector<STextRun> KeepNumbersWithUnits(const std::vector<STextRun>& runs)
{
    // The runs' text, code blanked out so that no number reaches into it.
    std::string text;
    for (const STextRun& run : runs)
        text += run.code ? std::string(run.text.size(), '\0') : run.text;

    std::vector<STextRun> kept = runs;
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (!StartsANumber(text, at))
            continue;
        const std::size_t number = NumberEnd(text, at);
        if (const std::size_t end = UnitEnd(text, number); end != 0) {
            found.emplace_back(at, end);
            at = end - 1;
        } else {
            at = number - 1;
        }
    }
    // From the end, so that cutting a run leaves the places before it where they were.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const std::size_t first = CutAt(kept, it->first);
        const std::size_t last = CutAt(kept, it->second);
        for (std::size_t i = first; i < last; ++i)
            kept[i].unbroken = true;
    }
    return kept;
}

void SetApart(std::vector<STextRun>& runs, std::size_t at)
{
    std::string text;
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i == at)
            start = text.size();
        text += runs[i].text;
    }
    const std::size_t end = start + runs[at].text.size();

    // After it first, so that the places before it stay where they are.
    std::size_t next = end;
    while (next < text.size() && text[next] == ' ')
        ++next;
    if (next < text.size())
        BreakLine(runs, end, next);

    std::size_t previous = start;
    while (previous > 0 && text[previous - 1] == ' ')
        --previous;
    if (previous > 0)
        BreakLine(runs, previous, start);
}
