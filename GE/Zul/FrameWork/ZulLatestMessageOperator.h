#pragma once
// Shows a MIDI output's latest message as hexadecimal text in a string value of the tree.

#include "GE/Zul/FrameWork/ZulValueRef.h"

#include <string>
#include <vector>

class IZulMidiOut;
class CZulBufferManager;

class CZulLatestMessageOperator {
public:
    bool Create(const IZulMidiOut& out, const CZulName& name);
    void Update(CZulBufferManager& manager);
    std::string GetText() const;

private:
    const IZulMidiOut* mMidiOut = nullptr;
    CZulValueRef mValue;
};

class CZulLatestMessageOperators : public std::vector<CZulLatestMessageOperator> {
public:
    void Update(CZulBufferManager& manager);
    void Initialize() { clear(); }
};
