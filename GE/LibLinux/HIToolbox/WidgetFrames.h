#pragma once
// Where the toolkit's widgets go: the view's rectangles as the platform's frames.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"
#include "Platform/Ui/WidgetHandle.h"

inline Platform::Ui::SFrame FrameOf(const Rect& r) {
    return {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
}

inline Platform::Ui::SFrame FrameOf(const CGRect& r) {
    return FrameOf(ToQDRect(r));
}
