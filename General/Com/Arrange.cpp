/*
 * Holds one arrangement as an ordered vector of maps, each a stored map plus the number of
 * measures it plays, and keeps their start measures consistent with those lengths. Queries find
 * maps by exact start measure. Setters change tempo or pattern and mark the arrangement modified.
 * RearrangementMeasure ends every structural change: it renumbers starts from 0 by the lengths and
 * gives the last map its pattern's measure count. CEditMaps runs add, insert, replace, move and
 * stretch as transactions that copy the maps first and put them back when the last map would start
 * after measure 998.
 */
#include "General/Com/Arrange.h"

#include "General/Com/Pattern.h"
#include "General/Com/QXCollection.h"

#include <algorithm>
#include <cstring>

// Lengths come from the gaps between consecutive start measures, read until the map after the
// current one is a terminator. A gap below 2 gives 1, and the map before the terminator gets 1.
// Example: starts 0, 4, 5 then a terminator give lengths 4, 1, 1. Only 8 characters of the
// record's name are taken.
CArrange::CArrange(const _SEQArngInfo_& info, const _SEQArngMap_* maps)
{
    mName = std::string(info.name, 8);
    mKitGroup = info.kitGroup;
    mKitNumber = info.kitNumber;
    if (maps == nullptr) {
        return;
    }
    for (long i = 0; i < kMaxMapCount; ++i) {
        const _SEQArngMap_& map = maps[i];
        const _SEQArngMap_& next = maps[i + 1];
        if (IsTerminateMap(next)) {
            mMaps.emplace_back(map, 1);
            break;
        }
        const long difference = static_cast<long>(next.measure) - static_cast<long>(map.measure);
        mMaps.emplace_back(map, difference < 2 ? 1 : difference);
    }
}

const CArrange::CMap* CArrange::FindMap(long measure) const
{
    // A linear search for an exact start; the first match wins, and a measure inside a map's span
    // but not at its start finds nothing.
    for (const CMap& map : mMaps) {
        if (map.measure == measure) {
            return &map;
        }
    }
    return nullptr;
}

CArrange::CMap* CArrange::FindMap(long measure)
{
    return const_cast<CMap*>(static_cast<const CArrange&>(*this).FindMap(measure));
}

bool CArrange::IsInsertable(long measure) const
{
    // The walk assumes starts ascend: it stops at the first start not above the one before, or
    // past the asked measure. Example: starts 0, 4, 8 accept 4 but not 5, whose walk stops at 8.
    // The -1 seed lets a first start of 0 pass.
    long previous = -1;
    for (const CMap& map : mMaps) {
        const long start = map.measure;
        if (start <= previous || start > measure) {
            break;
        }
        if (start == measure) {
            return true;
        }
        previous = start;
    }
    return false;
}

long CArrange::GetBeforeMeasure(long measure) const
{
    for (std::size_t i = 0; i < mMaps.size(); ++i) {
        if (mMaps[i].measure == measure) {
            // The first map has no predecessor, so it gives -1, as an absent measure does.
            return i == 0 ? -1 : static_cast<long>(mMaps[i - 1].measure);
        }
    }
    return -1;
}

long CArrange::GetLastMeasure() const
{
    return mMaps.empty() ? -1 : static_cast<long>(mMaps.back().measure);
}

long CArrange::GetTotalMeasureCount(long exceptStart) const
{
    long total = 0;
    for (const CMap& map : mMaps) {
        // Starts are unsigned 16-bit, so an exceptStart of -1 matches none and the sum covers
        // every map.
        if (map.measure != exceptStart) {
            total += map.mLength;
        }
    }
    return total;
}

unsigned short CArrange::GetFirstMeasureTempo() const
{
    return mMaps.empty() ? 0 : mMaps.front().tempo;
}

unsigned short CArrange::GetAllTogetherTempo() const
{
    // Leading maps with tempo 0 are skipped. The first nonzero tempo is the reference, and any
    // later map that differs, a 0 included, makes the result 0. Example: 0, 1200, 1200 give 1200;
    // 1200, 0 give 0.
    auto it = mMaps.begin();
    while (it != mMaps.end() && it->tempo == 0) {
        ++it;
    }
    if (it == mMaps.end()) {
        return 0;
    }
    const unsigned short tempo = it->tempo;
    for (; it != mMaps.end(); ++it) {
        if (it->tempo != tempo) {
            return 0;
        }
    }
    return tempo;
}

bool CArrange::IsTerminateMap(const _SEQArngMap_& map)
{
    // Any one of the three fields at 0xFFFF marks the end of a table, the same test
    // AdjustMapToConsistent applies.
    return map.measure == 0xFFFF || map.tempo == 0xFFFF || map.patternNumber == 0xFFFF;
}

_SEQArngMap_ CArrange::GetTerminateMap()
{
    _SEQArngMap_ map;
    map.measure = 0xFFFF;
    map.tempo = 0xFFFF;
    map.reserved0 = 0xFF;
    map.patternGroup = 0xFF;
    map.patternNumber = 0xFFFF;
    return map;
}

CArrange::CMap* CArrange::SetTempo(long measure, unsigned short tempo)
{
    CMap* map = FindMap(measure);
    if (map != nullptr) {
        map->tempo = tempo;
        mModified = true;
    }
    return map;
}

CArrange::CMap* CArrange::SetTempo(long measure, const std::string& text)
{
    unsigned short tempo = 0;
    // Text that ParseTempo rejects changes nothing and returns nullptr, as an unknown measure
    // does.
    if (!ParseTempo(text, tempo)) {
        return nullptr;
    }
    return SetTempo(measure, tempo);
}

bool CArrange::SetAllTogetherTempo(unsigned short tempo)
{
    // Every map is set, and the result tells whether any of them held another tempo.
    bool changed = false;
    for (CMap& map : mMaps) {
        if (map.tempo != tempo) {
            map.tempo = tempo;
            changed = true;
        }
    }
    return changed;
}

CArrange::CMap* CArrange::SetPatternNumber(long measure, const std::string& text, bool* unchanged)
{
    CMap* map = FindMap(measure);
    if (map == nullptr) {
        return nullptr;
    }
    unsigned char group = 0;
    unsigned short number = 0;
    // The map's current group goes to ParseNumber with the text; a failed parse leaves the map
    // untouched.
    if (!ParseNumber(text, group, number, map->patternGroup)) {
        return nullptr;
    }
    // Compared before the assignment, so the flag tells whether the parsed value equals what the
    // map already held.
    if (unchanged != nullptr) {
        *unchanged = group == map->patternGroup && number == map->patternNumber;
    }
    map->patternGroup = group;
    map->patternNumber = number;
    // Renumbering keeps every other length but gives the last map its new pattern's measure count.
    RearrangementMeasure();
    mModified = true;
    return map;
}

long CArrange::GetPatternMeasureCount(const _SEQArngMap_& map)
{
    const CPattern* pattern = AQXCollectionRef::GetPattern(map);
    return pattern == nullptr ? 1 : pattern->GetPlayMeasureCount();
}

void CArrange::RearrangementMeasure()
{
    long start = 0;
    // Starts are rebuilt from 0 as running sums of the clamped lengths. Example: lengths 4, 0, 2
    // give starts 0, 4, 5, and the 0 becomes 1.
    for (CMap& map : mMaps) {
        map.measure = static_cast<std::uint16_t>(start);
        // A length below 1 would make every later map start where this one does; one above
        // 999 is more than the device plays and could wrap the 16-bit start measures.
        map.mLength = std::clamp(map.mLength, 1L, kMaxMeasureLength);
        start += map.mLength;
    }
    // The last length is set after all starts, so it moves no start and only counts in
    // GetTotalMeasureCount.
    if (!mMaps.empty()) {
        mMaps.back().mLength = GetPatternMeasureCount(mMaps.back());
    }
}

void CArrange::AdjustMapToConsistent()
{
    // Only trailing maps with a field at 0xFFFF are dropped; such a map earlier in the vector
    // stays.
    while (!mMaps.empty()) {
        const CMap& last = mMaps.back();
        if (last.measure != 0xFFFF && last.tempo != 0xFFFF && last.patternNumber != 0xFFFF) {
            break;
        }
        mMaps.pop_back();
    }
    RearrangementMeasure();
}

const std::string& CArranges::FileName()
{
    static const std::string name("ARRANGE2.QX0");
    return name;
}

// --- editing transactions ---

template <class FWorker>
bool CArrange::CEditMaps::Transact(FWorker worker, EError& error)
{
    // The copy is taken before the step so a rejected result can be put back whole.
    const CMaps saved = mArrange->mMaps;
    if (!worker()) {
        return false;
    }
    // Only the last start needs checking, since renumbering makes starts ascend. Example: a last
    // start of 999 restores the copy and reports ErrorLastMeasure.
    if (!mArrange->mMaps.empty() && mArrange->mMaps.back().measure > kMaxLastMeasure) {
        error = ErrorLastMeasure;
        mArrange->mMaps = saved;
        return false;
    }
    return true;
}

bool CArrange::CEditMaps::Add(const _SEQArngMap_& map, EError& error)
{
    return Transact([&] { return DoAdd(map, error); }, error);
}

bool CArrange::CEditMaps::Insert(long measure, const _SEQArngMap_* map, EError& error, bool oneMeasure)
{
    return Transact([&] { return DoInsert(measure, map, error, oneMeasure); }, error);
}

bool CArrange::CEditMaps::Replace(long measure, const _SEQArngMap_& map, EError& error)
{
    return Transact([&] { return DoReplace(measure, map, error); }, error);
}

bool CArrange::CEditMaps::Move(long fromMeasure, long toMeasure, EError& error)
{
    return Transact([&] { return DoMove(fromMeasure, toMeasure, error); }, error);
}

bool CArrange::CEditMaps::Stretch(long measure, int delta, EError& error)
{
    return Transact([&] { return DoStretch(measure, delta, error); }, error);
}

bool CArrange::CEditMaps::DoAdd(const _SEQArngMap_& map, EError& error)
{
    error = ErrorFailure;
    CMaps& maps = mArrange->mMaps;
    if (static_cast<long>(maps.size()) >= kMaxMapCount) {
        error = ErrorMapLimit;
        return false;
    }
    // The new map starts with length 1. After renumbering it is last and takes its pattern's
    // count, while the previous last map keeps the count it already had.
    maps.emplace_back(map, 1);
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    error = ErrorNone;
    return true;
}

bool CArrange::CEditMaps::DoInsert(long measure, const _SEQArngMap_* map, EError& error, bool oneMeasure)
{
    error = ErrorFailure;
    CMaps& maps = mArrange->mMaps;
    if (static_cast<long>(maps.size()) >= kMaxMapCount) {
        error = ErrorMapLimit;
        return false;
    }
    // An empty arrangement accepts only measure 0 with a given map, which becomes an append.
    if (maps.empty()) {
        if (measure != 0 || map == nullptr) {
            return false;
        }
        return DoAdd(*map, error);
    }
    const auto at = std::find_if(maps.begin(), maps.end(), [measure](const CMap& m) { return m.measure == measure; });
    if (at == maps.end()) {
        return false;
    }
    // The copy starts from the map at that measure. A given map overwrites only the stored fields;
    // with none, the existing map is duplicated. It goes before the found map, and renumbering
    // pushes that map and all later ones back.
    CMap inserted = *at;
    if (map != nullptr) {
        static_cast<_SEQArngMap_&>(inserted) = *map;
    }
    inserted.mLength = oneMeasure ? 1 : GetPatternMeasureCount(inserted);
    maps.insert(at, inserted);
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    error = ErrorNone;
    return true;
}

bool CArrange::CEditMaps::Delete(long measure)
{
    CMaps& maps = mArrange->mMaps;
    // Every map with that start is removed. Deletion runs outside a transaction because removing
    // maps only shortens the arrangement.
    const auto removed = std::erase_if(maps, [measure](const CMap& m) { return m.measure == measure; });
    if (removed == 0) {
        return false;
    }
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    return true;
}

bool CArrange::CEditMaps::DoReplace(long measure, const _SEQArngMap_& map, EError& error)
{
    error = ErrorFailure;
    CMap* found = mArrange->FindMap(measure);
    if (found == nullptr) {
        return false;
    }
    static_cast<_SEQArngMap_&>(*found) = map;
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    error = ErrorNone;
    return true;
}

bool CArrange::CEditMaps::DoMove(long fromMeasure, long toMeasure, EError& error)
{
    error = ErrorFailure;
    CMaps& maps = mArrange->mMaps;
    // A target past the summed lengths is refused; -1 makes the sum cover every map.
    if (fromMeasure == toMeasure || toMeasure > mArrange->GetTotalMeasureCount(-1)) {
        return false;
    }
    bool taken = false;
    CMap kept;
    // All maps starting at fromMeasure are removed; if several share it, the last one is kept for
    // reinsertion.
    for (auto it = maps.begin(); it != maps.end();) {
        if (it->measure == fromMeasure) {
            kept = *it;
            taken = true;
            it = maps.erase(it);
        } else {
            ++it;
        }
    }
    if (!taken) {
        return false;
    }
    // Starts are not yet renumbered, so toMeasure is matched against the old starts; with no match
    // the map goes at the end.
    const auto at = std::find_if(maps.begin(), maps.end(), [toMeasure](const CMap& m) { return m.measure == toMeasure; });
    maps.insert(at, kept);
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    return true;
}

bool CArrange::CEditMaps::DoStretch(long measure, int delta, EError& error)
{
    error = ErrorFailure;
    CMaps& maps = mArrange->mMaps;
    if (!maps.empty()) {
        bool found = false;
        long oldEnd = 0;
        // Example: lengths 4, 2, 3 with starts 0, 4, 6. Stretching measure 0 by +2 gives length 6
        // and oldEnd 4, so the later starts move to 6 and 8, which renumbering also yields.
        for (std::size_t i = 0; i < maps.size(); ++i) {
            CMap& map = maps[i];
            if (!found && map.measure == measure) {
                long length = map.mLength + delta;
                // A result below 1 is refused before any length changes, though the maps are still
                // renumbered.
                if (length < 1) {
                    mArrange->RearrangementMeasure();
                    return false;
                }
                length = std::min(length, kMaxMeasureLength);
                oldEnd = static_cast<long>(map.measure) + map.mLength;
                map.mLength = length;
                found = true;
            } else if (found && map.measure >= oldEnd) {
                // Shifted starts are clamped to 0..0xFFFE, so they never reach the terminator
                // value.
                map.measure = static_cast<std::uint16_t>(std::clamp(static_cast<long>(map.measure) + delta, 0L, 0xFFFEL));
            }
            // Both neighbours are shifted by now, so only a real disorder stops the walk.
            if (i > 0 && maps[i - 1].measure >= map.measure) {
                return false;
            }
        }
    }
    // An unknown measure changes no length but still renumbers and reports success.
    mArrange->RearrangementMeasure();
    mArrange->mModified = true;
    error = ErrorNone;
    return true;
}
