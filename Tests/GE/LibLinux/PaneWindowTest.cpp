#include "GE/LibLinux/HIToolbox/HeaderView.h"
#include "GE/LibLinux/HIToolbox/MultiScrollerView.h"
#include "GE/LibLinux/HIToolbox/PaneWindow.h"
#include "GE/LibLinux/HIToolbox/TextTableView.h"
#include "Platform/Draw/Image.h"
#include "Platform/Ui/Loop.h"
#include "Platform/Ui/WidgetBuilder.h"
#include "Platform/Ui/WidgetPane.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace UI = Platform::Ui;

TEST(PaneWindow, AHeaderOverATextTableBuildsFromAnInterfaceFile) {
    QX_NEED_DISPLAY();
    ASSERT_TRUE(CPaneWindow::RegisterPaneTypes());
    UI::SetInterfaceFolder(QX_FIXTURES_DIR "/Widgets");
    UI::CWidgetHandle window = UI::CWidgetHandle::Adopt(UI::BuildWindow("Panes", "Table"));
    ASSERT_TRUE(window);
    CPaneWindow panes;
    ASSERT_TRUE(panes.Build(window.Get()));
    auto* header = dynamic_cast<CTextHeaderView*>(panes.FindPaneByID(2));
    auto* table = dynamic_cast<CTextTableView*>(panes.FindPaneByID(3));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(header->GetTable(), table);
    ASSERT_EQ(header->Cols(), 3u);
    EXPECT_EQ(header->GetColWidth(1), 50);
    EXPECT_EQ(header->GetColWidth(2), 80);
    EXPECT_EQ(header->GetColWidth(3), 120);
    EXPECT_EQ(table->GetMaxTextLength(), 8);
    EXPECT_EQ(table->Rows(), 4u);
    // Texts of the header: one per cell, cut to the file's twelve bytes.
    header->SetText({1, 1}, "a rather long title");
    EXPECT_EQ(header->GetText({1, 1}), "a rather lon");
    UI::DestroyWindow(window.Get());

    // A setting out of its range is refused, not taken.
    UI::CWidgetHandle broken = UI::CWidgetHandle::Adopt(UI::BuildWindow("Panes", "Broken"));
    ASSERT_TRUE(broken);
    CPaneWindow refused;
    EXPECT_FALSE(refused.Build(broken.Get()));
    EXPECT_EQ(refused.LastRefusal(), FourCC("asrt"));
    UI::DestroyWindow(broken.Get());
}

// The scrolled header and text table of the interface file, shown on the X server.
struct SScrolledPanes {
    const std::string title = "Pane Scroll Test";
    UI::CWidgetHandle window;
    CPaneWindow panes;
    CMultiScrollerView* scroller = nullptr;
    CTextHeaderView* header = nullptr;
    CTextTableView* table = nullptr;

    SScrolledPanes() {
        EXPECT_TRUE(CPaneWindow::RegisterPaneTypes());
        UI::SetInterfaceFolder(QX_FIXTURES_DIR "/Widgets");
        window = UI::CWidgetHandle::Adopt(UI::BuildWindow("Panes", "Scrolled"));
        EXPECT_TRUE(window && panes.Build(window.Get()));
        scroller = dynamic_cast<CMultiScrollerView*>(panes.FindPaneByID(1));
        header = dynamic_cast<CTextHeaderView*>(panes.FindPaneByID(2));
        table = dynamic_cast<CTextTableView*>(panes.FindPaneByID(3));
        if (!scroller || !header || !table) return;
        const char* titles[] = {"Kick", "Snare", "Hi-Hat"};
        for (TableIndexT c = 1; c <= 3; ++c) header->SetText({1, c}, titles[c - 1]);
        for (TableIndexT r = 1; r <= table->Rows(); ++r)
            for (TableIndexT c = 1; c <= 3; ++c) {
                const std::string text = "R" + std::to_string(r) + "C" + std::to_string(c);
                Str255 p;
                p[0] = static_cast<unsigned char>(text.size());
                std::copy(text.begin(), text.end(), p + 1);
                table->SetCellText({r, c}, p);
            }
        UI::ShowWindow(window.Get());
        double x = 0, y = 0;
        EXPECT_TRUE(WidgetTest::WaitFor([&] { return UI::IsOnScreen(header->GetWidget()) && UI::WindowOrigin(window.Get(), x, y); }));
        WidgetTest::WaitFor([] { return false; }, 1);  // let the first drawing settle
    }
    ~SScrolledPanes() {
        if (window) UI::DestroyWindow(window.Get());
        UI::ProcessPending();
    }
    bool Ready() const { return scroller && header && table; }
};

TEST(PaneWindow, TheHeaderDrawsItsTitlesOverTheTablesTexts) {
    QX_NEED_DISPLAY();
    SScrolledPanes w;
    ASSERT_TRUE(w.Ready());
    EXPECT_EQ(w.header->GetColWidth(1), 50);
    EXPECT_EQ(w.header->GetColWidth(2), 80);
    EXPECT_EQ(w.header->GetColWidth(3), 120);
    Draw::CImage shot;
    ASSERT_TRUE(UI::RenderToImage(w.header->GetWidget(), shot));
    ASSERT_EQ(shot.Width(), 205);
    const int h = shot.Height();
    EXPECT_GT(WidgetTest::DarkPixels(shot, 5, 2, 47, h - 2), 0);     // "Kick"
    EXPECT_GT(WidgetTest::DarkPixels(shot, 55, 2, 127, h - 2), 0);   // "Snare"
    EXPECT_GT(WidgetTest::DarkPixels(shot, 135, 2, 202, h - 2), 0);  // "Hi-Hat"
    // Without a title the button is bare.
    w.header->SetText({1, 2}, "");
    ASSERT_TRUE(UI::RenderToImage(w.header->GetWidget(), shot));
    EXPECT_EQ(WidgetTest::DarkPixels(shot, 55, 2, 127, h - 2), 0);
    // The table's texts, each in its column.
    ASSERT_TRUE(UI::RenderToImage(w.table->GetWidget(), shot));
    EXPECT_GT(WidgetTest::DarkPixels(shot, 3, 2, 47, 18), 0);
    EXPECT_GT(WidgetTest::DarkPixels(shot, 53, 2, 127, 18), 0);
    // A text cut to the table's eight bytes keeps what fits.
    Str255 text;
    const unsigned char longText[] = "\x0c" "abcdefghijkl";
    w.table->SetCellText({1, 1}, longText);
    EXPECT_EQ(PToString(w.table->GetCellText({1, 1}, text)), "abcdefgh");
}

TEST(PaneWindow, DraggingTheScrollBarsScrollsTheTableAndTheHeaderFollowsSideways) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    SScrolledPanes w;
    ASSERT_TRUE(w.Ready());
    UI::WidgetRef vertical = w.scroller->GetScrollBar(false);
    UI::WidgetRef horizontal = w.scroller->GetScrollBar(true);
    ASSERT_TRUE(vertical && horizontal);
    WidgetTest::Screenshot(w.title, "panes-top");
    // The wheel over the table scrolls by the table's unit (a pixel) a notch, the bar with it.
    WidgetTest::Xdotool(w.title, "mousemove --window %1 100 80 click 5 click 5 click 5 click 4");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->GetScrollPosition().v == 2 && UI::GetScrollBarValue(vertical) == 2; }))
        << w.table->GetScrollPosition().v;
    // The vertical thumb starts at the top: drag it down.
    // Waited to its release, so that the second drag cannot meet this one's button.
    ASSERT_TRUE(WidgetTest::XdotoolToEnd(w.title, "mousemove --window %1 212 20 mousedown 1 mousemove --window %1 212 40 sleep 0.2 "
                                                  "mousemove --window %1 212 60 sleep 0.2 mouseup 1"));
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->GetScrollPosition().v > 0; }));
    WidgetTest::WaitFor([&] { return UI::GetScrollBarValue(vertical) == w.table->GetScrollPosition().v && w.table->GetScrollPosition().v > 20; });
    EXPECT_LE(w.table->GetScrollPosition().v, 240 - 125);  // pinned to the image
    EXPECT_EQ(UI::GetScrollBarValue(vertical), w.table->GetScrollPosition().v);
    EXPECT_EQ(w.header->GetScrollPosition().v, 0);  // the header is one row high
    // The horizontal thumb: table and header move together.
    WidgetTest::Xdotool(w.title, "mousemove --window %1 20 152 mousedown 1 mousemove --window %1 40 152 sleep 0.2 "
                                 "mousemove --window %1 120 152 sleep 0.2 mouseup 1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.table->GetScrollPosition().h == 250 - 205; }))
        << w.table->GetScrollPosition().h << " " << UI::GetScrollBarValue(horizontal);
    EXPECT_EQ(w.header->GetScrollPosition().h, 250 - 205);
    EXPECT_EQ(UI::GetScrollBarValue(horizontal), 250 - 205);
    WidgetTest::WaitFor([] { return false; }, 1);
    WidgetTest::Screenshot(w.title, "panes-scrolled");
}

TEST(PaneWindow, TheResizeLineShowsWhileAHeaderEdgeIsDragged) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    SScrolledPanes w;
    ASSERT_TRUE(w.Ready());
    // Samples the line while the drag's own loop runs.
    bool seen = false, released = false;
    UI::SFrame line;
    const auto start = std::chrono::steady_clock::now();
    const auto timer = UI::AddTimeout(20, [&] {
        UI::SFrame f;
        const bool shown = UI::GetSplitLine(w.header->GetWidget(), f);
        if (!seen && shown && int(f.x) == 90) {
            seen = true;
            line = f;
            WidgetTest::Screenshot(w.title, "panes-resize-line");
        }
        // The drag's loop holds ours: the button is let go from here, at the latest after
        // a generous deadline.
        if (!released && (seen || std::chrono::steady_clock::now() - start > std::chrono::seconds(15))) {
            released = true;
            WidgetTest::Xdotool(w.title, "mouseup 1");
        }
        return true;
    });
    // The right edge of the first column (x 49) dragged to x 90, held there until the line
    // was seen.
    WidgetTest::Xdotool(w.title, "mousemove --window %1 49 10 mousedown 1 mousemove --window %1 70 10 sleep 0.2 "
                                 "mousemove --window %1 90 10");
    const bool resized = WidgetTest::WaitFor([&] { return w.header->GetColWidth(1) == 90; });
    UI::RemoveSource(timer);
    if (!released) WidgetTest::Xdotool(w.title, "mouseup 1");
    ASSERT_TRUE(resized);
    EXPECT_EQ(w.table->GetColWidth(1), 90);
    EXPECT_TRUE(seen);
    EXPECT_EQ(line.width, 1);
    EXPECT_EQ(line.y, 0);
    EXPECT_EQ(line.height, 145);  // across the header and the table
    UI::SFrame after;
    EXPECT_FALSE(UI::GetSplitLine(w.header->GetWidget(), after));
}

TEST(PaneWindow, AHeaderClickSelectsItsCellOnlyWhenReleasedOverIt) {
    QX_NEED_DISPLAY();
    QX_NEED_TOOLS("xdotool", "import");
    SScrolledPanes w;
    ASSERT_TRUE(w.Ready());
    // Pressed on the third cell, let go over the first: nothing is selected.
    // Waited to its release, so that the click after it cannot land inside it.
    ASSERT_TRUE(WidgetTest::XdotoolToEnd(w.title, "mousemove --window %1 150 10 mousedown 1 mousemove --window %1 160 10 sleep 0.2 "
                                                  "mousemove --window %1 20 10 sleep 0.2 mouseup 1"));
    WidgetTest::WaitFor([] { return false; }, 2);
    EXPECT_EQ(w.header->GetValue(), 0);
    EXPECT_EQ(w.header->PressedCell(), STableCell{});
    WidgetTest::Xdotool(w.title, "mousemove --window %1 90 10 click 1");
    ASSERT_TRUE(WidgetTest::WaitFor([&] { return w.header->GetValue() == 2; }));
    WidgetTest::Screenshot(w.title, "panes-selected");
}

}  // namespace
