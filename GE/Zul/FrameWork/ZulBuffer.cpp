/*
 * Implements the parts of every parameter node that depend on the tree: walking parent links to
 * find the root, to build the dotted absolute name and to add up the absolute address, plus the
 * static link to the buffer manager that supplies monitor output and resources. It also implements
 * the hook chain, which owns raw handler pointers and forwards each hook call to every member,
 * combining the answers with OR.
 */
#include "GE/Zul/FrameWork/ZulBuffer.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTextOut.h"

#include <algorithm>

// Set by the buffer manager's Create and reset by its destructor; the static accessors below
// return null while it is unset.
CZulBufferManager* CZulBuffer::sBufferManager = nullptr;

const CZulBuffer* CZulBuffer::RootStruct() const
{
    const CZulBuffer* node = this;
    while (node->GetParentStruct() != nullptr) {
        node = node->GetParentStruct();
    }
    return node;
}

IZulRootStruct* CZulBuffer::GetRootStruct() const
{
    // The const_cast is needed because the root is reached through const parent pointers; the
    // dynamic_cast yields null when the top node does not implement the root interface.
    return dynamic_cast<IZulRootStruct*>(const_cast<CZulBuffer*>(RootStruct()));
}

CZulName CZulBuffer::GetAbsoluteName() const
{
    std::string name = GetName();
    for (const CZulStruct* p = GetParentStruct(); p != nullptr; p = p->GetParentStruct()) {
        // Example: a value "Level" under "Part1" under "Patch" gives "Patch.Part1.Level".
        name = p->GetName() + "." + name;
    }
    return CZulName(name);
}

CZulAddressRange CZulBuffer::GetAbsoluteAddressRange() const
{
    const CZulAddressRange& own = GetAddressRange();
    // Each parent's begin is relative to its own parent, so adding them all gives the absolute
    // begin; the sum is kept in 64 bits until the final narrowing cast.
    std::int64_t begin = own.GetBegin();
    for (const CZulStruct* p = GetParentStruct(); p != nullptr; p = p->GetParentStruct()) {
        begin += p->GetAddressRange().GetBegin();
    }
    // The size stays the node's own; only the start is shifted.
    const std::int64_t end = begin + own.GetSize();
    return CZulAddressRange(static_cast<std::int32_t>(begin), static_cast<std::int32_t>(end));
}

CZulTextOut* CZulBuffer::GetMonitorOut()
{
    return sBufferManager != nullptr ? sBufferManager->GetMonitorOut() : nullptr;
}

CZulResourceManager* CZulBuffer::GetResourceManager()
{
    return sBufferManager != nullptr ? sBufferManager->GetResourceManager() : nullptr;
}

void CZulBuffer::DumpAbsoluteName(CZulTextOut& out) const
{
    out.Write("%s\n", GetAbsoluteName().c_str());
}

void CZulBuffer::Dump(CZulTextOut& out) const
{
    const CZulAddressRange range = GetAbsoluteAddressRange();
    // GetNibbledAddress(4) always returns four bytes, so indexes 0 to 3 are in range and both ends
    // print in SysEx byte form.
    const auto begin = range.GetBegin().GetNibbledAddress(4);
    const auto end = range.GetEnd().GetNibbledAddress(4);
    out.Write("%s, %02X %02X %02X %02X - %02X %02X %02X %02X\n", GetAbsoluteName().c_str(), begin[0],
              begin[1], begin[2], begin[3], end[0], end[1], end[2], end[3]);
}

bool IZulBufferHandler::Find(const CStringChanges& changes, const CZulValue* value,
                             std::pair<CZulValue*, std::string>& out)
{
    // Matches by pointer identity only, and the first pair found for that value is the one copied
    // out.
    const auto it = std::find_if(changes.begin(), changes.end(), CIdentical{value});
    if (it == changes.end()) {
        return false;
    }
    out = *it;
    return true;
}

bool IZulBufferHandler::Find(const CIntegerChanges& changes, const CZulValue* value,
                             std::pair<CZulValue*, long>& out)
{
    const auto it = std::find_if(changes.begin(), changes.end(), CIdentical{value});
    if (it == changes.end()) {
        return false;
    }
    out = *it;
    return true;
}

CZulBufferHandlers::~CZulBufferHandlers()
{
    // Handlers are deleted here, so every entry must be heap-allocated and owned by no one else.
    Initialize();
}

void CZulBufferHandlers::Initialize()
{
    // Deletes each handler and then empties the list, so a later call, such as the one in the
    // destructor, deletes nothing twice.
    for (IZulBufferHandler* h : static_cast<std::vector<IZulBufferHandler*>&>(*this)) {
        delete h;
    }
    clear();
}

namespace {

template <class F> bool AskAll(const std::vector<IZulBufferHandler*>& handlers, F f)
{
    bool any = false;
    for (IZulBufferHandler* h : handlers) {
        // The call comes before the OR so short-circuiting never skips a handler: every hook runs
        // even after one has answered true.
        any = f(*h) || any;
    }
    return any;
}

} // namespace

bool CZulBufferHandlers::HandlePreSet(const CIntegerChanges& c)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePreSet(c); });
}

bool CZulBufferHandlers::HandlePreSet(const CStringChanges& c)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePreSet(c); });
}

bool CZulBufferHandlers::HandlePreSet(const CIntegersChanges& c)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePreSet(c); });
}

bool CZulBufferHandlers::HandlePostSet(const std::vector<CZulValue*>& v)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePostSet(v); });
}

bool CZulBufferHandlers::HandlePreRead(CZulLeafStruct& leaf, std::istream& in)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePreRead(leaf, in); });
}

bool CZulBufferHandlers::HandlePostRead(const std::vector<CZulValue*>& v)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePostRead(v); });
}

bool CZulBufferHandlers::HandlePostReceive(const std::vector<CZulValue*>& v)
{
    return AskAll(*this, [&](IZulBufferHandler& h) { return h.HandlePostReceive(v); });
}
