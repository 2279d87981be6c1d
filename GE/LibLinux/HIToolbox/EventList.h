/*
 * Declares an event class and kind pair compared field by field, and a list that holds each pair
 * at most once. The list exposes its contents as a count and a contiguous array, so it can be
 * passed where a pointer and count are expected or added to another list.
 */
#pragma once
// A list of event types without duplicates, as a class registers the events it handles.

#include "GE/LibLinux/HIToolbox/ToolboxTypes.h"

#include <vector>

struct EventTypeSpec {
    UInt32 eventClass = 0;
    UInt32 eventKind = 0;
    friend bool operator==(const EventTypeSpec&, const EventTypeSpec&) = default;
};

class CEventList {
public:
    CEventList() = default;
    CEventList(const EventTypeSpec* specs, UInt32 count) { Add(specs, count); }

    void Add(const EventTypeSpec* specs, UInt32 count);
    void Add(const CEventList& other) { Add(other.Specs(), other.Count()); }
    void Remove(const EventTypeSpec* specs, UInt32 count);
    bool Contain(const EventTypeSpec& spec) const;

    UInt32 Count() const { return static_cast<UInt32>(mSpecs.size()); }
    // Points into the vector, so it stays valid only until the list next changes.
    const EventTypeSpec* Specs() const { return mSpecs.data(); }

private:
    std::vector<EventTypeSpec> mSpecs;
};
