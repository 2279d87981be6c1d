/*
 * Gives bounds-checked lookups into a collection's four lists, and keeps the single current
 * collection reference through which a map finds the pattern it plays.
 */
#include "General/Com/QXCollection.h"

namespace {

template <class TList>
const typename TList::value_type* At(const TList& list, long index)
{
    // A negative or past-the-end index yields null rather than touching the list, so each
    // GetPattern, GetArrange, GetDrumKit and GetTone returns null for any number it does not hold.
    if (index < 0 || index >= static_cast<long>(list.size())) {
        return nullptr;
    }
    return &list[static_cast<std::size_t>(index)];
}

} // namespace

const std::string& CQXCollection::QXPath()
{
    static const std::string path("/CORVAN/QX0/");
    return path;
}

const CPattern* CQXCollection::GetPattern(long index) const { return At(mPatterns, index); }
const CArrange* CQXCollection::GetArrange(long index) const { return At(mArranges, index); }
const CDrumKit* CQXCollection::GetDrumKit(long index) const { return At(mDrumKits, index); }
const CTone* CQXCollection::GetTone(long index) const { return At(mTones, index); }

AQXCollectionRef* AQXCollectionRef::sCurrent = nullptr;

AQXCollectionRef::AQXCollectionRef()
{
    sCurrent = this;
}

AQXCollectionRef::~AQXCollectionRef()
{
    // Only the reference that is still current clears the slot. Destroying the newest reference
    // leaves it null; an older reference is not restored.
    if (sCurrent == this) {
        sCurrent = nullptr;
    }
}

AQXCollectionRef* AQXCollectionRef::GetCurrent()
{
    return sCurrent;
}

const CPattern* AQXCollectionRef::GetPattern(const _SEQArngMap_& map)
{
    if (sCurrent == nullptr) {
        return nullptr;
    }
    // The preset is chosen for group 0 and the song for any other group; a missing collection
    // gives null.
    const CQXCollection* collection = map.patternGroup == 0 ? sCurrent->GetPreset() : sCurrent->GetSong();
    return collection == nullptr ? nullptr : collection->GetPattern(map.patternNumber);
}
