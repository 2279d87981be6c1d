/*
 * Setters that replace the tip bar's lines, position or both. Each raises the changed flag so the
 * host's next Update redraws the window, and none of them touches the visible flag.
 */
#include "GE/Zul/Control/ZulTipBar.h"

void CZulTipBar::SetText(const std::string& text)
{
    // The single-text forms leave exactly one line.
    mTexts.assign(1, text);
    mChanged = true;
}

void CZulTipBar::SetText(const std::string& text, const GT::CPointT<long>& position)
{
    mTexts.assign(1, text);
    mPosition = position;
    mChanged = true;
}

void CZulTipBar::SetTexts(const std::vector<std::string>& texts)
{
    mTexts = texts;
    mChanged = true;
}

void CZulTipBar::SetTexts(const std::vector<std::string>& texts, const GT::CPointT<long>& position)
{
    mTexts = texts;
    mPosition = position;
    mChanged = true;
}

void CZulTipBar::SetPosition(const GT::CPointT<long>& position)
{
    mPosition = position;
    mChanged = true;
}
