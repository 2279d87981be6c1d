#include "GE/LibLinux/HIToolbox/HeaderView.h"
#include "GE/LibLinux/HIToolbox/PaneWindow.h"
#include "GE/LibLinux/HIToolbox/TextTableView.h"
#include "Platform/Ui/WidgetBuilder.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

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

}  // namespace
