// The shape each cursor type the editor sets shows on the screen: what the pointer would do
// there, as a desktop user reads it.

#include "GE/QXE_Editor/Executable/Com/ArrangeEdit.h"
#include "GE/QXE_Editor/Executable/Com/DragSymbol.h"
#include "GE/QXE_Editor/Executable/Com/PatternMatrixEdit.h"
#include "GE/Zul/FrameWork/Linux/MacCursor.h"
#include "General/Com/Controls/DragDropOperator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ECursor = Platform::Ui::CWindow::ECursor;

TEST(CursorShapes, EveryTypeTheEditorSetsShowsWhatThePointerWouldDo)
{
    // Each row pairs a cursor type the editor sets with the shape it must map to and that shape's
    // name in the cursor theme, and `use` labels a failing row.
    struct Case {
        const char* use;
        int type;
        ECursor shape;
        const char* themeName;
    };
    // Five different types share the grabbing shape, and type 0 stands for any type no control
    // claims, which falls back to the arrow.
    const std::vector<Case> cases = {
        {"stretching an arrangement item at its edge", CArrangeEdit::kCursorStretch, ECursor::ResizeHorizontal, "ew-resize"},
        {"over the pattern's drag symbol", CDragSymbol::kCursorHover, ECursor::Grab, "grab"},
        {"dragging the drag symbol", CDragSymbol::kCursorDragging, ECursor::Grabbing, "grabbing"},
        {"dragging out of the view the drag began in", CDragDropOperator::kCursorOutside, ECursor::Grabbing, "grabbing"},
        {"dragging over the timeline that takes the pattern", CDragDropOperator::kCursorInside, ECursor::Grabbing, "grabbing"},
        {"dragging over the timeline's panel, off the timeline", CDragDropOperator::kCursorTargetOutside, ECursor::Grabbing,
         "grabbing"},
        {"over a selected note, whose velocity the wheel changes", CPatternMatrixEdit::kCursorVelocity, ECursor::ResizeVertical,
         "ns-resize"},
        {"anywhere else", 0, ECursor::Arrow, "default"},
    };
    for (const Case& c : cases) {
        // The plain int is cast to CZulCursor::EType, so constants declared in different classes
        // all go through the same Shape mapping.
        const ECursor shape = CCursor::Shape(static_cast<CZulCursor::EType>(c.type));
        EXPECT_EQ(shape, c.shape) << c.use;
        // The name is wrapped in std::string so that the text is compared, not the pointer.
        EXPECT_EQ(std::string(Platform::Ui::CWindow::CursorName(shape)), c.themeName) << c.use;
    }
}

}  // namespace
