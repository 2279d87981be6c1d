// The arrangement timeline shows where the arrangement is: a line of the play position's colour
// stands in the current item, at its left edge before anything has played, and moves right
// through the item while the arrangement plays. Judged on the window's own pixels.

#include "Tests/EndToEnd/EndToEndSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using namespace EndToEnd;

// The timeline's list area as the script lays it out (the control at 16,474 with its row labels
// 80 wide and its ruler 18 high), and the part of an item's height the line covers.
constexpr int kListLeft = 96;
constexpr int kListRight = 794;
constexpr int kItemTop = 492;
constexpr int kLineBottom = 572;
// A height inside every item free of its texts, frames and row lines.
constexpr int kItemMiddle = kItemTop + 60;
inline constexpr SPoint kArrangePlay{28, 637};
inline constexpr SPoint kArrangeStop{58, 637};
inline constexpr SPoint kTempo{674, 454};

// The line's colour, and the fill of the current item's picture.
constexpr SColor kLine{255, 179, 117};
constexpr SColor kCurrentFill{191, 220, 236};

bool Near(const SColor& a, const SColor& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The timeline's items as a picture shows them, in panel coordinates.
class CItemStrip {
public:
    CItemStrip(const fs::path& shot, int contentTop) : mTop(kItemTop + contentTop)
    {
        const fs::path rgb = shot.parent_path() / (shot.stem().string() + ".rgb");
        Shell("convert " + Quoted(shot.string()) + " -crop " + std::to_string(Width()) + "x" +
              std::to_string(kLineBottom - kItemTop + 1) + "+" + std::to_string(kListLeft) + "+" + std::to_string(mTop) +
              " +repage -depth 8 " + Quoted("RGB:" + rgb.string()));
        mBytes = ReadBytes(rgb);
    }
    bool IsRead() const { return mBytes.size() == static_cast<std::size_t>(3 * Width() * (kLineBottom - kItemTop + 1)); }
    SColor At(int x, int y) const
    {
        const std::size_t at = 3 * (static_cast<std::size_t>(y - kItemTop) * Width() + (x - kListLeft));
        return {static_cast<unsigned char>(mBytes[at]), static_cast<unsigned char>(mBytes[at + 1]),
                static_cast<unsigned char>(mBytes[at + 2])};
    }
    // The columns of which at least half the line's height has its colour (texts and the frames
    // of the editable rows are drawn over it).
    std::vector<int> LineColumns() const
    {
        std::vector<int> columns;
        for (int x = kListLeft; x < kListRight; ++x) {
            int hits = 0;
            for (int y = kItemTop; y <= kLineBottom; ++y)
                hits += Near(At(x, y), kLine, 10);
            if (2 * hits >= kLineBottom - kItemTop + 1)
                columns.push_back(x);
        }
        return columns;
    }

private:
    static int Width() { return kListRight - kListLeft; }
    int mTop;
    std::string mBytes;
};

// One line, and the first column of the current item's fill it stands in.
struct SPlayLine {
    int x = -1;
    int fillLeft = -1;
};

// The one play-position line of a picture and the current item around it; nothing when the
// picture shows no line, or more than one.
std::optional<SPlayLine> PlayLine(const CItemStrip& strip, const std::vector<int>& columns)
{
    if (columns.size() != 1)
        return std::nullopt;
    SPlayLine line;
    line.x = columns.front();
    const auto fill = [&](int x) { return x == line.x || Near(strip.At(x, kItemMiddle), kCurrentFill, 12); };
    // The line may stand on the item's border, a pixel or two left of its fill.
    int start = line.x;
    while (start < line.x + 4 && !fill(start + 1))
        ++start;
    if (!fill(start + 1))
        return std::nullopt;
    line.fillLeft = start + 1;
    while (line.fillLeft > kListLeft && fill(line.fillLeft - 1))
        --line.fillLeft;
    return line;
}

class TimelinePlayPositionTest : public CEndToEndTest {
protected:
    // The play-position line of a picture of the main window; columns: where the line's colour
    // stands, for a failure's message.
    std::optional<SPlayLine> Shot(const std::string& main, const std::string& name, std::vector<int>* columns = nullptr)
    {
        const CItemStrip strip(ShotOfMain(main, name), ContentTop(main));
        EXPECT_TRUE(strip.IsRead()) << name;
        if (!strip.IsRead())
            return std::nullopt;
        const std::vector<int> found = strip.LineColumns();
        if (columns != nullptr)
            *columns = found;
        return PlayLine(strip, found);
    }
};

TEST_F(TimelinePlayPositionTest, TheLineStandsAtTheCurrentItemsLeftAndMovesRightWhileItPlays)
{
    const pid_t pid = StartOnCard();
    ASSERT_GT(pid, 0);
    const std::string main = mProgram->WaitForWindow("^" + MainTitleOnCard() + "$", 90.0);
    ASSERT_FALSE(main.empty()) << "the main window, connected to the card; windows: " << WindowList();
    ParkPointer();

    // The first step made current: before anything played, the line stands at its left edge.
    ClickMain(main, {kListLeft + 8, kItemMiddle});
    std::optional<SPlayLine> line;
    EXPECT_TRUE(WaitUntil([&] { return (line = Shot(main, "current")).has_value(); }, 30.0))
        << "a line of the play position's colour in the current item";
    if (line) {
        EXPECT_LE(line->x, line->fillLeft) << "at the item's left edge";
        EXPECT_GE(line->x, line->fillLeft - 3) << "at the item's left edge";
    }

    // The slowest tempo, so that each step lasts several seconds.
    ClickMain(main, kTempo);
    const std::string box = WaitForEditBox();
    ASSERT_FALSE(box.empty()) << "the tempo's edit box; windows: " << WindowList();
    mProgram->Type(box, "25");
    mProgram->Keys(box, "Return");
    ASSERT_TRUE(WaitUntil([&] {
        return Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " | grep -x " + box).empty();
    })) << "the edit box closes";

    // Played: the line stands inside the playing item, and further right in the next picture
    // of the same item. (A picture takes seconds on a busy machine; a step lasts about ten.)
    ClickMain(main, kArrangePlay);
    std::optional<SPlayLine> before;
    std::optional<SPlayLine> after;
    std::vector<int> columns;
    EXPECT_TRUE(WaitUntil(
        [&] {
            before = after;
            after = Shot(main, "playing", &columns);
            return before && after && after->fillLeft == before->fillLeft && after->x > before->x &&
                   after->x > after->fillLeft;
        },
        60.0))
        << "the line moved right into its item; last seen at " << (after ? after->x : -1) << " after "
        << (before ? before->x : -1) << ", line columns " << columns.size();

    ClickMain(main, kArrangeStop);
    QuitAnsweringTheQuestion(main, pid);
}

} // namespace
