/*
 * Takes an enumeration's bounds and iterator from its name table; an empty table gives bounds 0
 * and 0.
 */
#include "Library/GT/Com/Enumeration.h"

namespace GT {

int CEnumerationDescription::GetLowerBound() const {
    if (mNames.GetCount() == 0) {
        return 0;
    }
    return mNames.GetEntry(0).first;
}

int CEnumerationDescription::GetUpperBound() const {
    const long count = mNames.GetCount();
    if (count == 0) {
        return 0;
    }
    return mNames.GetEntry(count - 1).first;
}

// The iterator keeps a reference to the table, which must outlive it.
std::unique_ptr<IIterator<int>> CEnumerationDescription::Instances() const {
    return std::make_unique<CIterator>(mNames);
}

} // namespace GT
