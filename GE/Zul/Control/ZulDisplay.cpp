/*
 * Shows value 0 of a display control as text, or as a pictorial image when an integer value falls
 * in the top indices of its range, and lets the user type a new value in a popup editor.
 * UpdateCache turns the value into mText and mPictorialState, which Draw then paints. SetValueText
 * goes the other way: it matches typed text to a string table entry, a pictorial entry or a
 * number, and writes the result through the buffer manager. FindString and its helpers compare
 * text case-insensitively, order numbers before words, and pick the nearest entry when the text
 * matches none exactly. Create fills in default button and text positions before it validates the
 * layout and the pictorial resources.
 */
#include "GE/Zul/Control/ZulDisplay.h"

#include "GE/Zul/Control/ZulEventInfo.h"
#include "GE/Zul/Control/ZulPanel.h"
#include "GE/Zul/Control/ZulPopupEdit.h"
#include "GE/Zul/Control/ZulStaticTextControl.h"
#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulResource.h"
#include "GE/Zul/FrameWork/ZulStateBitmap.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulTable.h"
#include "GE/Zul/FrameWork/ZulTextWriter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

bool IsNumberString(const std::string& text, double* number = nullptr)
{
    double value = 0.0;
    // sscanf reads a leading number and ignores the rest, so "12abc" counts as the number 12 and
    // leading spaces are skipped; empty text is never a number.
    if (text.empty() || std::sscanf(text.c_str(), "%lf", &value) != 1) {
        return false;
    }
    if (number != nullptr) {
        *number = value;
    }
    return true;
}

} // namespace

CZulDisplayControl::~CZulDisplayControl() = default;

const std::string& CZulDisplayControl::Type()
{
    static const std::string sType = "display";
    return sType;
}

bool CZulDisplayControl::StringLess(const std::string& a, const std::string& b)
{
    const std::string la = ToLowerString(a);
    const std::string lb = ToLowerString(b);
    double na = 0.0;
    double nb = 0.0;
    const bool numberA = IsNumberString(la, &na);
    const bool numberB = IsNumberString(lb, &nb);
    // Numbers compare by value, so "9" sorts before "10"; any number sorts before any word, and
    // two words compare as lowercase strings.
    if (numberA && numberB) {
        return na < nb;
    }
    if (numberA != numberB) {
        return numberA;
    }
    return la < lb; // std::string compares bytes as unsigned characters
}

long CZulDisplayControl::GetDistance(const std::string& a, const std::string& b)
{
    const std::string la = ToLowerString(a);
    const std::string lb = ToLowerString(b);
    long d = 0;
    // Each differing position costs the gap between the two characters plus 1, and each position
    // that only one string has costs 1: "cat" to "cap" costs 4 + 1 = 5, and "ab" to "abcd" costs
    // 2.
    for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        if (i < la.size() && i < lb.size()) {
            if (la[i] != lb[i]) {
                // Characters are widened as signed char, so bytes above 127 count as negative.
                d += std::labs(static_cast<long>(static_cast<signed char>(la[i])) -
                               static_cast<long>(static_cast<signed char>(lb[i]))) +
                     1;
            }
        } else {
            d += 1;
        }
    }
    return d;
}

long CZulDisplayControl::FindString(const std::string& text, const std::vector<std::string>& entries)
{
    // Nothing to match against: no entry is nearest.
    if (entries.empty()) {
        return -1;
    }
    // Entries are sorted through an index array so the result is the entry's position in the
    // caller's list; stable_sort keeps equal entries in list order.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return StringLess(entries[x], entries[y]); });
    // p is the first sorted entry that orders after the text.
    auto p = std::upper_bound(order.begin(), order.end(), text,
                              [&](const std::string& t, std::size_t e) { return StringLess(t, entries[e]); });
    // Text that orders before every entry maps to the smallest one.
    if (p == order.begin()) {
        return static_cast<long>(*p);
    }
    // Numeric text rounds down to the largest entry not after it: entries {"0", "10", "20"} and
    // text "15" give the index of "10", which is 1.
    if (IsNumberString(text)) {
        return static_cast<long>(*(p - 1));
    }
    // Words that order after every entry map to the last one.
    if (p == order.end()) {
        return static_cast<long>(order.back());
    }
    const std::size_t before = *(p - 1);
    // Otherwise the neighbour that is closer by GetDistance wins; on a tie the later one is
    // chosen.
    return static_cast<long>(GetDistance(text, entries[before]) < GetDistance(text, entries[*p]) ? before : *p);
}

bool CZulDisplayControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulPopControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    CZulResourceManager* resources = GetResourceManager();
    for (auto it = elements.begin(); it != elements.end();) {
        const std::string& text = it->mContent;
        // Resource lookups fail the conversion when the name is unknown or no resource manager
        // exists.
        if (it->mName == "pictorialStringTableRef") {
            mPictorialStringTable = resources != nullptr ? resources->FindStringTable(text) : nullptr;
            if (mPictorialStringTable == nullptr) {
                return Report(FormatString("Unable to find pictorial string table for display control. : %s : %s.\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "pictorialBitmapRef") {
            mPictorialBitmap = resources != nullptr ? resources->FindBitmap(text) : nullptr;
            if (mPictorialBitmap == nullptr) {
                return Report(FormatString("Unable to find pictorial bitmap for display control. : %s : %s.\n",
                                           GetAbsoluteName().c_str(), text.c_str()));
            }
        } else if (it->mName == "unit") {
            // The unit is appended only when drawing, so the popup edits the text without it.
            mUnit = text;
        } else {
            ++it;
            continue;
        }
        it = elements.erase(it);
    }
    return true;
}

bool CZulDisplayControl::Create(CZulPanel* parent)
{
    if (!CZulPopControl::Create(parent)) {
        return Report(FormatString("Unable to create display control. : %s\n", GetAbsoluteName().c_str()));
    }
    const std::string name = GetAbsoluteName();
    // A button position left of or above the control defaults to the control's top-left corner.
    if (mButtonPosition.x < mRect.left || mButtonPosition.y < mRect.top) {
        mButtonPosition = GT::CPointT<long>(mRect.left, mRect.top);
    }
    // A text rectangle that is outside in the same way moves to the right of the button and keeps
    // its size.
    if (mTextRect.left < mRect.left || mTextRect.top < mRect.top) {
        const GT::CRectT<long> button = GetButtonRect();
        const long width = mTextRect.right - mTextRect.left;
        const long height = mTextRect.bottom - mTextRect.top;
        mTextRect = GT::CRectT<long>(button.right, button.top, button.right + width, button.top + height);
    }
    // A text rectangle with no size stretches to the control's bottom-right corner.
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        mTextRect = GT::CRectT<long>(mTextRect.left, mTextRect.top, mRect.right, mRect.bottom);
    }
    // These checks run after the defaults, so they catch positions still outside the control; the
    // button position is checked only when there is a button bitmap.
    if (mButtonBitmap != nullptr && !IsInside(mRect, mButtonPosition)) {
        return Report(FormatString("Button position is invalid for display control. : %s\n", name.c_str()));
    }
    if (!IsInside(mRect, GT::CPointT<long>(mTextRect.left, mTextRect.top))) {
        return Report(FormatString("Text position is invalid for display control. : %s\n", name.c_str()));
    }
    if (mTextRect.right - mTextRect.left < 1 || mTextRect.bottom - mTextRect.top < 1) {
        return Report(FormatString("Text size is invalid for display control. : %s\n", name.c_str()));
    }
    // UpdateCache and SetValueText read value 0, so at least one reference is required.
    if (mValueRefs.empty()) {
        return Report(FormatString("There is no value reference for display control. : %s\n", name.c_str()));
    }
    if (mPictorialBitmap != nullptr && !mPictorialBitmap->CreateBitmap()) {
        return Report(FormatString("Unable to create pictorial bitmap for display control. : %s\n", name.c_str()));
    }
    if (mPictorialStringTable != nullptr) {
        if (mPictorialBitmap == nullptr) {
            return Report(FormatString(
                "The pictorial bitmap reference is necessary for pictorial string table on display control. : %s\n",
                name.c_str()));
        }
        // Each pictorial image needs its own string, since UpdateCache looks the string up by the
        // image's state.
        if (mPictorialStringTable->GetElementCount() != mPictorialBitmap->GetStateCount()) {
            return Report(FormatString("'Pictorial bitmap state count and pictorial string table element count must "
                                       "be same for display control. : %s\n",
                                       name.c_str()));
        }
    }
    return true;
}

void CZulDisplayControl::UpdateCache()
{
    const CZulValue* value = Value(0);
    if (value == nullptr) {
        return;
    }
    // String values are shown as they are.
    if (value->GetType() == CZulValue::KindString) {
        mText = value->GetString();
        return;
    }
    if (value->GetType() != CZulValue::KindInteger) {
        return;
    }
    const long p = mPictorialBitmap != nullptr ? mPictorialBitmap->GetStateCount() : 0;
    const long r = GetValueIndexRange(value);
    const long i = value->GetIndex();
    // The last p indices of the value range are pictorial. With r = 12 and p = 2, indices 0 to 9
    // show text, and 10 and 11 show images 0 and 1. Without a pictorial bitmap p is 0, so every
    // index shows text.
    if (i < r - p) {
        mPictorialState = -1;
        // The text comes from the string table by index, or otherwise is the integer plus
        // mOffsetValue written as a decimal number.
        mText = mStringTable != nullptr ? StringTableElement(*mStringTable, i)
                                        : FormatString("%ld", value->GetInteger() + static_cast<long>(mOffsetValue));
        return;
    }
    mPictorialState = std::clamp(i - (r - p), 0L, std::max(0L, p - 1));
    // Without a pictorial string table, a pictorial state has empty text.
    mText = mPictorialStringTable != nullptr ? StringTableElement(*mPictorialStringTable, mPictorialState) : "";
}

void CZulDisplayControl::Draw(UL::ADrawInfo* drawInfo)
{
    if (drawInfo == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    // Text is drawn whenever no image applies, with the unit appended.
    if (mPictorialState == -1 || mPictorialBitmap == nullptr) {
        if (mTextWriter != nullptr) {
            mTextWriter->Write(drawInfo, mRect, GetText() + mUnit);
        }
        return;
    }
    const GT::CSizeT<long> size = mPictorialBitmap->GetStateSize();
    // The image is right-aligned and centred vertically: for a rect from top 10 to bottom 30 and
    // an image 8 high, the image's top is at 20 - 4 = 16.
    mPictorialBitmap->DrawState(
        drawInfo, GT::CPointT<long>(mRect.right - size.width, (mRect.top + mRect.bottom) / 2 - size.height / 2),
        mPictorialState);
}

void CZulDisplayControl::DoPopup()
{
    // The edit box lies over the text it replaces.
    const GT::CRectT<long> rect = mRect;
    auto* root = dynamic_cast<CZulRootPanel*>(GetRootPanel());
    CZulPopupEdit* editor = PopupEdit();
    std::string result;
    // The text is stored only when the root panel, an editor and a text writer all exist and the
    // editor reports acceptance.
    const bool accepted = root != nullptr && editor != nullptr && mTextWriter != nullptr &&
                          editor->Popup(*root, rect, result, GetText(), *mTextWriter);
    if (accepted) {
        SetValueText(result);
    }
    // EndPopup gets true when the edit was not accepted; the control is deactivated either way.
    EndPopup(!accepted);
    Activate(false);
}

void CZulDisplayControl::SetValueText(const std::string& text)
{
    CZulValue* value = Value(0);
    CZulBufferManager* buffers = GetBufferManager();
    // Without value 0, its spec or a buffer manager, nothing is written or sent.
    if (value == nullptr || value->Spec() == nullptr || buffers == nullptr) {
        return;
    }
    const CZulValueSpec& spec = *value->Spec();
    if (value->GetType() == CZulValue::KindString) {
        // The spec's bounds may be given in either order.
        const long lower = std::min<long>(spec.mLower, spec.mUpper);
        const long upper = std::max<long>(spec.mLower, spec.mUpper);
        std::string stored = text;
        // Strings are cut or padded to the size of the value's address range, padding with the
        // character whose code is mLower; a negative size counts as 0. Each character is then
        // clamped into the bounds: with bounds 32 and 126, size 4 and text "ab", two characters of
        // code 32 are added.
        stored.resize(static_cast<std::size_t>(std::max<std::int32_t>(0, value->GetAddressRange().GetSize())),
                      static_cast<char>(spec.mLower));
        for (char& c : stored) {
            c = static_cast<char>(std::clamp<long>(static_cast<signed char>(c), lower, upper));
        }
        buffers->ModifyValueString(value, stored);
    } else if (value->GetType() == CZulValue::KindInteger) {
        const long r = GetValueIndexRange(value);
        const CZulStringTable* t = mStringTable;
        const CZulStringTable* q = mPictorialStringTable;
        const long n = t != nullptr ? t->GetElementCount() : 0;
        const long p = q != nullptr ? q->GetElementCount() : 0;
        long index = 0;
        bool matched = true;
        // Without a string table, the text is read as a number when there is no pictorial table or
        // when the text looks numeric. The index is the number minus mOffsetValue and the spec's
        // lower bound, so with offset 1 and lower bound 0 the text "5" stores 4. Text that sscanf
        // cannot read leaves the index at 0.
        if (t == nullptr && (q == nullptr || IsNumberString(text))) {
            long k = 0;
            if (std::sscanf(text.c_str(), "%ld", &k) == 1) {
                index = k - static_cast<long>(mOffsetValue) - static_cast<long>(spec.mLower);
            }
        } else if (t == nullptr) {
            index = FindString(text, q->GetElements());
            matched = index >= 0;
            // Pictorial entries map to the top p indices of the range.
            index += r - p;
        } else if (q == nullptr) {
            index = FindString(text, t->GetElements());
            matched = index >= 0;
        } else {
            std::vector<std::string> entries = t->GetElements();
            entries.insert(entries.end(), q->GetElements().begin(), q->GetElements().end());
            index = FindString(text, entries);
            matched = index >= 0;
            // String entries come first, so a combined index at or past n is pictorial and moves
            // to r - p onwards: with r = 20, n = 10 and p = 2, index 10 becomes 18.
            if (index >= n) {
                index += r - n - p;
            }
        }
        // A table without entries matches nothing, and nothing is stored.
        if (matched) {
            // The index is clamped into the range; when r is 0 it becomes 0.
            buffers->ModifyValueIndex(value, std::clamp(index, 0L, std::max(0L, r - 1)));
        }
    }
    // The message, the view update and the clearing of modified values run for every value kind,
    // even when nothing was stored.
    buffers->SendMessage();
    buffers->UpdateView();
    buffers->ClearModifiedValues();
}
