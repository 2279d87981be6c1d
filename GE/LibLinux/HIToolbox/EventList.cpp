/*
 * Keeps event type specs in insertion order, each at most once: Add skips specs already present,
 * Remove erases the one match per spec, and lookups scan linearly. A null pointer adds or removes
 * nothing.
 */
#include "GE/LibLinux/HIToolbox/EventList.h"

#include <algorithm>

void CEventList::Add(const EventTypeSpec* specs, UInt32 count) {
    for (UInt32 i = 0; specs && i < count; ++i)
        if (!Contain(specs[i])) mSpecs.push_back(specs[i]);
}

void CEventList::Remove(const EventTypeSpec* specs, UInt32 count) {
    for (UInt32 i = 0; specs && i < count; ++i) {
        auto it = std::find(mSpecs.begin(), mSpecs.end(), specs[i]);
        if (it != mSpecs.end()) mSpecs.erase(it);
    }
}

bool CEventList::Contain(const EventTypeSpec& spec) const {
    return std::find(mSpecs.begin(), mSpecs.end(), spec) != mSpecs.end();
}
