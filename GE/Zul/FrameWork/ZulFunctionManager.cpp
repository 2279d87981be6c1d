/*
 * Keeps a name-to-functor table and a list of delayed calls. Call runs a functor at once or queues
 * it with a due time and a sequence number; Update runs the due entries. Remove drops a functor's
 * queued entries once no name refers to it any more. The buffer functors split their argument into
 * names, resolve each one as a struct or value through the global buffer manager, and send it or
 * request it over the MIDI output or requester.
 */
#include "GE/Zul/FrameWork/ZulFunctionManager.h"

#include "GE/Zul/FrameWork/ZulBufferManager.h"
#include "GE/Zul/FrameWork/ZulMidi.h"
#include "GE/Zul/FrameWork/ZulMidiOutInterface.h"
#include "GE/Zul/FrameWork/ZulMidiRequester.h"
#include "GE/Zul/FrameWork/ZulStruct.h"
#include "GE/Zul/FrameWork/ZulTimeCounter.h"
#include "GE/Zul/FrameWork/ZulValue.h"
#include "Library/GT/Com/FormatString.h"

#include <vector>

CZulFunctionManager& FunctionManager()
{
    // Created on first use; the function-local static gives the program one manager.
    static CZulFunctionManager sManager;
    return sManager;
}

void CZulFunctionManager::Initialize()
{
    // Static, so the pointers that Add stores stay valid for the whole program.
    static FZulRequestRq1Dt1 sRequest;
    static FZulSendDt1 sSendDt1;
    static FZulSendRq1 sSendRq1;
    mFunctions.clear();
    Add("RequestRq1Dt1", sRequest);
    Add("SendDt1", sSendDt1);
    Add("SendRq1", sSendRq1);
}

bool CZulFunctionManager::Add(const std::string& name, IZulFunctor& functor)
{
    // Stores a pointer, so the functor must outlive its entry; a name already present is not
    // replaced, and the answer is then false.
    return mFunctions.emplace(name, &functor).second;
}

bool CZulFunctionManager::Remove(const std::string& name)
{
    const auto it = mFunctions.find(name);
    if (it == mFunctions.end()) {
        return false;
    }
    IZulFunctor* functor = it->second;
    mFunctions.erase(it);
    // Queued entries hold the functor pointer, not the name, so they are dropped only when no
    // other name still maps to the same functor.
    bool stillNamed = false;
    for (const auto& [other, f] : mFunctions) {
        stillNamed = stillNamed || f == functor;
    }
    if (!stillNamed) {
        mQueue.remove_if([functor](const CPostCallInfo& call) { return call.mFunctor == functor; });
    }
    return true;
}

std::string CZulFunctionManager::Call(const std::string& name, const std::string& argument, long delay)
{
    const auto it = mFunctions.find(name);
    if (it == mFunctions.end()) {
        return std::string();
    }
    if (delay == -1) {
        return (*it->second)(argument);
    }
    // Sequence numbers start at 1 and grow by one per queued call; any delay other than -1,
    // negative ones included, is measured from now.
    mQueue.push_back({CZulTimeCounter::GetCurrentTime() + delay, it->second, argument, ++mSequence});
    return std::string();
}

void CZulFunctionManager::Update()
{
    // A running call may queue further calls (examined in this same walk) or remove a functor
    // and with it queued entries, so the walk never holds a position across a call: it finds
    // the next entry by its sequence number, which only grows along the queue.
    std::uint64_t examined = 0;
    bool any = false;
    for (;;) {
        auto it = mQueue.begin();
        while (it != mQueue.end() && any && it->mSequence <= examined) {
            ++it;
        }
        if (it == mQueue.end()) {
            return;
        }
        examined = it->mSequence;
        any = true;
        // The test is strictly earlier than now, so an entry due at this very time waits for a
        // later Update; entries not yet due stay queued.
        if (it->mDueTime < CZulTimeCounter::GetCurrentTime()) {
            // Copied before erasing, because erase destroys the entry the call would otherwise
            // read.
            const CPostCallInfo call = *it;
            mQueue.erase(it);
            (*call.mFunctor)(call.mArgument);
        }
    }
}

// ---- buffer functors ----

std::string AZulBufferFunctor::operator()(const std::string& argument)
{
    const CZulWaitCursor wait(1000);
    std::vector<std::string> names;
    GT::ParseString(argument, names);
    for (const std::string& name : names) {
        // Each name is tried as a struct first and as a value only if no struct has it; names
        // matching neither are skipped, and the answer is "1" either way.
        if (!ProcessStruct(name)) {
            ProcessValue(name);
        }
    }
    return "1";
}

bool AZulBufferFunctor::ProcessStruct(const std::string& name)
{
    CZulBufferManager* manager = CZulBuffer::sBufferManager;
    CZulStruct* s = nullptr;
    if (manager == nullptr || !manager->NameToStruct(CZulName(name), s)) {
        return false;
    }
    return ProcessStructA(*s);
}

bool AZulBufferFunctor::ProcessValue(const std::string& name)
{
    CZulBufferManager* manager = CZulBuffer::sBufferManager;
    CZulValue* v = nullptr;
    if (manager == nullptr || !manager->NameToValue(CZulName(name), v)) {
        return false;
    }
    return ProcessValueA(*v);
}

bool FZulSendDt1::ProcessStructA(CZulStruct& s)
{
    return s.SendMessage();
}

bool FZulSendDt1::ProcessValueA(CZulValue& value)
{
    return value.SendMessageDirect();
}

namespace {

bool SendRq1(const CZulBuffer& buffer)
{
    IZulRootStruct* root = buffer.GetRootStruct();
    IZulMidiOut* out = root != nullptr ? root->GetMidiOut() : nullptr;
    if (out == nullptr) {
        return false;
    }
    const CZulAddressRange range = buffer.GetAbsoluteAddressRange();
    // Requests the buffer's whole absolute address range, giving its begin and its size.
    out->SendCorvanRq1Message(range.GetBegin(), range.GetSize());
    return true;
}

} // namespace

bool FZulSendRq1::ProcessStructA(CZulStruct& s)
{
    return SendRq1(s);
}

bool FZulSendRq1::ProcessValueA(CZulValue& value)
{
    return SendRq1(value);
}

CZulMidiRequester* FZulRequestRq1Dt1::FindRequester(const CZulBuffer& buffer) const
{
    const std::vector<CZulMidiIn*> ins = FindLinkedMidiIns(buffer.GetRootStruct());
    // Only the first linked MIDI input is consulted.
    return ins.empty() ? nullptr : ins.front()->GetRequester();
}

bool FZulRequestRq1Dt1::ProcessStructA(CZulStruct& s)
{
    CZulMidiRequester* requester = FindRequester(s);
    return requester != nullptr && requester->RequestStruct(s);
}

bool FZulRequestRq1Dt1::ProcessValueA(CZulValue& value)
{
    CZulMidiRequester* requester = FindRequester(value);
    return requester != nullptr && requester->RequestValue(value);
}
