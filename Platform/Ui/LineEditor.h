#pragma once
// A one-line text editor laid over a rectangle of the screen and run modally: Return or keypad
// Enter accepts, Escape, a click outside it or the owner's going away cancels. Only one runs
// at a time.

#include "Platform/Draw/Canvas.h"

#include <functional>
#include <string>

namespace Platform::Ui {

struct SLineEditorOptions {
    Draw::SRect rect;        // screen coordinates; the editor widens to its text when needed
    std::string text;        // UTF-8, shown selected
    std::string face;        // "DEFAULT" or a family name, as the text writers take it
    int pixelSize = 12;
    int justification = 0;   // -1 right, 0 left, 1 centre
    // Whether the whole text as it would be after an insertion may stand; an insertion that
    // may not is refused, or cut to its longest acceptable start.
    std::function<bool(const std::string& utf8)> accepts;
    // Asked now and then; false cancels the edit (the window it belonged to went away).
    std::function<bool()> keepOpen;
};

enum class EEditResult { Accepted, Cancelled, Refused };

// `result` receives the text only when accepted.
EEditResult RunLineEditor(const SLineEditorOptions& options, std::string& result);
// Cancels the running edit; false when none runs.
bool CancelLineEditor();
// True while the editor is on the screen with its grab (tests wait for it).
bool IsLineEditorShown();
// The editor's place on the screen while it is shown (tests compare it with its field's).
bool LineEditorFrame(Draw::SRect& frame);

}  // namespace Platform::Ui
