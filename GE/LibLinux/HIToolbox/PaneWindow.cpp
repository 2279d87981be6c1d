/*
 * Builds the pane tree for a window from its widgets. RegisterPaneTypes tells the widget builder
 * which pane types exist and the properties each one accepts. Build walks the window's widgets
 * depth first, makes a pane from the string properties of each widget of a known type, and nests
 * it under the nearest enclosing pane. It then calls FinishCreateSelf on every pane once all
 * exist. A malformed property throws CPaneError, which Build turns into a false result, with the
 * code kept in mRefusal and no panes left.
 */
#include "GE/LibLinux/HIToolbox/PaneWindow.h"

#include "GE/LibLinux/HIToolbox/HeaderView.h"
#include "GE/LibLinux/HIToolbox/MultiScrollerView.h"
#include "GE/LibLinux/HIToolbox/TextTableView.h"
#include "Platform/Ui/WidgetBuilder.h"

#include <cstdlib>
#include <sstream>

namespace UI = Platform::Ui;

namespace {

// Property names that each pane type accepts; the header list serves both header types.
const std::vector<std::string> kTableProperties = {"pane-id", "max-text-length", "col-widths", "row-count", "row-height"};
const std::vector<std::string> kHeaderProperties = {"pane-id", "table-id", "value-message", "row-header",
                                                    "default-cell-size", "minimum-cell-size", "resizable",
                                                    "click-mode", "max-text-length"};
const std::vector<std::string> kScrollerProperties = {"pane-id", "scrolling-id", "listed-ids"};

// A whole number within its field's range, or a refusal.
long Number(UI::WidgetRef widget, const char* name, long fallback, long low, long high) {
    std::string text;
    // A missing property gives the fallback, which is not range-checked. A present one must be a
    // whole decimal number in range. strtol skips leading spaces, so " 20" is accepted, but "20 ",
    // "12px" and an empty value are refused.
    if (!UI::GetPaneProperty(widget, name, text)) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high) throw CPaneError(FourCC("asrt"));
    return value;
}

std::vector<long> Numbers(UI::WidgetRef widget, const char* name, long low, long high) {
    std::string text;
    std::vector<long> values;
    if (!UI::GetPaneProperty(widget, name, text)) return values;
    std::stringstream in(text);
    std::string item;
    // Items are separated by commas and each is checked as in Number. "10,,20" is refused for its
    // empty item, while "10,20," ends the list with two values; a missing or empty property gives
    // no values.
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        const long value = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || value < low || value > high) throw CPaneError(FourCC("asrt"));
        values.push_back(value);
    }
    return values;
}

std::unique_ptr<CPane> MakePane(UI::WidgetRef widget, const std::string& type) {
    // Pane ids and the other 32-bit fields accept every value but the lowest.
    const PaneIDT id = PaneIDT(Number(widget, "pane-id", 0, -2147483647L, 2147483647L));
    if (type == "QxTextTablePane") {
        auto table = std::make_unique<CTextTableView>(id, UInt8(Number(widget, "max-text-length", 0, 0, 255)));
        const auto widths = Numbers(widget, "col-widths", 0, 32767);
        const long rows = Number(widget, "row-count", 0, 0, 32767);
        // Rows and one column per width are inserted, then widths are set on columns counted from
        // 1: col-widths "40,60" gives column 1 a width of 40 and column 2 a width of 60.
        table->InsertRows(UInt32(rows), 0, nullptr, 0, false);
        table->InsertCols(UInt32(widths.size()), 0, nullptr, 0, false);
        for (std::size_t c = 0; c < widths.size(); ++c)
            table->SetColWidth(UInt16(widths[c]), TableIndexT(c + 1), TableIndexT(c + 1));
        // One row height applies to every row and is read only when there are rows, with a default
        // of 20.
        if (rows > 0) table->SetRowHeight(UInt16(Number(widget, "row-height", 20, 1, 32767)), 1, TableIndexT(rows));
        return table;
    }
    if (type == "QxHeaderPane" || type == "QxTextHeaderPane") {
        // A header with no table-id gets -1.
        const PaneIDT tableId = PaneIDT(Number(widget, "table-id", -1, -2147483647L, 2147483647L));
        const MessageT message = MessageT(Number(widget, "value-message", 0, -2147483647L, 2147483647L));
        const bool rowHeader = Number(widget, "row-header", 0, 0, 1) != 0;
        const UInt16 defaultSize = UInt16(Number(widget, "default-cell-size", 50, 0, 65535));
        const UInt16 minimumSize = UInt16(Number(widget, "minimum-cell-size", 0, 0, 65535));
        const bool resizable = Number(widget, "resizable", 0, 0, 1) != 0;
        const SInt16 clickMode = SInt16(Number(widget, "click-mode", 0, 0, 2));
        if (type == "QxHeaderPane")
            return std::make_unique<CHeaderView>(id, tableId, message, rowHeader, defaultSize, minimumSize, resizable,
                                                 clickMode);
        return std::make_unique<CTextHeaderView>(id, tableId, message, rowHeader, defaultSize, minimumSize, resizable,
                                                 clickMode, UInt8(Number(widget, "max-text-length", 0, 0, 255)));
    }
    if (type == "QxMultiScrollerPane") {
        std::vector<PaneIDT> listed;
        for (long v : Numbers(widget, "listed-ids", -2147483647L, 2147483647L)) listed.push_back(PaneIDT(v));
        return std::make_unique<CMultiScrollerView>(
            id, PaneIDT(Number(widget, "scrolling-id", 0, -2147483647L, 2147483647L)), listed);
    }
    // Unknown types make no pane, and their child widgets nest under the enclosing pane.
    return nullptr;
}

}  // namespace

bool CPaneWindow::RegisterPaneTypes() {
    // Registration stops at the first type the builder refuses.
    return UI::RegisterPaneType("QxTextTablePane", kTableProperties) &&
           UI::RegisterPaneType("QxHeaderPane", kHeaderProperties) &&
           UI::RegisterPaneType("QxTextHeaderPane", kHeaderProperties) &&
           UI::RegisterPaneType("QxMultiScrollerPane", kScrollerProperties);
}

void CPaneWindow::Collect(UI::WidgetRef widget, CPane* super, double x, double y) {
    const UI::SFrame f = UI::GetFrame(widget);
    const std::string type = UI::PaneTypeOf(widget);
    CPane* next = super;
    double nx = x, ny = y;
    if (!type.empty()) {
        std::unique_ptr<CPane> pane = MakePane(widget, type);
        if (pane) {
            // Frames in the window's content coordinates, as the panes compare them.
            pane->SetFrame(Rect{SInt16(y + f.y), SInt16(x + f.x), SInt16(y + f.y + f.height), SInt16(x + f.x + f.width)});
            // The pane joins the enclosing pane, or the root, and becomes the parent for the
            // widgets inside it; mPanes owns it.
            super->AddSubPane(pane.get());
            next = pane.get();
            mPanes.push_back(std::move(pane));
        }
    }
    // Offsets add up through nested widgets, so a pane at 5,5 inside a group at 10,20 gets its
    // frame at 15,25. A window widget's own offset is not passed down, and its children start
    // again at 0.
    if (UI::KindOf(widget) != UI::EWidgetKind::Window) {
        nx = x + f.x;
        ny = y + f.y;
    }
    for (UI::WidgetRef child : UI::ChildrenOf(widget)) Collect(child, next, UI::KindOf(widget) == UI::EWidgetKind::Window ? 0 : nx, UI::KindOf(widget) == UI::EWidgetKind::Window ? 0 : ny);
}

bool CPaneWindow::Build(UI::WidgetRef window) {
    // Clearing destroys any earlier panes, and each one leaves mRoot's sub-panes as it goes.
    mPanes.clear();
    mRefusal = 0;
    try {
        for (UI::WidgetRef child : UI::ChildrenOf(window)) Collect(child, &mRoot, 0, 0);
        // FinishCreateSelf runs only after every pane exists, so the tables a scroller looks up by
        // id among its own sub-panes are all there when it looks.
        for (auto& pane : mPanes) pane->FinishCreateSelf();
        return true;
    } catch (const CPaneError& refusal) {
        mRefusal = refusal.Code();
        mPanes.clear();
        return false;
    }
}
