#pragma once
// The small tip window near the focused control. The framework sets its lines and position
// and whether it should show; the host's Update shows, sizes and redraws it.

#include "Library/GT/Com/Geometry.h"

#include <string>
#include <vector>

class CZulTipBar {
public:
    virtual ~CZulTipBar() = default;
    // Shows or hides the window by the visible flag; redraws and clears the changed flag.
    virtual void Update() = 0;

    // Each of these marks the tip changed.
    void SetText(const std::string& text);
    void SetText(const std::string& text, const GT::CPointT<long>& position);
    void SetTexts(const std::vector<std::string>& texts);
    void SetTexts(const std::vector<std::string>& texts, const GT::CPointT<long>& position);
    void SetPosition(const GT::CPointT<long>& position);

    const std::vector<std::string>& GetTexts() const { return mTexts; }
    const GT::CPointT<long>& GetPosition() const { return mPosition; }
    // Shown and hidden by setting the flag; the host picks it up at its next Update.
    void SetVisible(bool visible) { mVisible = visible; }
    bool IsVisible() const { return mVisible; }
    bool IsChanged() const { return mChanged; }
    void ClearChanged() { mChanged = false; }

    // Space between the text and the window's edge.
    long mMarginLeft = 2;
    long mMarginTop = 2;
    long mMarginRight = 2;
    long mMarginBottom = 2;

private:
    std::vector<std::string> mTexts;
    GT::CPointT<long> mPosition;
    bool mVisible = false;
    bool mChanged = false;
};
