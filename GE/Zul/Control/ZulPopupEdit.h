#pragma once
// The modal pop-up text editor that controls open over a rectangle of their window; the host
// implements it and installs one for the whole process.

#include "Library/GT/Com/Geometry.h"

#include <string>

class CZulRootPanel;
class CZulTextWriter;

class CZulPopupEdit {
public:
    virtual ~CZulPopupEdit() = default;
    // Edits the initial text in the rectangle (window coordinates of the root panel) with the
    // writer's font; returns only once the editor is closed. True and the typed text in result
    // when accepted; false when cancelled or when the editor could not open.
    virtual bool Popup(CZulRootPanel& root, const GT::CRectT<long>& rect, std::string& result,
                       const std::string& initial, CZulTextWriter& writer) = 0;

    // The host's editor, not owned; null until the host installs it.
    static CZulPopupEdit* sInstance;
};

// The installed editor, or null.
CZulPopupEdit* PopupEdit();
