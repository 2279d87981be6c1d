#pragma once
// What the panes of interface files need beyond a view: their drawing, buttons and motion
// as records, scroll bars that report their parts and thumb, and the line shown over a
// window while a column or row edge is dragged.

#include "Platform/Ui/WidgetClass.h"
#include "Platform/Ui/WidgetHandle.h"

#include <functional>

namespace Platform::Ui {

// Hands the drawing, buttons and motion of a view that is no instance of a registered class
// to `handler` (true when it took the signal). A null handler stops the watching.
void WatchView(WidgetRef view, std::function<bool(const SWidgetSignal&)> handler);

// A scroll bar (visible, one reference owned by the caller).
WidgetRef CreateScrollBar(bool horizontal);
// Its range in units: the value from 0 to `maximum`, the thumb `page` units long.
void SetScrollBarRange(WidgetRef bar, double value, double maximum, double page);
double GetScrollBarValue(WidgetRef bar);
// What the user does with the bar: an arrow or the page area (parts below) or the thumb
// dragged to `value`. The bar moves only as the handler then sets it. Null stops watching.
enum EScrollPart { kScrollLineUp = 20, kScrollLineDown = 21, kScrollPageUp = 22, kScrollPageDown = 23, kScrollThumb = 129 };
void WatchScrollBar(WidgetRef bar, std::function<void(int part, double value)> handler);

// A one-pixel line over everything in `origin`'s window: vertical at x `at` from y `from` to
// `to` (horizontal: at y `at` from x `from` to `to`), in `origin`'s coordinates. Showing it
// again moves it.
void ShowSplitLine(WidgetRef origin, bool vertical, double at, double from, double to);
void HideSplitLine(WidgetRef origin);
// Where the line is, in `origin`'s coordinates; false while it is hidden.
bool GetSplitLine(WidgetRef origin, SFrame& frame);

}  // namespace Platform::Ui
