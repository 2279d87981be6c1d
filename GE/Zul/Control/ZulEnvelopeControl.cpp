/*
 * Implements the envelope control. Conversion maps keywords to value references, Create requires
 * seven of them, UpdateCache turns the values into a seven-point polyline, and Draw fills the rect
 * and draws that curve. Each time value moves the next point right by its share of a fifth of the
 * inner width, with a fixed fifth of the width between points 3 and 4. The y of each point rises
 * from near the bottom with its level value.
 */
#include "GE/Zul/Control/ZulEnvelopeControl.h"

#include "GE/Zul/Control/ZulDragControl.h"
#include "GE/Zul/Control/ZulGraphDisplay.h"
#include "GE/Zul/FrameWork/ZulString.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/UL/Linux/DrawInfo.h"

#include <array>

namespace {

struct SKeyword {
    const char* mName;
    CZulEnvelopeControl::EValueId mId;
};

const std::array<SKeyword, 9> kKeywords = {{{"L0ValueRef", CZulEnvelopeControl::L0},
                                            {"L1ValueRef", CZulEnvelopeControl::L1},
                                            {"L2ValueRef", CZulEnvelopeControl::L2},
                                            {"L3ValueRef", CZulEnvelopeControl::L3},
                                            {"L4ValueRef", CZulEnvelopeControl::L4},
                                            {"T1ValueRef", CZulEnvelopeControl::T1},
                                            {"T2ValueRef", CZulEnvelopeControl::T2},
                                            {"T3ValueRef", CZulEnvelopeControl::T3},
                                            {"T4ValueRef", CZulEnvelopeControl::T4}}};

} // namespace

CZulEnvelopeControl::CZulEnvelopeControl() : mGraphDrawer(ZulGraph::CreateDrawer()), mPoints(7) {}

CZulEnvelopeControl::~CZulEnvelopeControl() = default;

const std::string& CZulEnvelopeControl::Type()
{
    static const std::string sType = "envelope";
    return sType;
}

bool CZulEnvelopeControl::ConvertFromElementDefs(CZulElementDefs& elements)
{
    if (!CZulControl::ConvertFromElementDefs(elements)) {
        return false;
    }
    for (auto it = elements.begin(); it != elements.end();) {
        bool known = false;
        // A keyword given twice adds a second reference, and the map then points at the later one.
        for (const SKeyword& k : kKeywords) {
            if (it->mName == k.mName) {
                AddValueRef(it->mContent, k.mId);
                known = true;
                break;
            }
        }
        it = known ? elements.erase(it) : std::next(it);
    }
    return true;
}

void CZulEnvelopeControl::AddValueRef(const std::string& name, EValueId id)
{
    mValueRefs.emplace_back(CZulName(name));
    // The map keeps the reference's position in mValueRefs, which is the index that Value takes.
    mValueMap[id] = static_cast<int>(mValueRefs.size()) - 1;
}

bool CZulEnvelopeControl::Create(CZulPanel* parent)
{
    if (!CZulControl::Create(parent)) {
        return Report(FormatString("Unable to create envelope control %s.\n", mName.c_str()));
    }
    std::string missing;
    // L0 and L4 are not required; a missing one reads as index 0 in GetIndex, which puts its point
    // on the baseline.
    const std::array<std::pair<EValueId, const char*>, 7> needed = {
        {{L1, "L1, "}, {L2, "L2, "}, {L3, "L3, "}, {T1, "T1, "}, {T2, "T2, "}, {T3, "T3, "}, {T4, "T4, "}}};
    for (const auto& [id, text] : needed) {
        if (mValueMap.count(id) == 0) {
            missing += text;
        }
    }
    if (!missing.empty()) {
        // Drops the last ", "; for example, missing T1 and T4 gives "T1, T4".
        missing.resize(missing.size() - 2);
        return Report(FormatString("There is no value reference %s for envelope control %s.\n", missing.c_str(),
                                   mName.c_str()));
    }
    if (mGraphDrawer == nullptr) {
        // A drawer that could not be made at construction is tried again here.
        mGraphDrawer = ZulGraph::CreateDrawer();
    }
    return true;
}

// Returns the value's index together with its index count, for example 64 of 128.
std::pair<long, long> CZulEnvelopeControl::GetIndex(EValueId id) const
{
    const auto it = mValueMap.find(id);
    const CZulValue* value = it != mValueMap.end() ? Value(it->second) : nullptr;
    const long range = GetValueIndexRange(value);
    // An empty index range cannot be scaled; such a value counts as not given.
    if (value == nullptr || range < 1) {
        return {0, 1};
    }
    return {value->GetIndex(), range};
}

long CZulEnvelopeControl::IndexToWidth(const std::pair<long, long>& index) const
{
    const long w = mRect.right - mRect.left;
    // For example, width 102 and index 64 of 128 give (100 × 64 / 128) / 5 = 10, so a time value
    // spans at most a fifth of the inner width, using integer division.
    return index.second != 0 ? ((w - 2) * index.first / index.second) / 5 : 0;
}

long CZulEnvelopeControl::IndexToHeight(const std::pair<long, long>& index) const
{
    const long h = mRect.bottom - mRect.top;
    // For example, height 52 and index 64 of 128 give 50 × 64 / 128 = 25.
    return index.second != 0 ? (h - 2) * index.first / index.second : 0;
}

void CZulEnvelopeControl::UpdateCache()
{
    const long w = mRect.right - mRect.left;
    const auto W = [&](EValueId id) { return IndexToWidth(GetIndex(id)); };
    // Index 0 lies 2 pixels above mRect.bottom, and higher indexes rise toward mRect.top.
    const auto Y = [&](EValueId id) { return mRect.bottom - IndexToHeight(GetIndex(id)) - 2; };
    // The points are rebuilt from scratch each time, so the vector holds exactly seven.
    mPoints.assign(7, GT::CPointT<long>());
    mPoints[0].x = mRect.left + 1;
    mPoints[1].x = mPoints[0].x + W(T1);
    mPoints[2].x = mPoints[1].x + W(T2);
    mPoints[3].x = mPoints[2].x + W(T3);
    mPoints[4].x = mPoints[3].x + w / 5;
    mPoints[5].x = mPoints[4].x + W(T4);
    // The last point is pinned at right - 2, whatever the time values add up to.
    mPoints[6].x = mRect.right - 2;
    mPoints[0].y = Y(L0);
    mPoints[1].y = Y(L1);
    mPoints[2].y = Y(L2);
    mPoints[3].y = Y(L3);
    // Points 3 to 4 and 5 to 6 form flat segments at L3 and at L4.
    mPoints[4].y = mPoints[3].y;
    mPoints[5].y = Y(L4);
    mPoints[6].y = mPoints[5].y;
}

void CZulEnvelopeControl::Draw(UL::ADrawInfo* drawInfo)
{
    // Skips drawing when the rect lies outside the region being drawn.
    if (drawInfo == nullptr || mGraphDrawer == nullptr || !drawInfo->IntersectsDrawRegion(mRect)) {
        return;
    }
    // Filling the rect first clears the previous curve.
    mGraphDrawer->FillSolidRect(drawInfo, mRect, ZulGraph::BackColor());
    ZulGraph::DrawCurve(*mGraphDrawer, drawInfo, mPoints);
}
